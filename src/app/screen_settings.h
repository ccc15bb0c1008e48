#pragma once

#include <cstdint>

namespace orvane {

class PreferencesStore;

// The keys of the five stored settings.
namespace prefkeys {
inline constexpr char ThemeMode[] = "themeMode";
inline constexpr char DecimalPlaces[] = "decimalPlaces";
inline constexpr char ThousandsSep[] = "thousandsSep";
inline constexpr char HapticEnabled[] = "hapticEnabled";
inline constexpr char UndoLimit[] = "undoLimit";
} // namespace prefkeys

// The four settings the calculator screen loads at start; the defaults are the values used
// while nothing is stored.
struct ScreenSettings {
    std::int64_t decimalPlaces = -1; // any negative value: automatic
    bool thousandsSep = false;
    bool hapticEnabled = true;
    std::int64_t undoLimit = 10;
};

// Reads "decimalPlaces", "thousandsSep", "hapticEnabled" and "undoLimit", in that order. An
// absent key or a value of another type gives the default. Values the app never writes are
// brought into range: a negative decimalPlaces is automatic (-1), one above 20 is 20, and a
// negative undoLimit counts as absent.
ScreenSettings readScreenSettings(const PreferencesStore& store);

} // namespace orvane
