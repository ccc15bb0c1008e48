#pragma once

#include "engine/key_table.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The key labels that the keypad, the keyboard mapping and the engine exchange, named after
// their rows of the key table. They are UTF-8; the operators are the Unicode signs, never
// ASCII "-", "*" or "/".
namespace orvane::keys {

// The label of a key.
constexpr std::string_view label(KeyId id) noexcept {
    return keyDef(id).label;
}

inline constexpr std::string_view Digit0 = label(KeyId::digit0);
inline constexpr std::string_view Digit1 = label(KeyId::digit1);
inline constexpr std::string_view Digit2 = label(KeyId::digit2);
inline constexpr std::string_view Digit3 = label(KeyId::digit3);
inline constexpr std::string_view Digit4 = label(KeyId::digit4);
inline constexpr std::string_view Digit5 = label(KeyId::digit5);
inline constexpr std::string_view Digit6 = label(KeyId::digit6);
inline constexpr std::string_view Digit7 = label(KeyId::digit7);
inline constexpr std::string_view Digit8 = label(KeyId::digit8);
inline constexpr std::string_view Digit9 = label(KeyId::digit9);
inline constexpr std::string_view Point = label(KeyId::point);
inline constexpr std::string_view Exp = label(KeyId::exp);
inline constexpr std::string_view Backspace = label(KeyId::backspace);
inline constexpr std::string_view ChangeSign = label(KeyId::changeSign);
inline constexpr std::string_view Enter = label(KeyId::enter);
inline constexpr std::string_view Clear = label(KeyId::clear);
inline constexpr std::string_view AllClear = label(KeyId::allClear);
inline constexpr std::string_view Drop = label(KeyId::drop);
inline constexpr std::string_view Swap = label(KeyId::swap);
inline constexpr std::string_view Roll = label(KeyId::roll);
inline constexpr std::string_view Add = label(KeyId::add);
inline constexpr std::string_view Subtract = label(KeyId::subtract);
inline constexpr std::string_view Multiply = label(KeyId::multiply);
inline constexpr std::string_view Divide = label(KeyId::divide);
inline constexpr std::string_view Store = label(KeyId::store);
inline constexpr std::string_view Undo = label(KeyId::undo);
inline constexpr std::string_view M1 = label(KeyId::m1);
inline constexpr std::string_view M2 = label(KeyId::m2);
inline constexpr std::string_view M3 = label(KeyId::m3);
inline constexpr std::string_view M4 = label(KeyId::m4);
inline constexpr std::string_view M5 = label(KeyId::m5);
inline constexpr std::string_view M6 = label(KeyId::m6);
inline constexpr std::string_view Percent = label(KeyId::percent);
inline constexpr std::string_view PercentChange = label(KeyId::percentChange);
inline constexpr std::string_view LastX = label(KeyId::lastX);
inline constexpr std::string_view Pi = label(KeyId::pi);
inline constexpr std::string_view Factorial = label(KeyId::factorial);
inline constexpr std::string_view AngleUnitKey = label(KeyId::angleUnit);
inline constexpr std::string_view Sine = label(KeyId::sine);
inline constexpr std::string_view Cosine = label(KeyId::cosine);
inline constexpr std::string_view Tangent = label(KeyId::tangent);
inline constexpr std::string_view ArcSine = label(KeyId::arcSine);
inline constexpr std::string_view ArcCosine = label(KeyId::arcCosine);
inline constexpr std::string_view ArcTangent = label(KeyId::arcTangent);
inline constexpr std::string_view Exponential = label(KeyId::exponential);
inline constexpr std::string_view PowerOfTen = label(KeyId::powerOfTen);
inline constexpr std::string_view Power = label(KeyId::power);
inline constexpr std::string_view NaturalLog = label(KeyId::naturalLog);
inline constexpr std::string_view CommonLog = label(KeyId::commonLog);
inline constexpr std::string_view Root = label(KeyId::root);
inline constexpr std::string_view Square = label(KeyId::square);
inline constexpr std::string_view SquareRoot = label(KeyId::squareRoot);
inline constexpr std::string_view Reciprocal = label(KeyId::reciprocal);

// The labels of the keys of one kind, in table order.
template <KeyKind Kind> constexpr auto labelsOfKind() noexcept {
    constexpr std::size_t count = [] {
        std::size_t n = 0;
        for (const KeyDef& key : Table) {
            n += key.kind == Kind ? 1 : 0;
        }
        return n;
    }();
    std::array<std::string_view, count> labels{};
    std::size_t i = 0;
    for (const KeyDef& key : Table) {
        if (key.kind == Kind) {
            labels[i++] = key.label;
        }
    }
    return labels;
}

// "0" to "9".
inline constexpr auto Digits = labelsOfKind<KeyKind::digit>();
static_assert(Digits.size() == 10);

// The memory registers in their fixed order.
inline constexpr auto MemoryKeys = labelsOfKind<KeyKind::memory>();

// Every label of the vocabulary, in table order.
inline constexpr std::array<std::string_view, KeyCount> All = [] {
    std::array<std::string_view, KeyCount> labels{};
    for (std::size_t i = 0; i < KeyCount; ++i) {
        labels[i] = Table[i].label;
    }
    return labels;
}();

// True for the characters "0" to "9" (also inside typed or formatted text).
constexpr bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// True for the keys that take Y and X and leave one result ("+", "−", "×", "÷", "yˣ", "ˣ√y").
constexpr bool isOperator(std::string_view label) noexcept {
    const auto id = keyId(label);
    return id && keyDef(*id).kind == KeyKind::binary;
}

// The register index of a memory key, 0 for M1; nothing for any other key.
constexpr std::optional<std::size_t> memoryIndex(KeyId id) noexcept {
    if (keyDef(id).kind != KeyKind::memory) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(id) - static_cast<std::size_t>(KeyId::m1);
}

// The register index 0..5 of "M1".."M6"; nothing for any other label.
constexpr std::optional<std::size_t> memoryIndex(std::string_view label) noexcept {
    const auto id = keyId(label);
    return id ? memoryIndex(*id) : std::nullopt;
}

static_assert(MemoryKeys.size() == 6 && memoryIndex(KeyId::m6) == 5,
              "the memory keys stand together, M1 first");

} // namespace orvane::keys
