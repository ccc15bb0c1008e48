#include "keypad/key_rules.h"

#include "engine/key_labels.h"

#include <algorithm>
#include <cmath>

namespace orvane::detail {
namespace {

using S = BtnStyle;
namespace k = orvane::keys;

constexpr std::array<BtnDef, 6> MemoryRow = {{{k::M1, S::memory},
                                              {k::M2, S::memory},
                                              {k::M3, S::memory},
                                              {k::M4, S::memory},
                                              {k::M5, S::memory},
                                              {k::M6, S::memory}}};
constexpr std::array<BtnDef, 6> CommandRow = {{{k::Undo, S::undo},
                                               {k::Store, S::action},
                                               {k::Clear, S::action},
                                               {k::Drop, S::action},
                                               {k::Swap, S::action},
                                               {k::Roll, S::action}}};
// STO takes the enter style while it is armed; the row is otherwise the same.
constexpr std::array<BtnDef, 6> CommandRowStoreArmed = [] {
    auto row = CommandRow;
    row[1].style = S::enter;
    return row;
}();
constexpr std::array<BtnDef, 4> EntryRow = {{{k::Enter, S::enter},
                                             {k::ChangeSign, S::special},
                                             {k::Exp, S::special},
                                             {k::Backspace, S::action}}};
constexpr std::array<BtnDef, 4> Row789 = {{{k::Digit7, S::number},
                                           {k::Digit8, S::number},
                                           {k::Digit9, S::number},
                                           {k::Divide, S::operator_}}};
constexpr std::array<BtnDef, 4> Row456 = {{{k::Digit4, S::number},
                                           {k::Digit5, S::number},
                                           {k::Digit6, S::number},
                                           {k::Multiply, S::operator_}}};
constexpr std::array<BtnDef, 4> Row123 = {{{k::Digit1, S::number},
                                           {k::Digit2, S::number},
                                           {k::Digit3, S::number},
                                           {k::Subtract, S::operator_}}};
constexpr std::array<BtnDef, 4> BottomRow = {{{k::AllClear, S::action},
                                              {k::Digit0, S::number},
                                              {k::Point, S::number},
                                              {k::Add, S::operator_}}};

struct StyleColors {
    std::uint32_t labelLight;
    std::uint32_t faceLight;
    std::uint32_t labelDark;
    std::uint32_t faceDark;
};

constexpr StyleColors colorsOf(BtnStyle style) noexcept {
    switch (style) {
    case S::number:
        return {0xFF111111, 0xFFE8E8E8, 0xFFEEEEEE, 0xFF2C2C2C};
    case S::operator_:
        return {0xFFFFFFFF, 0xFFD06000, 0xFFFFFFFF, 0xFFB05A00};
    case S::action:
        return {0xFF1A3A5A, 0xFFBDD4E4, 0xFF88BBDD, 0xFF1E2E3E};
    case S::enter:
        return {0xFF1A5C1A, 0xFFB8DDB8, 0xFF88DD88, 0xFF1A4A1A};
    case S::special:
        return {0xFF2A2A6A, 0xFFD0D0E8, 0xFFBBBBEE, 0xFF2A2A3A};
    case S::memory:
        return {0xFF2A2A5A, 0xFFCCCCE0, 0xFF9999CC, 0xFF1E1E2E};
    case S::undo:
        return {0xFF4A1A4A, 0xFFE0CCDC, 0xFFCC88CC, 0xFF2A1A2A};
    }
    return {};
}

constexpr std::uint32_t pick(Brightness brightness, std::uint32_t light,
                             std::uint32_t dark) noexcept {
    return brightness == Brightness::light ? light : dark;
}

bool anyRegisterHoldsValue(const MemoryRegisters& memory) noexcept {
    return std::any_of(memory.begin(), memory.end(),
                       [](const std::optional<double>& r) { return r.has_value(); });
}

// Rounds numerator / denominator to the nearest integer, halves up; both non-negative.
int roundedRatio(long long numerator, long long denominator) noexcept {
    return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

} // namespace

std::array<std::span<const BtnDef>, RowCount> keyRows(bool storeMode) {
    return {MemoryRow,
            storeMode ? std::span<const BtnDef>(CommandRowStoreArmed)
                      : std::span<const BtnDef>(CommandRow),
            EntryRow,
            Row789,
            Row456,
            Row123,
            BottomRow};
}

int rowEdge(int height, std::size_t row) {
    // In twelfths of the height: the memory rows take one each, the others two.
    const std::size_t r = std::min(row, RowCount);
    const long long units = r <= 2 ? static_cast<long long>(r) : 2 * static_cast<long long>(r) - 2;
    return roundedRatio(static_cast<long long>(std::max(height, 0)) * units, 12);
}

int columnEdge(int width, std::size_t column, std::size_t columns) {
    if (columns == 0) {
        return 0;
    }
    const std::size_t c = std::min(column, columns);
    return roundedRatio(static_cast<long long>(std::max(width, 0)) * static_cast<long long>(c),
                        static_cast<long long>(columns));
}

bool isDisabled(std::string_view label, const GridInputs& in) noexcept {
    if (label == k::Undo) {
        return !in.canUndo;
    }
    if (label == k::Drop) {
        return in.stackDepth == 0;
    }
    if (label == k::Swap || label == k::Roll) {
        return in.stackDepth < 2;
    }
    if (k::isOperator(label)) {
        // A typed number is pushed first, so it counts as one operand.
        return in.entering ? in.stackDepth < 1 : in.stackDepth < 2;
    }
    if (label == k::Enter || label == k::ChangeSign) {
        return !in.entering && in.stackDepth == 0;
    }
    if (label == k::Clear) {
        return !in.entering && !anyRegisterHoldsValue(in.memory);
    }
    if (label == k::Store) {
        return in.stackDepth == 0;
    }
    if (label == k::Backspace) {
        return !in.entering;
    }
    return false;
}

KeyFlags keyFlags(std::string_view label, const GridInputs& in) noexcept {
    KeyFlags flags;
    if (const auto index = k::memoryIndex(label)) {
        const bool hasValue = in.memory[*index].has_value();
        flags.storeTarget = in.storeMode;
        flags.clearTarget = in.clearMode && hasValue;
        flags.memoryEmpty = !hasValue;
    }
    flags.disabled = isDisabled(label, in);
    flags.armed = (label == keys::Store && in.storeMode) || (label == keys::Clear && in.clearMode);
    return flags;
}

bool acceptsTaps(const KeyFlags& flags) noexcept {
    return !flags.disabled && !(flags.memoryEmpty && !flags.storeTarget);
}

std::size_t characterCount(std::string_view text) noexcept {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

double fontSize(std::string_view label) noexcept {
    constexpr std::array<std::string_view, 10> WordKeys = {
        k::Enter, k::Swap,       k::Drop,     k::Roll,  k::Clear,
        k::Exp,   k::ChangeSign, k::AllClear, k::Store, k::Undo};
    if (std::find(WordKeys.begin(), WordKeys.end(), label) != WordKeys.end()) {
        return 13.0;
    }
    return characterCount(label) == 1 ? 26.0 : 14.0;
}

double letterSpacing(std::string_view label) noexcept {
    return characterCount(label) >= 3 ? 0.5 : 0.0;
}

int outerMargin(BtnStyle style) noexcept {
    return style == BtnStyle::memory ? 2 : 3;
}

std::uint32_t fgColor(BtnStyle style, const KeyFlags& flags, Brightness brightness) noexcept {
    if (flags.clearTarget) {
        return pick(brightness, 0xFFCC0000, 0xFFFF6666);
    }
    if (flags.storeTarget) {
        return pick(brightness, 0xFF885500, 0xFFFFCC44);
    }
    if (flags.memoryEmpty) {
        return pick(brightness, 0xFFBBBBCC, 0xFF444455);
    }
    const StyleColors c = colorsOf(style);
    const std::uint32_t color = pick(brightness, c.labelLight, c.labelDark);
    return flags.disabled ? (color & 0x00FFFFFFU) | 0x50000000U : color;
}

std::uint32_t bgColor(BtnStyle style, const KeyFlags& flags, Brightness brightness) noexcept {
    if (flags.clearTarget) {
        return pick(brightness, 0xFFFFD0D0, 0xFF4A0A0A);
    }
    if (flags.storeTarget) {
        return pick(brightness, 0xFFFFEDD0, 0xFF4A3000);
    }
    const StyleColors c = colorsOf(style);
    return pick(brightness, c.faceLight, c.faceDark);
}

std::uint32_t blendArgb(std::uint32_t from, std::uint32_t to, double t) noexcept {
    if (!(t > 0.0)) {
        return from;
    }
    if (t >= 1.0) {
        return to;
    }
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double a = static_cast<double>((from >> shift) & 0xFFU);
        const double b = static_cast<double>((to >> shift) & 0xFFU);
        const auto channel = static_cast<std::uint32_t>(std::lround(a + (b - a) * t));
        result |= (channel & 0xFFU) << shift;
    }
    return result;
}

} // namespace orvane::detail
