#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace orvane {

// The calculator's value: an IEEE 754 binary64 double, whose NaN, infinities and negative
// zero are ordinary values. The stack, the registers, the undo history and the formatter
// reach it only through this unit: what depends on its representation (reading typed text,
// the arithmetic of the keys, the texts the display shows) lives here, so that another
// number model is another implementation of these functions, not a branch in their callers.
using Number = double;

// Converts a typed number. The whole text must be a literal -?digits(.digits*)?(e-?digits+)?
// of any length; the result is the nearest value, with overflow giving an infinity and
// underflow a zero, each with the literal's sign ("-0" is negative zero). Returns nothing for
// any other text (the engine then uses 0).
std::optional<Number> parseTypedNumber(std::string_view text);

namespace number {

constexpr Number zero() noexcept {
    return 0.0;
}

constexpr Number infinity(bool negative = false) noexcept {
    return negative ? -std::numeric_limits<Number>::infinity()
                    : std::numeric_limits<Number>::infinity();
}

constexpr bool isNaN(Number x) noexcept {
    return x != x;
}

// The four operator keys: Y op X. A zero divisor, of either sign, gives NaN; every other
// divisor, NaN and the infinities included, gives the IEEE quotient.
constexpr Number add(Number y, Number x) noexcept {
    return y + x;
}
constexpr Number subtract(Number y, Number x) noexcept {
    return y - x;
}
constexpr Number multiply(Number y, Number x) noexcept {
    return y * x;
}
constexpr Number divide(Number y, Number x) noexcept {
    return x == 0.0 ? std::numeric_limits<Number>::quiet_NaN() : y / x;
}

// X with its sign flipped and nothing else: 0 becomes negative zero, a NaN stays a NaN.
constexpr Number negate(Number x) noexcept {
    return std::bit_cast<Number>(std::bit_cast<std::uint64_t>(x) ^ (std::uint64_t{1} << 63));
}

// Room enough for every text that writeAutomatic() and writeFixed() write.
inline constexpr std::size_t TextCapacity = 64;

// The automatic text of a value that is not NaN: an integral value below 10^15 in magnitude as
// an integer (negative zero as 0), every other value in the shortest text that reads back as
// the same value, laid out plainly for decimal exponents -6..20 (always with a point), else as
// d.ddde±x; the infinities are "Infinity" and "-Infinity". Writes to out; returns the end.
char* writeAutomatic(Number value, char* out) noexcept;

// The text with exactly `decimals` (0..20) decimals of a value that is not NaN, rounded from its
// exact value, an exact half away from zero; a result that rounds to zero has no sign.
// Magnitudes of 10^21 and more and the infinities get the shortest text. Writes to out;
// returns the end.
char* writeFixed(Number value, int decimals, char* out) noexcept;

// The number model's name in saved state, and the exact text of a value there: shortest
// round-trip text that reads back bit for bit through readExact(), with "nan" (its payload and
// sign are not kept), "inf", "-inf" and "-0". Writes at most TextCapacity characters; returns
// the end.
inline constexpr std::string_view ModelName = "binary";
char* writeExact(Number value, char* out) noexcept;
// Reads a whole text that writeExact() writes; nothing for any other text, "+1", " 1" and
// "1x" included.
std::optional<Number> readExact(std::string_view text) noexcept;

// The text in scientific notation (one digit before the point) or, with `engineering`, in
// engineering notation (an exponent that is a multiple of three, one to three digits before
// the point), of a finite value that is neither NaN nor zero: `decimals` (0..20) decimals
// after the point rounded from the exact value, an exact half away from zero, or with a
// negative count the shortest digits that read back as the value; then "e", the exponent's
// sign and its digits (1.2346e+4, -5e-7, 12.346e+3). Writes to out; returns the end.
char* writeScientific(Number value, int decimals, bool engineering, char* out) noexcept;

} // namespace number
} // namespace orvane
