#include "engine/decimal.h"

#include "engine/decimal_bid.h"

#include <mpfr.h>

#include <cstdlib>
#include <string>

// Intel's library gives every function at 34 digits within about three units of the last
// (measured by bench/decimal_libraries); its gamma function is far worse, so x! goes through
// MPFR. The angle units are handled here, exactly, before the library sees radians.

namespace orvane::decimal {
namespace {

using detail::Nearest;
using detail::raw;
using detail::wrap;

Decimal literal(const char* text) noexcept {
    std::string copy = text;
    return *parseTyped(copy);
}

Decimal of(int n) noexcept {
    return wrap(bid128_from_int32(n));
}

bool less(Decimal a, Decimal b) noexcept {
    _IDEC_flags flags = 0;
    return bid128_quiet_less(raw(a), raw(b), &flags) != 0;
}

Decimal absolute(Decimal x) noexcept {
    return wrap(bid128_abs(raw(x)));
}

using Unary = BID_UINT128 (*)(BID_UINT128, _IDEC_round, _IDEC_flags*);

Decimal apply(Unary f, Decimal x) noexcept {
    _IDEC_flags flags = 0;
    return wrap(f(raw(x), Nearest, &flags));
}

bool isInteger(Decimal x) noexcept {
    _IDEC_flags flags = 0;
    return !isNaN(x) && !isInfinite(x) &&
           equal(wrap(bid128_round_integral_zero(raw(x), &flags)), x);
}

bool isOddInteger(Decimal x) noexcept {
    if (!isInteger(x)) {
        return false;
    }
    _IDEC_flags flags = 0;
    const Decimal half = divide(x, of(2));
    return !equal(wrap(bid128_round_integral_zero(raw(half), &flags)), half);
}

// A quarter turn in the unit, and the unit's angle to radians and back, at 34 digits.
struct Turn {
    Decimal quarter;
    Decimal toRadians;
    Decimal fromRadians;
    bool degrees;
};

// Parsed once, on first use; the initialisation of a local static is thread-safe.
const Turn& turn(AngleUnit unit) noexcept {
    static const Turn degrees{of(90), literal("0.01745329251994329576923690768488613"),
                              literal("57.29577951308232087679815481410517"), true};
    static const Turn gradians{of(100), literal("0.01570796326794896619231321691639751"),
                               literal("63.66197723675813430755350534900574"), false};
    return unit == AngleUnit::degrees ? degrees : gradians;
}

Decimal oneHalf() noexcept {
    static const Decimal value = literal("0.5");
    return value;
}

// The remainder of a non-negative angle by `period`, exact.
Decimal reduce(Decimal angle, Decimal period) noexcept {
    _IDEC_flags flags = 0;
    return wrap(bid128_fmod(raw(angle), raw(period), &flags));
}

// sin of an angle in [0, a quarter turn] of the unit.
Decimal sineOfFirstQuadrant(Decimal a, const Turn& t) noexcept {
    if (isZero(a)) {
        return zero();
    }
    if (equal(a, t.quarter)) {
        return of(1);
    }
    if (t.degrees && equal(a, of(30))) {
        return oneHalf();
    }
    // Past half a quadrant the cosine of the rest is the better-conditioned one.
    if (less(divide(t.quarter, of(2)), a)) {
        return apply(bid128_cos, multiply(subtract(t.quarter, a), t.toRadians));
    }
    return apply(bid128_sin, multiply(a, t.toRadians));
}

// sin of an angle in [0, half a turn].
Decimal sineOfUpperHalf(Decimal a, const Turn& t) noexcept {
    const Decimal half = add(t.quarter, t.quarter);
    return sineOfFirstQuadrant(less(t.quarter, a) ? subtract(half, a) : a, t);
}

Decimal unitSine(Decimal angle, const Turn& t) noexcept {
    const Decimal half = add(t.quarter, t.quarter);
    Decimal a = reduce(absolute(angle), add(half, half));
    bool negative = isNegative(angle);
    if (!less(a, half)) {
        a = subtract(a, half);
        negative = !negative;
    }
    const Decimal s = sineOfUpperHalf(a, t);
    // At a multiple of half a turn the zero takes the angle's sign, as the binary model's does.
    if (isZero(s)) {
        return isNegative(angle) ? negate(s) : s;
    }
    return negative ? negate(s) : s;
}

Decimal unitCosine(Decimal angle, const Turn& t) noexcept {
    const Decimal half = add(t.quarter, t.quarter);
    const Decimal full = add(half, half);
    Decimal a = reduce(absolute(angle), full);
    if (less(half, a)) {
        a = subtract(full, a);
    }
    // cos a = sin(quarter − a) for a in [0, half]; past the quarter the sign flips.
    if (less(t.quarter, a)) {
        return negate(sineOfFirstQuadrant(subtract(a, t.quarter), t));
    }
    return sineOfFirstQuadrant(subtract(t.quarter, a), t);
}

Decimal unitTangent(Decimal angle, const Turn& t) noexcept {
    const Decimal half = add(t.quarter, t.quarter);
    Decimal a = reduce(absolute(angle), half);
    if (equal(a, t.quarter)) {
        return nan();
    }
    bool negative = isNegative(angle);
    if (less(t.quarter, a)) {
        a = subtract(half, a);
        negative = !negative;
    }
    Decimal r;
    const Decimal eighth = divide(t.quarter, of(2));
    if (isZero(a)) {
        // The angle's sign at an even multiple of half a turn, the other one at an odd multiple,
        // as the binary model has them.
        r = zero();
        negative = negative != !isZero(reduce(absolute(angle), add(half, half)));
    } else if (equal(a, eighth)) {
        r = of(1);
    } else if (less(eighth, a)) {
        r = divide(of(1), apply(bid128_tan, multiply(subtract(t.quarter, a), t.toRadians)));
    } else {
        r = apply(bid128_tan, multiply(a, t.toRadians));
    }
    return negative ? negate(r) : r;
}

Decimal signed_(Decimal magnitude, bool negative) noexcept {
    return negative ? negate(magnitude) : magnitude;
}

// Up to here MPFR's product of whole numbers is cheaper than its gamma function.
constexpr double ProductLimit = 200;

Decimal factorialThroughMpfr(Decimal x) {
    constexpr mpfr_prec_t Bits = 128;
    // One variable a thread, kept: its set-up would cost as much as a product of small numbers.
    struct Scratch {
        mpfr_t v;
        Scratch() { mpfr_init2(v, Bits); }
        ~Scratch() { mpfr_clear(v); }
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;
    };
    thread_local Scratch scratch;
    mpfr_t& v = scratch.v;
    const double whole = toDouble(x);
    if (isInteger(x) && whole <= ProductLimit) {
        mpfr_fac_ui(v, static_cast<unsigned long>(whole), MPFR_RNDN);
    } else {
        char text[TextCapacity];
        std::string argument(text, writeFull(x, text));
        mpfr_set_str(v, argument.c_str(), 10, MPFR_RNDN);
        mpfr_add_ui(v, v, 1, MPFR_RNDN);
        mpfr_gamma(v, v, MPFR_RNDN);
    }
    if (mpfr_inf_p(v) != 0) {
        return infinity(mpfr_signbit(v) != 0);
    }
    if (mpfr_nan_p(v) != 0) {
        return nan();
    }
    mpfr_exp_t exponent = 0;
    char digits[64];
    mpfr_get_str(digits, &exponent, 10, 34, v, MPFR_RNDN);
    std::string typed = digits;
    const bool negative = typed.front() == '-';
    typed.erase(0, negative ? 1 : 0);
    typed = (negative ? "-0." : "0.") + typed + "e" + std::to_string(exponent);
    return *parseTyped(typed);
}

} // namespace

Decimal pi() noexcept {
    static const Decimal value = literal("3.141592653589793238462643383279503");
    return value;
}

Decimal squareRoot(Decimal x) noexcept {
    return apply(bid128_sqrt, x);
}

Decimal square(Decimal x) noexcept {
    return multiply(x, x);
}

Decimal reciprocal(Decimal x) noexcept {
    return divide(of(1), x);
}

Decimal exponential(Decimal x) noexcept {
    return apply(bid128_exp, x);
}

Decimal naturalLog(Decimal x) noexcept {
    return isZero(x) || (isNegative(x) && !isNaN(x)) ? nan() : apply(bid128_log, x);
}

Decimal powerOfTen(Decimal x) noexcept {
    return apply(bid128_exp10, x);
}

Decimal commonLog(Decimal x) noexcept {
    return isZero(x) || (isNegative(x) && !isNaN(x)) ? nan() : apply(bid128_log10, x);
}

Decimal sine(Decimal angle, AngleUnit unit) noexcept {
    if (unit == AngleUnit::radians || isNaN(angle) || isInfinite(angle)) {
        return apply(bid128_sin, angle);
    }
    return unitSine(angle, turn(unit));
}

Decimal cosine(Decimal angle, AngleUnit unit) noexcept {
    if (unit == AngleUnit::radians || isNaN(angle) || isInfinite(angle)) {
        return apply(bid128_cos, angle);
    }
    return unitCosine(angle, turn(unit));
}

Decimal tangent(Decimal angle, AngleUnit unit) noexcept {
    if (unit == AngleUnit::radians || isNaN(angle) || isInfinite(angle)) {
        return apply(bid128_tan, angle);
    }
    return unitTangent(angle, turn(unit));
}

Decimal arcSine(Decimal x, AngleUnit unit) noexcept {
    if (less(of(1), absolute(x))) {
        return nan();
    }
    if (unit == AngleUnit::radians || isNaN(x)) {
        return apply(bid128_asin, x);
    }
    const Turn& t = turn(unit);
    const Decimal a = absolute(x);
    if (isZero(x)) {
        return x;
    }
    if (equal(a, of(1))) {
        return signed_(t.quarter, isNegative(x));
    }
    if (t.degrees && equal(a, oneHalf())) {
        return signed_(of(30), isNegative(x));
    }
    return multiply(apply(bid128_asin, x), t.fromRadians);
}

Decimal arcCosine(Decimal x, AngleUnit unit) noexcept {
    if (less(of(1), absolute(x))) {
        return nan();
    }
    if (unit == AngleUnit::radians || isNaN(x)) {
        return apply(bid128_acos, x);
    }
    const Turn& t = turn(unit);
    const Decimal half = add(t.quarter, t.quarter);
    if (isZero(x)) {
        return t.quarter;
    }
    if (equal(x, of(1))) {
        return zero();
    }
    if (equal(x, of(-1))) {
        return half;
    }
    if (t.degrees && equal(absolute(x), oneHalf())) {
        return isNegative(x) ? of(120) : of(60);
    }
    return multiply(apply(bid128_acos, x), t.fromRadians);
}

Decimal arcTangent(Decimal x, AngleUnit unit) noexcept {
    if (unit == AngleUnit::radians || isNaN(x)) {
        return apply(bid128_atan, x);
    }
    const Turn& t = turn(unit);
    const Decimal a = absolute(x);
    if (isZero(x)) {
        return x;
    }
    if (isInfinite(x)) {
        return signed_(t.quarter, isNegative(x));
    }
    if (equal(a, of(1))) {
        return signed_(divide(t.quarter, of(2)), isNegative(x));
    }
    return multiply(apply(bid128_atan, x), t.fromRadians);
}

Decimal factorial(Decimal x) {
    if (isNaN(x) || (isInfinite(x) && !isNegative(x))) {
        return x;
    }
    // -0 is 0, whose factorial is 1, as in the binary model.
    if (isNegative(x) && !isZero(x) && (isInteger(x) || isInfinite(x))) {
        return nan();
    }
    return factorialThroughMpfr(x);
}

Decimal power(Decimal y, Decimal x) noexcept {
    // y to the -0 is 1 like y to the 0, as in the binary model.
    if (isZero(y) && isNegative(x) && !isZero(x) && !isNaN(x)) {
        return nan();
    }
    // The library's power is a unit off at some exact square roots (100 to the 0.5); the
    // square root is correctly rounded. -0 and -infinity keep the power's +0 and +infinity.
    if (equal(x, oneHalf()) && !isNegative(y) && !isNaN(y)) {
        return squareRoot(y);
    }
    _IDEC_flags flags = 0;
    return wrap(bid128_pow(raw(y), raw(x), Nearest, &flags));
}

Decimal root(Decimal y, Decimal x) noexcept {
    // The special values go as in the binary model: as y to the 1/x, but for the odd integer
    // x that keeps a zero's or an infinity's sign.
    if (isZero(x)) {
        return nan();
    }
    if (isNaN(x) || isNaN(y)) {
        return power(y, reciprocal(x));
    }
    const bool odd = isOddInteger(x);
    if (isNegative(y) && !isZero(y) && !odd) {
        return nan();
    }
    if (isInfinite(x)) {
        return of(1);
    }
    if (isZero(y) || isInfinite(y)) {
        if (isZero(y) && isNegative(x)) {
            return nan();
        }
        const Decimal magnitude = !isZero(y) && !isNegative(x) ? infinity() : zero();
        return odd && isNegative(y) ? negate(magnitude) : magnitude;
    }
    _IDEC_flags flags = 0;
    const Decimal magnitude = absolute(y);
    Decimal r = wrap(bid128_pow(raw(magnitude), raw(reciprocal(x)), Nearest, &flags));
    // 1/x is rounded, so an exact root comes out a unit or two off: when the root rounded to
    // sixteen digits gives y back exactly, it is the root.
    if (isInteger(x) && !isInfinite(r) && !isZero(r)) {
        char text[TextCapacity];
        std::string shortened(text, writeAutomatic(r, text));
        if (const auto plus = shortened.find('+'); plus != std::string::npos) {
            shortened.erase(plus, 1);
        }
        if (const auto candidate = parseTyped(shortened);
            candidate && equal(power(*candidate, x), magnitude)) {
            r = *candidate;
        }
    }
    return isNegative(y) ? negate(r) : r;
}

Decimal percent(Decimal y, Decimal x) noexcept {
    // The product is rounded once; dividing by 100 only moves the exponent.
    return divide(multiply(y, x), of(100));
}

Decimal percentChange(Decimal y, Decimal x) noexcept {
    return divide(multiply(subtract(x, y), of(100)), y);
}

} // namespace orvane::decimal
