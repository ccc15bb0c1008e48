/*
 * Works out how the keypad is laid out, coloured and enabled from the key table and the engine
 * state passed in. The layout tables are built at compile time; keyRows() hands out views of them,
 * and rowEdge() and columnEdge() turn a grid's size into pixel edges. keyFlags() condenses
 * GridInputs into the flags that acceptsTaps(), fgColor() and bgColor() then decide from, so flags
 * must be computed again when the state changes. Nothing here keeps mutable state.
 */
#include "keypad/key_rules.h"

#include "engine/key_labels.h"

#include <algorithm>
#include <cmath>

namespace orvane::detail {
namespace {

using S = BtnStyle;
namespace k = orvane::keys;

using keys::KeyDef;
using keys::KeyId;

// Evaluated at compile time, because the counts size the arrays that panelDefs() returns.
constexpr std::size_t keyCount(keys::Panel panel) {
    std::size_t n = 0;
    for (const KeyDef& key : keys::Table) {
        n += key.place.panel == panel ? 1 : 0;
    }
    return n;
}

constexpr std::size_t KeypadKeyCount = keyCount(keys::Panel::keypad);
constexpr std::size_t FunctionKeyCount = keyCount(keys::Panel::functions);

// A panel's keys in reading order, with STO in the style it takes while armed or not.
template <std::size_t Count>
constexpr std::array<BtnDef, Count> panelDefs(keys::Panel panel, bool storeMode) {
    // Each table row matches at most one place, so n cannot pass Count. Count also bounds the
    // column search: a key placed in a column at or beyond it would be left out and leave a
    // default entry at the end.
    std::array<BtnDef, Count> defs{};
    std::size_t n = 0;
    for (std::size_t row = 0; row < RowCount; ++row) {
        for (std::size_t column = 0; column < Count; ++column) {
            for (const KeyDef& key : keys::Table) {
                if (key.place.panel == panel && key.place.row == row &&
                    key.place.column == column) {
                    const bool armed = storeMode && key.kind == keys::KeyKind::store;
                    defs[n++] = {key.label, armed ? S::enter : key.style, key.id};
                }
            }
        }
    }
    return defs;
}

constexpr auto PlainDefs = panelDefs<KeypadKeyCount>(keys::Panel::keypad, false);
constexpr auto StoreArmedDefs = panelDefs<KeypadKeyCount>(keys::Panel::keypad, true);
constexpr auto FunctionDefs = panelDefs<FunctionKeyCount>(keys::Panel::functions, false);

// Where each row of a panel starts in its reading order, and after the last row its end.
constexpr std::array<std::size_t, RowCount + 1> rowStarts(keys::Panel panel) {
    // Counts go one slot late, so the running sum turns them into starts: rows of 6 and 4 keys
    // give 0, 6, 10.
    std::array<std::size_t, RowCount + 1> starts{};
    for (const KeyDef& key : keys::Table) {
        if (key.place.panel == panel) {
            ++starts[key.place.row + 1U];
        }
    }
    for (std::size_t r = 0; r < RowCount; ++r) {
        starts[r + 1] += starts[r];
    }
    return starts;
}

constexpr auto KeypadRowStarts = rowStarts(keys::Panel::keypad);
constexpr auto FunctionRowStarts = rowStarts(keys::Panel::functions);

// The rows' weights summed from the top: RowUnits[r] is the weight of the rows above row r.
constexpr std::array<long long, RowCount + 1> RowUnits = [] {
    std::array<long long, RowCount + 1> units{};
    for (const KeyDef& key : keys::Table) {
        if (key.place.panel == keys::Panel::keypad) {
            // Assigned, not added: every key of a row carries the same weight, which the header's
            // static_assert guarantees. Weights 1 and 2 become 0, 1, 3 after the sum.
            units[key.place.row + 1U] = key.place.rowWeight;
        }
    }
    for (std::size_t r = 0; r < RowCount; ++r) {
        units[r + 1] += units[r];
    }
    return units;
}();

// The initialisers in colorsOf() rely on this field order: label then face for light, then the
// same for dark.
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

bool anyRegisterHoldsValue(const std::array<bool, 6>& held) noexcept {
    return std::any_of(held.begin(), held.end(), [](bool h) { return h; });
}

// Rounds numerator / denominator to the nearest integer, halves up; both non-negative.
int roundedRatio(long long numerator, long long denominator) noexcept {
    // Adding half the denominator before the truncating division does the rounding, doubled to
    // stay in integers: 7 / 2 gives (14 + 2) / 4 = 4.
    return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

} // namespace

std::array<std::span<const BtnDef>, RowCount> keyRows(keys::Panel panel, bool storeMode) {
    const bool functions = panel == keys::Panel::functions;
    const BtnDef* defs = functions   ? FunctionDefs.data()
                         : storeMode ? StoreArmedDefs.data()
                                     : PlainDefs.data();
    // The armed and plain tables differ only in style, so both share one set of row starts. The
    // function panel ignores storeMode.
    const auto& starts = functions ? FunctionRowStarts : KeypadRowStarts;
    std::array<std::span<const BtnDef>, RowCount> rows;
    for (std::size_t r = 0; r < RowCount; ++r) {
        rows[r] = std::span<const BtnDef>(defs + starts[r], starts[r + 1] - starts[r]);
    }
    return rows;
}

int rowWeight(std::size_t row) {
    // Unlike rowEdge(), this does not clamp: row must be below RowCount.
    return static_cast<int>(RowUnits[row + 1] - RowUnits[row]);
}

int rowEdge(int height, std::size_t row) {
    const std::size_t r = std::min(row, RowCount);
    // A negative height counts as 0, which keeps roundedRatio() within its non-negative range. The
    // product is formed in long long so that it does not overflow int.
    return roundedRatio(static_cast<long long>(std::max(height, 0)) * RowUnits[r],
                        RowUnits[RowCount]);
}

int columnEdge(int width, std::size_t column, std::size_t columns) {
    // Avoids a division by zero.
    if (columns == 0) {
        return 0;
    }
    const std::size_t c = std::min(column, columns);
    // Edges are rounded, not widths, so no pixel is lost or counted twice: 100 over 3 columns
    // gives 0, 33, 67, 100, hence widths 33, 34, 33.
    return roundedRatio(static_cast<long long>(std::max(width, 0)) * static_cast<long long>(c),
                        static_cast<long long>(columns));
}

bool isDisabled(KeyId key, const GridInputs& in) noexcept {
    const KeyDef& def = keys::keyDef(key);
    switch (def.needs) {
    case keys::Needs::nothing:
        return false;
    case keys::Needs::operands: {
        // A typed number that the key pushes first counts as one operand.
        const std::size_t typed = def.typedOperand && in.entering ? 1 : 0;
        // For a key that needs two operands, depth 1 plus a typed number gives 2 and enables it;
        // if the key does not push the typed number, it stays disabled.
        return in.stackDepth + typed < def.operands;
    }
    case keys::Needs::typing:
        return !in.entering;
    case keys::Needs::history:
        return !in.canUndo;
    case keys::Needs::typingOrRegister:
        return !in.entering && !anyRegisterHoldsValue(in.memoryHeld);
    case keys::Needs::lastX:
        return !in.lastXHeld;
    }
    return false;
}

bool isDisabled(std::string_view label, const GridInputs& in) noexcept {
    const auto key = keys::keyId(label);
    return key && isDisabled(*key, in);
}

KeyFlags keyFlags(KeyId key, const GridInputs& in) noexcept {
    KeyFlags flags;
    if (const auto index = k::memoryIndex(key)) {
        const bool hasValue = in.memoryHeld[*index];
        // Set for empty registers too, so storeTarget and memoryEmpty can both be true; the tap
        // and colour rules depend on that.
        flags.storeTarget = in.storeMode;
        flags.clearTarget = in.clearMode && hasValue;
        flags.memoryEmpty = !hasValue;
    }
    flags.disabled = isDisabled(key, in);
    flags.armed = (key == KeyId::store && in.storeMode) || (key == KeyId::clear && in.clearMode);
    return flags;
}

KeyFlags keyFlags(std::string_view label, const GridInputs& in) noexcept {
    const auto key = keys::keyId(label);
    return key ? keyFlags(*key, in) : KeyFlags{};
}

bool acceptsTaps(const KeyFlags& flags) noexcept {
    // An empty register therefore takes a tap while STO is armed, but not while only CLR is.
    return !flags.disabled && !(flags.memoryEmpty && !flags.storeTarget);
}

std::size_t characterCount(std::string_view text) noexcept {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "÷" is C3 B7, and only
        // C3 counts.
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

double fontSize(std::string_view label) noexcept {
    if (const auto key = keys::keyId(label)) {
        switch (keys::keyDef(*key).size) {
        case keys::LabelSize::glyph:
            return 26.0;
        case keys::LabelSize::word:
            return 13.0;
        case keys::LabelSize::register_:
            return 14.0;
        }
    }
    // Reached for labels outside the table; counting characters rather than bytes gives a lone "÷"
    // the large size.
    return characterCount(label) == 1 ? 26.0 : 14.0;
}

double letterSpacing(std::string_view label) noexcept {
    return characterCount(label) >= 3 ? 0.5 : 0.0;
}

int outerMargin(BtnStyle style) noexcept {
    return style == BtnStyle::memory ? 2 : 3;
}

std::uint32_t fgColor(BtnStyle style, const KeyFlags& flags, Brightness brightness) noexcept {
    // The order is the precedence: the clear target wins over the store target, and both win over
    // empty, since a store target may be empty as well.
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
    // Replaces the alpha and keeps the colour: 0xFF111111 becomes 0x50111111.
    return flags.disabled ? (color & 0x00FFFFFFU) | 0x50000000U : color;
}

std::uint32_t bgColor(BtnStyle style, const KeyFlags& flags, Brightness brightness) noexcept {
    if (flags.clearTarget) {
        return pick(brightness, 0xFFFFD0D0, 0xFF4A0A0A);
    }
    if (flags.storeTarget) {
        return pick(brightness, 0xFFFFEDD0, 0xFF4A3000);
    }
    // Empty and disabled keys get here too and keep their style's face; only their label changes.
    const StyleColors c = colorsOf(style);
    return pick(brightness, c.faceLight, c.faceDark);
}

std::uint32_t blendArgb(std::uint32_t from, std::uint32_t to, double t) noexcept {
    // Written as a negation so that a NaN t also returns `from`.
    if (!(t > 0.0)) {
        return from;
    }
    if (t >= 1.0) {
        return to;
    }
    std::uint32_t result = 0;
    // Alpha, the top byte, is mixed like the colour channels. Halfway from 0x00 to 0xFF is 127.5,
    // which lround() takes to 128, or 0x80.
    for (int shift = 0; shift < 32; shift += 8) {
        const double a = static_cast<double>((from >> shift) & 0xFFU);
        const double b = static_cast<double>((to >> shift) & 0xFFU);
        const auto channel = static_cast<std::uint32_t>(std::lround(a + (b - a) * t));
        result |= (channel & 0xFFU) << shift;
    }
    return result;
}

} // namespace orvane::detail
