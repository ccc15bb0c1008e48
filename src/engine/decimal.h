#pragma once

#include "engine/scientific.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The 34-digit decimal number model: IEEE 754-2008 decimal128 (34 significant digits,
// exponents -6143..6144, rounding half to even), with NaN, the infinities and negative zero as
// ordinary values, as the binary model has them. Arithmetic and conversions are correctly
// rounded. Safe to call from any thread.
namespace orvane::decimal {

// A decimal128 in its binary-integer encoding; 16 bytes, trivially copyable.
struct Decimal {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    // Same encoding: 1.0 and 1.00 differ, as do the two zeros.
    bool operator==(const Decimal&) const = default;
};

// Converts a typed number: the whole text a literal -?digits(.digits*)?(e-?digits+)? of any
// length, rounded to 34 digits; overflow gives an infinity and underflow a zero, each with the
// literal's sign. Nothing for any other text.
std::optional<Decimal> parseTyped(std::string_view text);

Decimal zero() noexcept;
Decimal infinity(bool negative = false) noexcept;
Decimal nan() noexcept;
bool isNaN(Decimal x) noexcept;
bool isInfinite(Decimal x) noexcept;
bool isZero(Decimal x) noexcept;
bool isNegative(Decimal x) noexcept; // the sign bit, so true for -0
// Equal values: NaN equals nothing, -0 equals 0, 1.0 equals 1.00.
bool equal(Decimal a, Decimal b) noexcept;

// The shortest text of the double read as a decimal, so 0.1 stays 0.1.
Decimal fromDouble(double value);
// The double nearest the value.
double toDouble(Decimal value) noexcept;

// The four operators, Y op X; a zero divisor of either sign gives NaN.
Decimal add(Decimal y, Decimal x) noexcept;
Decimal subtract(Decimal y, Decimal x) noexcept;
Decimal multiply(Decimal y, Decimal x) noexcept;
Decimal divide(Decimal y, Decimal x) noexcept;
// X with its sign flipped and nothing else.
Decimal negate(Decimal x) noexcept;

// Room enough for every text the writers below write.
inline constexpr std::size_t TextCapacity = 64;

// The writers write "NaN" for NaN, which the display shows as "Error" before asking them.
// The automatic text: an integral value below 10^34 in magnitude in
// full, without a point (negative zero as 0); every other value rounded to 16 significant
// digits (half away from zero), trailing zeros dropped, laid out plainly for decimal exponents
// -6..20 (always with a point), else as d.ddde±x; the infinities are "Infinity" and
// "-Infinity". Writes to out; returns the end.
char* writeAutomatic(Decimal value, char* out) noexcept;

// All the value's significant digits (up to 34), laid out as writeAutomatic() lays them out,
// for a tooltip or a screen reader. Writes to out; returns the end.
char* writeFull(Decimal value, char* out) noexcept;
// writeFull() where writeAutomatic() rounds some digits away; else writes nothing (returns out).
char* writeFullWhereRounded(Decimal value, char* out) noexcept;

// The text with exactly `decimals` (0..20) decimals of the value, rounded from
// its exact value, an exact half away from zero; a result that rounds to zero has no sign.
// Magnitudes of 10^21 and more and the infinities get the automatic text. Writes to out;
// returns the end.
char* writeFixed(Decimal value, int decimals, char* out) noexcept;

// The text in scientific notation or, with `engineering`, in engineering notation, of a finite
// nonzero value: `decimals` (0..20) decimals rounded from the exact value, an exact half away
// from zero, or with a negative count the digits the automatic text shows (sixteen at most,
// trailing zeros dropped); then "e", the exponent's sign and its digits (1.2346e+4, 12.346e+3).
// Writes to out; returns the end.
char* writeScientific(Decimal value, int decimals, bool engineering, char* out) noexcept;

// The scientific functions, as the binary model's (same domains, poles and special values) at
// 34 digits: √x, x², 1/x correctly rounded; the others within a few units of the 34th digit.
// In degrees and gradians the angle is reduced exactly, and the angles whose sine, cosine or
// tangent is a whole number or a half give it exactly (sin 30° = 0.5, tan 50 gradians = 1), as
// do the inverses (sin⁻¹ 0.5 = 30°).
Decimal squareRoot(Decimal x) noexcept;
Decimal square(Decimal x) noexcept;
Decimal reciprocal(Decimal x) noexcept;
Decimal exponential(Decimal x) noexcept;
Decimal naturalLog(Decimal x) noexcept;
Decimal powerOfTen(Decimal x) noexcept;
Decimal commonLog(Decimal x) noexcept;
Decimal sine(Decimal angle, AngleUnit unit) noexcept;
Decimal cosine(Decimal angle, AngleUnit unit) noexcept;
Decimal tangent(Decimal angle, AngleUnit unit) noexcept;
Decimal arcSine(Decimal x, AngleUnit unit) noexcept;
Decimal arcCosine(Decimal x, AngleUnit unit) noexcept;
Decimal arcTangent(Decimal x, AngleUnit unit) noexcept;
// Γ(x + 1), through MPFR: NaN at the negative integers.
Decimal factorial(Decimal x);
Decimal power(Decimal y, Decimal x) noexcept;
Decimal root(Decimal y, Decimal x) noexcept;
Decimal percent(Decimal y, Decimal x) noexcept;
Decimal percentChange(Decimal y, Decimal x) noexcept;
// The value nearest π.
Decimal pi() noexcept;

} // namespace orvane::decimal
