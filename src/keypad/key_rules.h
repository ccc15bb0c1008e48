#pragma once

#include "engine/key_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

// The brightness of the theme in force; the keys have one colour set for each.
enum class Brightness { light, dark };

// The engine state that the keypad is drawn from; the screen fills it after every key.
struct GridInputs {
    bool storeMode = false; // STO is armed
    bool clearMode = false; // CLR is armed
    bool canUndo = false;   // a number is being typed or the undo history is not empty
    bool entering = false;  // a number is being typed
    std::size_t stackDepth = 0;
    // Which registers, M1 first, hold a value (a stored 0 does).
    std::array<bool, 6> memoryHeld{};
    // Each register's value as the display shows it with the current settings; empty for an
    // empty register. Only what the memory keys say to users and screen readers.
    std::array<std::string, 6> memoryTexts{};
    // An operator or function has consumed an X since the start or the last AC: LASTx has one.
    bool lastXHeld = false;
};

namespace detail {

// One key as the keypad draws it now: its label (also the text shown), its style and its row
// of the key table.
struct BtnDef {
    std::string_view label;
    BtnStyle style = BtnStyle::number;
    keys::KeyId id = keys::KeyId::digit0;
};

// The ring around the key that has keyboard focus: the action keys' accent, light on the dark
// theme and dark on the light one.
inline constexpr std::uint32_t FocusRingDark = 0xFF88BBDD;
inline constexpr std::uint32_t FocusRingLight = 0xFF1A5C9A;
inline constexpr double FocusRingWidth = 2.0;

// The number of rows of a panel, from the places in the key table.
constexpr std::size_t panelRowCount(keys::Panel panel) noexcept {
    std::size_t rows = 0;
    for (const keys::KeyDef& key : keys::Table) {
        if (key.place.panel == panel) {
            rows = std::max<std::size_t>(rows, key.place.row + 1U);
        }
    }
    return rows;
}

// The keypad's rows.
inline constexpr std::size_t RowCount = panelRowCount(keys::Panel::keypad);

// The function panel stands beside the keypad on the same row grid, so its rows must be the
// keypad's rows with the same weights.
static_assert(
    [] {
        if (panelRowCount(keys::Panel::functions) != RowCount) {
            return false;
        }
        for (const keys::KeyDef& a : keys::Table) {
            for (const keys::KeyDef& b : keys::Table) {
                if (a.place.row == b.place.row && a.place.rowWeight != b.place.rowWeight) {
                    return false;
                }
            }
        }
        return true;
    }(),
    "the function panel has the keypad's rows and row weights");

// A panel's rows from top to bottom, each left to right, as the key table places them.
// Only STO's style depends on storeMode (enter while armed, action otherwise). The spans point
// to static tables.
std::array<std::span<const BtnDef>, RowCount> keyRows(keys::Panel panel, bool storeMode);
// The keypad's rows.
inline std::array<std::span<const BtnDef>, RowCount> keyRows(bool storeMode) {
    return keyRows(keys::Panel::keypad, storeMode);
}

// The top edge of row `row` (0..RowCount) in a grid of the given height: each row takes its
// weight's share (the memory and command rows half as much as the others), and the edges are
// rounded so that the rows fill it exactly.
int rowEdge(int height, std::size_t row);

// The weight of keypad row `row` (0..RowCount-1) in its key table rows.
int rowWeight(std::size_t row);

// The left edge of column `column` (0..columns) when `width` is shared equally by `columns`.
int columnEdge(int width, std::size_t column, std::size_t columns);

// What a key shows and whether it takes taps, beyond its definition.
struct KeyFlags {
    bool storeTarget = false; // memory key while STO is armed (empty ones included)
    bool clearTarget = false; // memory key holding a value while CLR is armed
    bool memoryEmpty = false; // memory key whose register holds no value
    bool disabled = false;    // isDisabled() of the label
    bool armed = false;       // STO while store mode is on, CLR while clear mode is on

    bool operator==(const KeyFlags&) const = default;
};

// Whether the key is disabled in the given state: what its row of the key table needs is
// missing.
bool isDisabled(keys::KeyId key, const GridInputs& inputs) noexcept;
// The same by label, compared as exact strings; unknown labels are never disabled.
bool isDisabled(std::string_view label, const GridInputs& inputs) noexcept;

// The flags of the key in the given state.
KeyFlags keyFlags(keys::KeyId key, const GridInputs& inputs) noexcept;
// The same by label; an unknown label gets no flags.
KeyFlags keyFlags(std::string_view label, const GridInputs& inputs) noexcept;

// A key ignores taps when disabled, or when it is an empty register that is not a store target.
bool acceptsTaps(const KeyFlags& flags) noexcept;

// The number of characters (code points) of a UTF-8 text.
std::size_t characterCount(std::string_view text) noexcept;

// The label's font size in logical pixels, from the key table's label size: 13 for the word
// keys, 26 for one-character keys, 14 for the memory keys. A label outside the table gets 26
// for one character, else 14.
double fontSize(std::string_view label) noexcept;

// The label's letter spacing: 0 up to two characters, 0.5 from three on.
double letterSpacing(std::string_view label) noexcept;

// The margin around the key's face inside its cell.
int outerMargin(BtnStyle style) noexcept;

// The label colour (0xAARRGGBB). A disabled key's style colour gets alpha 0x50; the
// clear, store and empty colours are never dimmed.
std::uint32_t fgColor(BtnStyle style, const KeyFlags& flags, Brightness brightness) noexcept;

// The face colour (0xAARRGGBB); never dimmed.
std::uint32_t bgColor(BtnStyle style, const KeyFlags& flags, Brightness brightness) noexcept;

// Channel-wise mix of two colours: t = 0 gives `from`, t = 1 gives `to` exactly; t is clamped.
std::uint32_t blendArgb(std::uint32_t from, std::uint32_t to, double t) noexcept;

// The colours of the pressed highlight, the tap splash and the face's shadow.
inline constexpr std::uint32_t HighlightColor = 0x1AFFFFFF;
inline constexpr std::uint32_t SplashColor = 0x1FFFFFFF;
inline constexpr std::uint32_t ShadowColor = 0x8A000000;
inline constexpr double FaceRadius = 8.0;
inline constexpr int LabelWeight = 500;

} // namespace detail
} // namespace orvane
