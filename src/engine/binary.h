#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

// The binary number model: an IEEE 754 binary64 double, whose NaN, infinities and negative
// zero are ordinary values. What depends on the representation (reading typed text, the
// arithmetic of the keys, the texts the display shows) lives here; Number dispatches to it.
namespace orvane::binary {

// Converts a typed number. The whole text must be a literal -?digits(.digits*)?(e-?digits+)?
// of any length; the result is the nearest value, with overflow giving an infinity and
// underflow a zero, each with the literal's sign ("-0" is negative zero). Returns nothing for
// any other text (the engine then uses 0).
std::optional<double> parseTyped(std::string_view text);

constexpr double zero() noexcept {
    return 0.0;
}

constexpr double infinity(bool negative = false) noexcept {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
}

constexpr bool isNaN(double x) noexcept {
    return x != x;
}

// The four operator keys: Y op X. A zero divisor, of either sign, gives NaN; every other
// divisor, NaN and the infinities included, gives the IEEE quotient.
constexpr double add(double y, double x) noexcept {
    return y + x;
}
constexpr double subtract(double y, double x) noexcept {
    return y - x;
}
constexpr double multiply(double y, double x) noexcept {
    return y * x;
}
constexpr double divide(double y, double x) noexcept {
    return x == 0.0 ? std::numeric_limits<double>::quiet_NaN() : y / x;
}

// X with its sign flipped and nothing else: 0 becomes negative zero, a NaN stays a NaN.
constexpr double negate(double x) noexcept {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) ^ (std::uint64_t{1} << 63));
}

// Room enough for every text that writeAutomatic() and writeFixed() write.
inline constexpr std::size_t TextCapacity = 64;

// The automatic text of a value that is not NaN: an integral value below 10^15 in magnitude as
// an integer (negative zero as 0), every other value in the shortest text that reads back as
// the same value, laid out plainly for decimal exponents -6..20 (always with a point), else as
// d.ddde±x; the infinities are "Infinity" and "-Infinity". Writes to out; returns the end.
char* writeAutomatic(double value, char* out) noexcept;

// The text with exactly `decimals` (0..20) decimals of a value that is not NaN, rounded from its
// exact value, an exact half away from zero; a result that rounds to zero has no sign.
// Magnitudes of 10^21 and more and the infinities get the shortest text. Writes to out;
// returns the end.
char* writeFixed(double value, int decimals, char* out) noexcept;

// The exact text of a value in saved state: shortest round-trip text that reads back bit for
// bit through readExact(), with "nan" (its payload and sign are not kept), "inf", "-inf" and
// "-0". Writes at most TextCapacity characters; returns the end.
char* writeExact(double value, char* out) noexcept;
// Reads a whole text that writeExact() writes; nothing for any other text, "+1", " 1" and
// "1x" included.
std::optional<double> readExact(std::string_view text) noexcept;

// The text in scientific notation (one digit before the point) or, with `engineering`, in
// engineering notation (an exponent that is a multiple of three, one to three digits before
// the point), of a finite value that is neither NaN nor zero: `decimals` (0..20) decimals
// after the point rounded from the exact value, an exact half away from zero, or with a
// negative count the shortest digits that read back as the value; then "e", the exponent's
// sign and its digits (1.2346e+4, -5e-7, 12.346e+3). Writes to out; returns the end.
char* writeScientific(double value, int decimals, bool engineering, char* out) noexcept;

} // namespace orvane::binary
