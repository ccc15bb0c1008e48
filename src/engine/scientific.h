#pragma once

// The scientific functions of doubles. Each returns the double nearest the exact value of the
// function at its exact argument(s), ties to even, down into the subnormals and up to the
// overflow threshold, above which it is ±infinity. Outside a function's domain and at a pole
// the result is NaN; otherwise NaN, the infinities and signed zeros go through as IEEE 754 and
// C's math functions define them. Safe to call from any thread.
namespace orvane {

// The unit in which the trigonometric functions take and give angles.
enum class AngleUnit { degrees, radians, gradians };

// The double nearest π.
inline constexpr double pi = 0x1.921fb54442d18p+1;

// √x: NaN below −0, and √−0 is −0.
double squareRoot(double x);
// x × x.
double square(double x);
// 1 ÷ x: NaN at ±0.
double reciprocal(double x);
// e to the x.
double exponential(double x);
// ln x: NaN at ±0 and below.
double naturalLog(double x);
// 10 to the x.
double powerOfTen(double x);
// log₁₀ x: NaN at ±0 and below.
double commonLog(double x);

// The angle is taken exactly in every unit: sine(30, degrees) is 0.5, while sine(pi, radians)
// is the sine of the double nearest π, not 0. tangent is NaN at the odd multiples of 90° and
// of 100 gradians.
double sine(double angle, AngleUnit unit);
double cosine(double angle, AngleUnit unit);
double tangent(double angle, AngleUnit unit);
// The inverses give their angle in the unit; arcSine and arcCosine are NaN beyond ±1.
double arcSine(double x, AngleUnit unit);
double arcCosine(double x, AngleUnit unit);
double arcTangent(double x, AngleUnit unit);

// Γ(x + 1): x! for a whole x, the gamma function between; NaN at the negative integers.
double factorial(double x);

// y to the x, with C's pow for the special values, except that 0 to a negative x is NaN.
double power(double y, double x);
// The x-th root of y, y^(1/x) with 1/x exact. An odd integer x takes a negative y (the root
// of −8 by 3 is −2) and keeps the sign of a zero or infinite y; other special values go as
// pow(y, 1/x). NaN for x = ±0, for a negative y with an x that is not an odd integer, and for
// y = ±0 with a negative x.
double root(double y, double x);
// y × x ÷ 100, rounded once.
double percent(double y, double x);
// 100 × (x − y) ÷ y, rounded once: the change from y to x in percent; NaN for y = ±0.
double percentChange(double y, double x);

} // namespace orvane
