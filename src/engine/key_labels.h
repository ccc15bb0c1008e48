#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The key labels that the keypad, the keyboard mapping and the engine exchange.
// They are UTF-8; the operators are the Unicode signs, never ASCII "-", "*" or "/".
namespace orvane::keys {

inline constexpr std::string_view Digit0 = "0";
inline constexpr std::string_view Digit1 = "1";
inline constexpr std::string_view Digit2 = "2";
inline constexpr std::string_view Digit3 = "3";
inline constexpr std::string_view Digit4 = "4";
inline constexpr std::string_view Digit5 = "5";
inline constexpr std::string_view Digit6 = "6";
inline constexpr std::string_view Digit7 = "7";
inline constexpr std::string_view Digit8 = "8";
inline constexpr std::string_view Digit9 = "9";
inline constexpr std::string_view Point = ".";
inline constexpr std::string_view Exp = "EXP";
inline constexpr std::string_view Backspace = "\u232B"; // ⌫
inline constexpr std::string_view ChangeSign = "+/-";
inline constexpr std::string_view Enter = "ENTER";
inline constexpr std::string_view Clear = "CLR";
inline constexpr std::string_view AllClear = "AC";
inline constexpr std::string_view Drop = "DROP";
inline constexpr std::string_view Swap = "SWAP";
inline constexpr std::string_view Roll = "ROLL";
inline constexpr std::string_view Add = "+";
inline constexpr std::string_view Subtract = "\u2212"; // −
inline constexpr std::string_view Multiply = "\u00D7"; // ×
inline constexpr std::string_view Divide = "\u00F7";   // ÷
inline constexpr std::string_view Store = "STO";
inline constexpr std::string_view Undo = "UNDO";
inline constexpr std::string_view M1 = "M1";
inline constexpr std::string_view M2 = "M2";
inline constexpr std::string_view M3 = "M3";
inline constexpr std::string_view M4 = "M4";
inline constexpr std::string_view M5 = "M5";
inline constexpr std::string_view M6 = "M6";

inline constexpr std::array<std::string_view, 10> Digits = {Digit0, Digit1, Digit2, Digit3, Digit4,
                                                            Digit5, Digit6, Digit7, Digit8, Digit9};

// The memory registers in their fixed order.
inline constexpr std::array<std::string_view, 6> MemoryKeys = {M1, M2, M3, M4, M5, M6};

// Every label of the vocabulary, for tests and fuzzing.
inline constexpr std::array<std::string_view, 32> All = {
    Digit0,   Digit1, Digit2, Digit3, Digit4,    Digit5,     Digit6,   Digit7,
    Digit8,   Digit9, Point,  Exp,    Backspace, ChangeSign, Enter,    Clear,
    AllClear, Drop,   Swap,   Roll,   Add,       Subtract,   Multiply, Divide,
    Store,    Undo,   M1,     M2,     M3,        M4,         M5,       M6};

// True for the characters "0" to "9" (also inside typed or formatted text).
constexpr bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// True for "+", "−", "×" and "÷".
constexpr bool isOperator(std::string_view label) noexcept {
    return label == Add || label == Subtract || label == Multiply || label == Divide;
}

// The register index 0..5 of "M1".."M6"; nothing for any other label.
constexpr std::optional<std::size_t> memoryIndex(std::string_view label) noexcept {
    for (std::size_t i = 0; i < MemoryKeys.size(); ++i) {
        if (label == MemoryKeys[i]) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace orvane::keys
