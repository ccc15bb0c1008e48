/*
 * Moves settings between the Settings struct and the preferences store. Reading fills a whole
 * struct, while copying and writing handle the single field that a Setting names, so that one
 * change does not disturb the others. Choices among named options are stored as text, and each
 * pair of conversions must agree on the spelling. Text that the unit, notation and number model
 * conversions do not know falls back to a fixed choice instead of failing.
 */
#include "app/settings.h"

#include "app/preferences_store.h"

#include <algorithm>

namespace orvane {

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// out a new setting missing here; at run time such a setting would be left uncopied.
void copySetting(Settings& to, const Settings& from, Setting which) {
    switch (which) {
    case Setting::decimalPlaces:
        to.decimalPlaces = from.decimalPlaces;
        return;
    case Setting::thousandsSep:
        to.thousandsSep = from.thousandsSep;
        return;
    case Setting::hapticEnabled:
        to.hapticEnabled = from.hapticEnabled;
        return;
    case Setting::themeMode:
        to.themeMode = from.themeMode;
        return;
    case Setting::undoLimit:
        to.undoLimit = from.undoLimit;
        return;
    case Setting::keepStack:
        to.keepStack = from.keepStack;
        return;
    case Setting::angleUnit:
        to.angleUnit = from.angleUnit;
        return;
    case Setting::notation:
        to.notation = from.notation;
        return;
    case Setting::numberModel:
        to.numberModel = from.numberModel;
        return;
    }
}

// These words end up in users' settings, so changing one makes values already stored read as
// degrees. The degrees case leaves the switch for the final return, which gives every path a
// result.
QString toStoredString(AngleUnit unit) {
    switch (unit) {
    case AngleUnit::radians:
        return QStringLiteral("radians");
    case AngleUnit::gradians:
        return QStringLiteral("gradians");
    case AngleUnit::degrees:
        break;
    }
    return QStringLiteral("degrees");
}

// The comparison is case-sensitive: "Radians" gives degrees, as does empty text.
AngleUnit angleUnitFromString(QStringView text) {
    if (text == QLatin1String("radians")) {
        return AngleUnit::radians;
    }
    if (text == QLatin1String("gradians")) {
        return AngleUnit::gradians;
    }
    return AngleUnit::degrees;
}

QString toStoredString(Notation notation) {
    switch (notation) {
    case Notation::scientific:
        return QStringLiteral("scientific");
    case Notation::engineering:
        return QStringLiteral("engineering");
    case Notation::standard:
        break;
    }
    return QStringLiteral("standard");
}

Notation notationFromString(QStringView text) {
    if (text == QLatin1String("scientific")) {
        return Notation::scientific;
    }
    if (text == QLatin1String("engineering")) {
        return Notation::engineering;
    }
    // "standard" has no test of its own and arrives here together with unknown text.
    return Notation::standard;
}

QString toStoredString(NumberModel model) {
    const std::string_view name = number::modelName(model);
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

NumberModel numberModelFromString(QStringView text) {
    // The temporary std::string lives until the end of the full expression, so it outlasts the
    // lookup. An unknown name gives binary.
    return number::modelNamed(text.toString().toStdString()).value_or(NumberModel::binary);
}

Settings readSettings(const PreferencesStore& store) {
    Settings s;
    if (const auto places = store.readInt(prefkeys::DecimalPlaces)) {
        // Out-of-range values are pulled in rather than dropped: any negative number means
        // automatic, and one above the maximum becomes the maximum.
        s.decimalPlaces = *places < 0 ? AutomaticDecimals : std::min(*places, MaxDecimalPlaces);
    }
    if (const auto sep = store.readBool(prefkeys::ThousandsSep)) {
        s.thousandsSep = *sep;
    }
    if (const auto haptic = store.readBool(prefkeys::HapticEnabled)) {
        s.hapticEnabled = *haptic;
    }
    // Unlike the guarded fields, this one is always assigned: an absent value is converted as
    // empty text, so the fallback comes from tmFromString() and not from the struct's default.
    s.themeMode = tmFromString(store.readString(prefkeys::ThemeMode).value_or(QString()));
    if (const auto limit = store.readInt(prefkeys::UndoLimit); limit && *limit >= 0) {
        s.undoLimit = *limit;
    }
    if (const auto keep = store.readBool(prefkeys::KeepStack)) {
        s.keepStack = *keep;
    }
    // For these three too the converters decide the fallback, so a different default in Settings
    // would not show after a read.
    s.angleUnit = angleUnitFromString(store.readString(prefkeys::AngleUnit).value_or(QString()));
    s.notation = notationFromString(store.readString(prefkeys::Notation).value_or(QString()));
    s.numberModel =
        numberModelFromString(store.readString(prefkeys::NumberModel).value_or(QString()));
    return s;
}

// Only the named field is read, so the rest of the struct may hold plain defaults, as when
// OrvaneApp stores a theme choice. Numbers are written unchecked; their limits are applied on
// reading.
void writeSetting(PreferencesStore& store, const Settings& settings, Setting which) {
    switch (which) {
    case Setting::decimalPlaces:
        store.writeInt(prefkeys::DecimalPlaces, settings.decimalPlaces);
        return;
    case Setting::thousandsSep:
        store.writeBool(prefkeys::ThousandsSep, settings.thousandsSep);
        return;
    case Setting::hapticEnabled:
        store.writeBool(prefkeys::HapticEnabled, settings.hapticEnabled);
        return;
    case Setting::themeMode:
        store.writeString(prefkeys::ThemeMode, toStoredString(settings.themeMode));
        return;
    case Setting::undoLimit:
        store.writeInt(prefkeys::UndoLimit, settings.undoLimit);
        return;
    case Setting::keepStack:
        store.writeBool(prefkeys::KeepStack, settings.keepStack);
        return;
    case Setting::angleUnit:
        store.writeString(prefkeys::AngleUnit, toStoredString(settings.angleUnit));
        return;
    case Setting::notation:
        store.writeString(prefkeys::Notation, toStoredString(settings.notation));
        return;
    case Setting::numberModel:
        store.writeString(prefkeys::NumberModel, toStoredString(settings.numberModel));
        return;
    }
}

} // namespace orvane
