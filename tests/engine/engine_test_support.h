/*
 * Drives a CalculatorEngine by its keys, turns its numbers and its state into text that compares
 * exactly, and checks the rules its entry fields keep. A test presses keys through press or
 * typeNumber, then compares stateText or asks invariantViolation, which answers with an empty
 * string while the rules hold. The valueText overloads are the base: valuesText joins their texts,
 * and stateText joins those with the entry fields, so one string comparison covers stack, history
 * and memory. Nothing here keeps state of its own; apart from the key presses, the engine is only
 * read.
 */
#pragma once

#include "engine/calculator_engine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace orvane::test {

inline void press(CalculatorEngine& engine, const QStringList& keys) {
    for (const QString& key : keys) {
        engine.onButton(key.toStdString());
    }
}

// Types a whole number digit by digit, as the keypad would.
inline void typeNumber(CalculatorEngine& engine, unsigned long long number) {
    // The number is unsigned, so no sign key can come out of it, and 0 presses a single "0".
    for (const char digit : std::to_string(number)) {
        // The view points at the loop's own char, so it is good only for the length of this call.
        engine.onButton(std::string_view(&digit, 1));
    }
}

// Comparing patterns tells 0.0 from -0.0, which == calls equal, and lets a NaN match itself.
inline std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

inline std::uint64_t bits(Number value) {
    return bits(value.binaryValue());
}

// Toggles bit 63, the sign of a double, and leaves the other 63 bits alone, so a NaN keeps its
// payload.
inline double flippedSign(double value) {
    return std::bit_cast<double>(bits(value) ^ (std::uint64_t{1} << 63));
}

inline const double Nan = std::numeric_limits<double>::quiet_NaN();
inline const double Inf = std::numeric_limits<double>::infinity();

// Shortest round-trip text: equal texts mean equal values, with the sign of zeros and NaNs
// kept, so a QCOMPARE on texts is bit-exact and prints readably.
inline QString valueText(double value) {
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so 64 are enough.
    std::array<char, 64> out{};
    const auto result = std::to_chars(out.data(), out.data() + out.size(), value);
    return QString::fromLatin1(out.data(), result.ptr - out.data());
}

// A decimal value's exact text, marked so that it never equals a binary one's.
inline QString valueText(Number value) {
    if (value.isBinary()) {
        return valueText(value.binaryValue());
    }
    std::array<char, number::TextCapacity> out{};
    const char* const end = number::writeExact(value, out.data());
    return u'd' + QString::fromLatin1(out.data(), end - out.data());
}

// Takes a range of doubles or of Numbers, since the overload of valueText is picked by the element
// type. An empty range gives "[]".
template <typename Range> QString valuesText(const Range& values) {
    QStringList parts;
    for (const auto value : values) {
        parts << valueText(value);
    }
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

// The values of a binary stack.
inline std::vector<double> toVector(const ValueStack& stack) {
    std::vector<double> values;
    for (const Number value : stack) {
        values.push_back(value.binaryValue());
    }
    return values;
}

// Everything of the engine but the STO and CLR modes, as one comparable text.
inline QString stateText(const CalculatorEngine& e) {
    QStringList history;
    for (std::size_t i = 0; i < e.historyLength(); ++i) {
        history << valuesText(e.historyEntry(i));
    }
    // An empty register shows as a lone "-", which no number's text can be.
    QStringList memory;
    for (const auto& reg : e.memory()) {
        memory << (reg ? valueText(*reg) : QStringLiteral("-"));
    }
    // One arg() call with all nine texts replaces the markers in a single pass, so a "%" inside a
    // value is not taken for a marker.
    return QStringLiteral("buffer '%1' mantissa '%2' exponent '%3' entering %4 expMode %5 "
                          "stack %6 history {%7} memory {%8} limit %9")
        .arg(QString::fromStdString(e.buffer()), QString::fromStdString(e.mantissa()),
             QString::fromStdString(e.exponent()), QString::number(e.entering()),
             QString::number(e.expMode()), valuesText(e.stack()), history.join(u' '),
             memory.join(u' '), QString::number(e.undoLimit()));
}

// Accepts an optional minus, at least one digit, then an optional point with any number of digits
// after it: "5." and "-0.25" pass, while "", "-" and ".5" fail.
inline bool isMantissaText(const std::string& text) {
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const std::size_t digitsBegin = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    if (i == digitsBegin) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
    }
    return i == text.size();
}

// Accepts an unfinished exponent too: "" and "-" pass, as does "-123", while "1234" has a digit
// too many.
inline bool isExponentText(const std::string& text) {
    const std::string digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.size() > 3) {
        return false;
    }
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The four invariants of the engine state; returns a description of the first one broken,
// or an empty string.
inline std::string invariantViolation(const CalculatorEngine& e) {
    if (e.storeMode() && e.clearMode()) {
        return "STO and CLR are both armed";
    }
    if (!e.entering() &&
        (e.expMode() || !e.buffer().empty() || !e.mantissa().empty() || !e.exponent().empty())) {
        return "idle, but entry fields are set: buffer '" + e.buffer() + "' mantissa '" +
               e.mantissa() + "' exponent '" + e.exponent() + "'";
    }
    // During exponent entry the buffer holds mantissa and exponent joined, which this pattern
    // would reject, so that case has its own checks below.
    if (e.entering() && !e.expMode() && !isMantissaText(e.buffer())) {
        return "malformed mantissa entry '" + e.buffer() + "'";
    }
    if (e.expMode()) {
        if (!e.entering()) {
            return "exponent entry while not entering";
        }
        if (!isMantissaText(e.mantissa())) {
            return "malformed mantissa '" + e.mantissa() + "' in exponent entry";
        }
        if (!isExponentText(e.exponent())) {
            return "malformed exponent '" + e.exponent() + "'";
        }
        // An exponent not yet typed stands as 0: mantissa "1.5" gives "1.5e0", and once the minus
        // is typed, "1.5e-".
        const std::string expected =
            e.mantissa() + "e" + (e.exponent().empty() ? std::string("0") : e.exponent());
        if (e.buffer() != expected) {
            return "buffer '" + e.buffer() + "' is not '" + expected + "'";
        }
    }
    return {};
}

} // namespace orvane::test
