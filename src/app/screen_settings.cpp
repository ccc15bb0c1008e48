/*
 * Starts from the struct's defaults and overwrites a field only when the store has a usable value
 * for it, so reading cannot fail as a whole.
 */
#include "app/screen_settings.h"

#include "app/preferences_store.h"

#include <algorithm>

namespace orvane {

namespace {

constexpr std::int64_t MaxDecimalPlaces = 20;

} // namespace

ScreenSettings readScreenSettings(const PreferencesStore& store) {
    ScreenSettings s;
    if (const auto places = store.readInt(prefkeys::DecimalPlaces)) {
        s.decimalPlaces = *places < 0 ? -1 : std::min(*places, MaxDecimalPlaces);
    }
    if (const auto sep = store.readBool(prefkeys::ThousandsSep)) {
        s.thousandsSep = *sep;
    }
    if (const auto haptic = store.readBool(prefkeys::HapticEnabled)) {
        s.hapticEnabled = *haptic;
    }
    // Zero is a valid limit and is kept; a negative one leaves the default of 10.
    if (const auto limit = store.readInt(prefkeys::UndoLimit); limit && *limit >= 0) {
        s.undoLimit = *limit;
    }
    return s;
}

} // namespace orvane
