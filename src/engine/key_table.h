#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The one table of keys: one record per key, read by the engine's dispatch, the keypad (rows,
// styles, enablement, label sizes, spoken names, shortcuts) and the keyboard mapping. It is
// plain C++ so that all of them, and the tests, can share it; what only the keypad reads
// (style, place, shortcut, typed keys) sits here too, so that a new key is one new row.
namespace orvane {

// A key's meaning independent of layout, for the keys that type no calculator character.
enum class LogicalKey {
    enter,
    keypadEnter,
    backspace,
    escape,
    del,
    keypadPlus,
    keypadMinus,
    keypadMultiply,
    keypadDivide,
    keypadDecimal,
    other
};

namespace detail {

// The key styles; each has its own label and face colours, chosen by their order.
enum class BtnStyle { number, operator_, action, enter, special, memory, undo };

} // namespace detail

namespace keys {

// Every key, in the order of Table.
enum class KeyId : std::uint8_t {
    digit0,
    digit1,
    digit2,
    digit3,
    digit4,
    digit5,
    digit6,
    digit7,
    digit8,
    digit9,
    point,
    exp,
    backspace,
    changeSign,
    enter,
    clear,
    allClear,
    drop,
    swap,
    roll,
    add,
    subtract,
    multiply,
    divide,
    store,
    undo,
    m1,
    m2,
    m3,
    m4,
    m5,
    m6,
    percent,
    percentChange,
    lastX,
    pi,
    factorial,
    angleUnit,
    sine,
    cosine,
    tangent,
    arcSine,
    arcCosine,
    arcTangent,
    exponential,
    powerOfTen,
    power,
    naturalLog,
    commonLog,
    root,
    square,
    squareRoot,
    reciprocal,
};

// What a key does, as far as the rest of the system must know.
enum class KeyKind : std::uint8_t {
    digit,    // "0".."9": types a digit
    entry,    // ".", "EXP", "⌫": edits the number being typed
    sign,     // "+/-": the typed number's sign, else X negated
    stack,    // ENTER, DROP, SWAP, ROLL
    binary,   // Y and X give one result
    unary,    // X gives one result: the one-operand functions
    ratio,    // Y and X give a result in place of X; Y stays ("%", "Δ%")
    constant, // pushes a fixed value ("π")
    recall,   // pushes the X that the last operator or function consumed ("LASTx")
    angle,    // cycles the angle unit ("DRG"); changes no value
    clear,    // CLR, AC
    memory,   // M1..M6
    store,    // STO
    undo,     // UNDO
};

// True for the kinds that leave an armed STO or CLR armed: every other key disarms both first.
constexpr bool keepsArmedModes(KeyKind kind) noexcept {
    return kind == KeyKind::memory || kind == KeyKind::store || kind == KeyKind::undo;
}

// What the keypad waits for before the key takes taps (the keyboard ignores it).
enum class Needs : std::uint8_t {
    nothing,
    operands,         // `operands` values on the stack; a typed number counts as one where
                      // `typedOperand` says so (it is pushed first)
    typing,           // a number being typed
    history,          // something to undo: a number being typed or a snapshot
    typingOrRegister, // a number being typed or a register that holds a value
    lastX,            // an operator or function has acted since the start or the last AC
};

// The size class of a key's label on the keypad.
enum class LabelSize : std::uint8_t {
    glyph,    // one large character: digits, point, operators, backspace
    word,     // a short word or sign group: ENTER, +/-, STO, …
    register_ // the memory keys' "M1".."M6"
};

// The panels that hold keys: the keypad, and the function panel that a wide window shows
// beside it.
enum class Panel : std::uint8_t { keypad, functions };

// A key's cell: its row and column on its panel, and its row's share of the panel's height.
// Every key of a row gives the same weight.
struct Place {
    Panel panel = Panel::keypad;
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    std::uint8_t rowWeight = 2;
};

// One key.
struct KeyDef {
    KeyId id = KeyId::digit0;
    std::string_view label = {}; // UTF-8; what the keypad shows and what reaches the engine
    std::string_view name = {};  // in words, as a screen reader says it
    KeyKind kind = KeyKind::digit;
    Needs needs = Needs::nothing;
    std::uint8_t operands = 0;
    bool typedOperand = false;
    detail::BtnStyle style = detail::BtnStyle::number;
    LabelSize size = LabelSize::glyph;
    Place place;
    std::string_view shortcut = {}; // Qt's portable key sequence text, for keys no typing reaches
    std::string_view typed = {};    // the ASCII characters that type the key, one byte each
    std::array<LogicalKey, 2> logical = {LogicalKey::other, LogicalKey::other};
};

namespace table_rows {

using enum KeyKind;
using K = KeyId;
using L = LogicalKey;
using N = Needs;
using S = detail::BtnStyle;
using Z = LabelSize;

constexpr Place half(std::uint8_t row, std::uint8_t column) {
    return {Panel::keypad, row, column, 1};
}
constexpr Place full(std::uint8_t row, std::uint8_t column) {
    return {Panel::keypad, row, column, 2};
}
constexpr Place halfFn(std::uint8_t row, std::uint8_t column) {
    return {Panel::functions, row, column, 1};
}
constexpr Place fullFn(std::uint8_t row, std::uint8_t column) {
    return {Panel::functions, row, column, 2};
}

constexpr KeyDef digitKey(K id, std::string_view label, std::string_view name, Place place) {
    return {.id = id, .label = label, .name = name, .kind = digit, .place = place, .typed = label};
}

constexpr KeyDef memoryKey(K id, std::string_view label, std::string_view name,
                           std::string_view shortcut, std::uint8_t column) {
    return {.id = id,
            .label = label,
            .name = name,
            .kind = memory,
            .style = S::memory,
            .size = Z::register_,
            .place = half(0, column),
            .shortcut = shortcut};
}

// A binary operator: two operands, the typed number counting as one.
constexpr KeyDef binaryKey(K id, std::string_view label, std::string_view name, Place place,
                           std::string_view typed, L logical) {
    return {.id = id,
            .label = label,
            .name = name,
            .kind = binary,
            .needs = N::operands,
            .operands = 2,
            .typedOperand = true,
            .style = S::operator_,
            .place = place,
            .typed = typed,
            .logical = {logical, L::other}};
}

// A function of the function panel: `operands` values, the typed number counting as one.
constexpr KeyDef functionKey(K id, std::string_view label, std::string_view name, KeyKind kind,
                             std::uint8_t operands, Place place, std::string_view shortcut,
                             std::string_view typed = {}) {
    return {.id = id,
            .label = label,
            .name = name,
            .kind = kind,
            .needs = N::operands,
            .operands = operands,
            .typedOperand = true,
            .style = S::special,
            .size = Z::word,
            .place = place,
            .shortcut = shortcut,
            .typed = typed};
}

// Shortcuts are letters as on an RPN calculator's keys (X exchanges x and y, R rolls down) and
// F1..F6 for the memory row as soft keys above the keypad; AC, which empties everything, needs
// Control. None of them types part of a number.
// The functions take a letter where one is free and means something (Q square root, L and G
// the logarithms, Y the power, P π, D the change, I the inverse), Alt for the trigonometry
// (S, C and T are taken), Alt for the inverse of a lettered function and Shift for the inverse
// of a trigonometric one; "%" and "!" type theirs.
// clang-format off
inline constexpr auto Table = std::to_array<KeyDef>({
    digitKey(K::digit0, "0", "Zero", full(6, 1)),
    digitKey(K::digit1, "1", "One", full(5, 0)),
    digitKey(K::digit2, "2", "Two", full(5, 1)),
    digitKey(K::digit3, "3", "Three", full(5, 2)),
    digitKey(K::digit4, "4", "Four", full(4, 0)),
    digitKey(K::digit5, "5", "Five", full(4, 1)),
    digitKey(K::digit6, "6", "Six", full(4, 2)),
    digitKey(K::digit7, "7", "Seven", full(3, 0)),
    digitKey(K::digit8, "8", "Eight", full(3, 1)),
    digitKey(K::digit9, "9", "Nine", full(3, 2)),
    {.id = K::point, .label = ".", .name = "Decimal point", .kind = entry,
     .place = full(6, 2), .typed = ".", .logical = {L::keypadDecimal, L::other}},
    {.id = K::exp, .label = "EXP", .name = "Exponent", .kind = entry,
     .style = S::special, .size = Z::word, .place = full(2, 2), .typed = "eE"},
    {.id = K::backspace, .label = "\u232B", .name = "Backspace", .kind = entry,
     .needs = N::typing, .style = S::action, .place = full(2, 3),
     .logical = {L::backspace, L::other}},
    {.id = K::changeSign, .label = "+/-", .name = "Change sign", .kind = sign,
     .needs = N::operands, .operands = 1, .typedOperand = true, .style = S::special,
     .size = Z::word, .place = full(2, 1), .shortcut = "N"},
    {.id = K::enter, .label = "ENTER", .name = "Enter", .kind = stack,
     .needs = N::operands, .operands = 1, .typedOperand = true, .style = S::enter,
     .size = Z::word, .place = full(2, 0), .logical = {L::enter, L::keypadEnter}},
    {.id = K::clear, .label = "CLR", .name = "Clear", .kind = clear,
     .needs = N::typingOrRegister, .style = S::action, .size = Z::word, .place = half(1, 2),
     .logical = {L::escape, L::other}},
    {.id = K::allClear, .label = "AC", .name = "All clear", .kind = clear,
     .style = S::action, .size = Z::word, .place = full(6, 0), .shortcut = "Ctrl+Delete"},
    {.id = K::drop, .label = "DROP", .name = "Drop", .kind = stack,
     .needs = N::operands, .operands = 1, .style = S::action, .size = Z::word,
     .place = half(1, 3), .logical = {L::del, L::other}},
    {.id = K::swap, .label = "SWAP", .name = "Swap", .kind = stack,
     .needs = N::operands, .operands = 2, .style = S::action, .size = Z::word,
     .place = half(1, 4), .shortcut = "X"},
    {.id = K::roll, .label = "ROLL", .name = "Roll", .kind = stack,
     .needs = N::operands, .operands = 2, .style = S::action, .size = Z::word,
     .place = half(1, 5), .shortcut = "R"},
    binaryKey(K::add, "+", "Add", full(6, 3), "+", L::keypadPlus),
    binaryKey(K::subtract, "\u2212", "Subtract", full(5, 3), "-", L::keypadMinus),
    binaryKey(K::multiply, "\u00D7", "Multiply", full(4, 3), "*", L::keypadMultiply),
    binaryKey(K::divide, "\u00F7", "Divide", full(3, 3), "/", L::keypadDivide),
    {.id = K::store, .label = "STO", .name = "Store", .kind = store,
     .needs = N::operands, .operands = 1, .style = S::action, .size = Z::word,
     .place = half(1, 1), .shortcut = "S"},
    {.id = K::undo, .label = "UNDO", .name = "Undo", .kind = undo,
     .needs = N::history, .style = S::undo, .size = Z::word, .place = half(1, 0),
     .shortcut = "Ctrl+Z"},
    memoryKey(K::m1, "M1", "Memory 1", "F1", 0),
    memoryKey(K::m2, "M2", "Memory 2", "F2", 1),
    memoryKey(K::m3, "M3", "Memory 3", "F3", 2),
    memoryKey(K::m4, "M4", "Memory 4", "F4", 3),
    memoryKey(K::m5, "M5", "Memory 5", "F5", 4),
    memoryKey(K::m6, "M6", "Memory 6", "F6", 5),
    functionKey(K::percent, "%", "Percent", ratio, 2, halfFn(0, 1), {}, "%"),
    functionKey(K::percentChange, "\u0394%", "Percent change", ratio, 2, halfFn(0, 2), "D"),
    {.id = K::lastX, .label = "LASTx", .name = "Last X", .kind = recall,
     .needs = N::lastX, .style = S::memory, .size = Z::word, .place = halfFn(0, 0),
     .shortcut = "Ctrl+L"},
    {.id = K::pi, .label = "\u03C0", .name = "Pi", .kind = constant, .style = S::special,
     .place = halfFn(1, 0), .shortcut = "P"},
    functionKey(K::factorial, "x!", "Factorial", unary, 1, halfFn(1, 1), {}, "!"),
    {.id = K::angleUnit, .label = "DRG", .name = "Angle unit", .kind = angle,
     .style = S::action, .size = Z::word, .place = halfFn(1, 2), .shortcut = "Alt+D"},
    functionKey(K::sine, "sin", "Sine", unary, 1, fullFn(2, 0), "Alt+S"),
    functionKey(K::cosine, "cos", "Cosine", unary, 1, fullFn(2, 1), "Alt+C"),
    functionKey(K::tangent, "tan", "Tangent", unary, 1, fullFn(2, 2), "Alt+T"),
    functionKey(K::arcSine, "sin\u207B\u00B9", "Inverse sine", unary, 1, fullFn(3, 0),
                "Alt+Shift+S"),
    functionKey(K::arcCosine, "cos\u207B\u00B9", "Inverse cosine", unary, 1, fullFn(3, 1),
                "Alt+Shift+C"),
    functionKey(K::arcTangent, "tan\u207B\u00B9", "Inverse tangent", unary, 1, fullFn(3, 2),
                "Alt+Shift+T"),
    functionKey(K::exponential, "e\u02E3", "E to the power X", unary, 1, fullFn(4, 0), "Alt+L"),
    functionKey(K::powerOfTen, "10\u02E3", "Ten to the power X", unary, 1, fullFn(4, 1),
                "Alt+G"),
    functionKey(K::power, "y\u02E3", "Y to the power X", binary, 2, fullFn(4, 2), "Y"),
    functionKey(K::naturalLog, "ln", "Natural logarithm", unary, 1, fullFn(5, 0), "L"),
    functionKey(K::commonLog, "log", "Common logarithm", unary, 1, fullFn(5, 1), "G"),
    functionKey(K::root, "\u02E3\u221Ay", "X-th root of Y", binary, 2, fullFn(5, 2), "Alt+Y"),
    functionKey(K::square, "x\u00B2", "Square", unary, 1, fullFn(6, 0), "W"),
    functionKey(K::squareRoot, "\u221Ax", "Square root", unary, 1, fullFn(6, 1), "Q"),
    functionKey(K::reciprocal, "1/x", "Reciprocal", unary, 1, fullFn(6, 2), "I"),
});
// clang-format on

} // namespace table_rows

// Every key, in KeyId order.
inline constexpr const auto& Table = table_rows::Table;
inline constexpr std::size_t KeyCount = Table.size();

static_assert(
    [] {
        for (std::size_t i = 0; i < KeyCount; ++i) {
            if (static_cast<std::size_t>(Table[i].id) != i || Table[i].label.empty()) {
                return false;
            }
        }
        return true;
    }(),
    "each row of the key table stands at its KeyId and has a label");

// The record of a key.
constexpr const KeyDef& keyDef(KeyId id) noexcept {
    return Table[static_cast<std::size_t>(id)];
}

namespace table_rows {

// The keys chained by the first byte of their labels, so that finding a label compares it with
// the few labels that begin alike (at most the six memory keys), not with the whole table.
struct FirstByteChains {
    static constexpr std::uint8_t None = 0xFF;
    std::array<std::uint8_t, 256> first{};
    std::array<std::uint8_t, KeyCount> next{};
};

inline constexpr FirstByteChains Chains = [] {
    static_assert(KeyCount < FirstByteChains::None);
    FirstByteChains chains;
    chains.first.fill(FirstByteChains::None);
    chains.next.fill(FirstByteChains::None);
    for (std::size_t i = KeyCount; i-- > 0;) {
        const auto byte = static_cast<unsigned char>(Table[i].label.front());
        chains.next[i] = chains.first[byte];
        chains.first[byte] = static_cast<std::uint8_t>(i);
    }
    return chains;
}();

} // namespace table_rows

// The key with this label; nothing for a text outside the vocabulary.
constexpr std::optional<KeyId> keyId(std::string_view label) noexcept {
    using table_rows::Chains;
    if (label.empty()) {
        return std::nullopt;
    }
    for (std::uint8_t i = Chains.first[static_cast<unsigned char>(label.front())]; i != Chains.None;
         i = Chains.next[i]) {
        if (Table[i].label == label) {
            return Table[i].id;
        }
    }
    return std::nullopt;
}

} // namespace keys
} // namespace orvane
