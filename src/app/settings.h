#pragma once

#include "app/theme.h"
#include "display/number_format.h"
#include "engine/calculator_engine.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace orvane {

class PreferencesStore;

// The keys of the stored settings.
namespace prefkeys {
inline constexpr char ThemeMode[] = "themeMode";
inline constexpr char DecimalPlaces[] = "decimalPlaces";
inline constexpr char ThousandsSep[] = "thousandsSep";
inline constexpr char HapticEnabled[] = "hapticEnabled";
inline constexpr char UndoLimit[] = "undoLimit";
inline constexpr char KeepStack[] = "keepStack";
inline constexpr char AngleUnit[] = "angleUnit";
inline constexpr char Notation[] = "notation";
inline constexpr char NumberModel[] = "numberModel";
// Where the window was when it last closed, in logical pixels; not one of the sheet's settings.
inline constexpr char WindowX[] = "windowX";
inline constexpr char WindowY[] = "windowY";
inline constexpr char WindowWidth[] = "windowWidth";
inline constexpr char WindowHeight[] = "windowHeight";
} // namespace prefkeys

// The settings of the settings sheet. The defaults are the values in force while
// nothing is stored.
struct Settings {
    // AutomaticDecimals (or any negative value) or 0..MaxDecimalPlaces fixed decimals.
    std::int64_t decimalPlaces = AutomaticDecimals;
    bool thousandsSep = false;
    bool hapticEnabled = true;
    ThemeSetting themeMode = ThemeSetting::dark;
    // 0 keeps every snapshot.
    std::int64_t undoLimit = CalculatorEngine::DefaultUndoLimit;
    AngleUnit angleUnit = AngleUnit::degrees;
    // How values lay out their digits: standard, or scientific or engineering with an exponent.
    Notation notation = Notation::standard;
    // How the keys compute: binary doubles or 34-digit decimals.
    NumberModel numberModel = NumberModel::binary;
    // The stack, registers, LASTx and undo history are kept in a file of their own for the next
    // start.
    bool keepStack = false;

    bool operator==(const Settings&) const = default;
};

// One field of Settings, for code that handles one change at a time.
enum class Setting {
    decimalPlaces,
    thousandsSep,
    hapticEnabled,
    themeMode,
    undoLimit,
    keepStack,
    angleUnit,
    notation,
    numberModel
};
inline constexpr std::size_t SettingCount = 9;

// Copies the field `which` of `from` into `to`, leaving the others.
void copySetting(Settings& to, const Settings& from, Setting which);

// The stored form of an angle unit: "degrees", "radians" or "gradians".
QString toStoredString(AngleUnit unit);
// "radians" and "gradians" give their unit; any other text, exactly compared, gives degrees.
AngleUnit angleUnitFromString(QStringView text);

// The stored form of a notation: "standard", "scientific" or "engineering".
QString toStoredString(Notation notation);
// "scientific" and "engineering" give their notation; any other text, exactly compared, gives
// standard.
Notation notationFromString(QStringView text);

// The stored form of a number model: "binary" or "decimal".
QString toStoredString(NumberModel model);
// "decimal" gives the decimal model; any other text, exactly compared, gives binary.
NumberModel numberModelFromString(QStringView text);

// Reads the stored settings. An absent key or a value of another type gives the default.
// Values the app never writes are brought into range: a negative decimalPlaces is automatic,
// one above MaxDecimalPlaces is MaxDecimalPlaces, a negative undoLimit counts as absent, and
// any theme text but "light" and "system" is dark, any angle text but "radians" and
// "gradians" degrees.
Settings readSettings(const PreferencesStore& store);

// Starts writing the field `which` of `settings` under its key.
void writeSetting(PreferencesStore& store, const Settings& settings, Setting which);

} // namespace orvane
