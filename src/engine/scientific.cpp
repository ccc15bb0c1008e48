#include "engine/scientific.h"

#include "engine/gamma_series.h"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

// GNU MPFR rounds every function correctly at any precision. Each function computes its value
// at the double's 53 bits in MPFR's wide exponent range, then brings it into the double's range
// with the direction of that rounding in hand, so that overflow and the subnormals round as the
// exact value would, never twice.

namespace orvane {

namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr mpfr_prec_t DoubleBits = std::numeric_limits<double>::digits;
// The double's exponent range in MPFR's terms (significands in [1/2, 1)): the largest finite
// double is just below 2^1024, the smallest subnormal is 2^-1074.
constexpr mpfr_exp_t DoubleEmin = -1073;
constexpr mpfr_exp_t DoubleEmax = 1024;
// Enough bits for the exact sum or difference of any two doubles, times 100.
constexpr mpfr_prec_t WideBits = 2 * 1024 + 2 * 53 + 16;
constexpr mpfr_prec_t MaxSearchBits = 1 << 16;

// Reused by every call on the thread: setting up MPFR numbers per call would cost more than
// many of the functions themselves.
struct Scratch {
    mpfr_t y; // an argument, exact
    mpfr_t x; // the other argument, exact
    mpfr_t r; // the result at 53 bits
    mpfr_t w; // exact intermediate values, up to WideBits
    mpfr_t z; // approximations at a growing precision
    mpfr_t e; // an exponent in those
    Scratch() {
        for (mpfr_ptr v : {y, x, r}) {
            mpfr_init2(v, DoubleBits);
        }
        for (mpfr_ptr v : {w, z, e}) {
            mpfr_init2(v, WideBits);
        }
    }
    ~Scratch() {
        for (mpfr_ptr v : {y, x, r, w, z, e}) {
            mpfr_clear(v);
        }
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// value holds the exact result rounded to nearest at 53 bits in the wide exponent range, and
// ternary says which way it was rounded: returns the double nearest the exact result.
double toDouble(mpfr_ptr value, int ternary) {
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    mpfr_set_emin(DoubleEmin);
    mpfr_set_emax(DoubleEmax);
    ternary = mpfr_check_range(value, ternary, MPFR_RNDN);
    mpfr_subnormalize(value, ternary, MPFR_RNDN);
    const double result = mpfr_get_d(value, MPFR_RNDN);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return result;
}

using Unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using InUnit = int (*)(mpfr_ptr, mpfr_srcptr, unsigned long, mpfr_rnd_t);

double unary(Unary f, double x) {
    Scratch& s = scratch();
    mpfr_set_d(s.x, x, MPFR_RNDN);
    return toDouble(s.r, f(s.r, s.x, MPFR_RNDN));
}

// A full turn in the unit; radians have none that is a whole number.
unsigned long fullTurn(AngleUnit unit) {
    return unit == AngleUnit::degrees ? 360 : 400;
}

// The trigonometric functions in degrees and gradians reduce the exact angle by whole turns.
double angular(Unary radians, InUnit inUnit, double x, AngleUnit unit) {
    if (unit == AngleUnit::radians) {
        return unary(radians, x);
    }
    Scratch& s = scratch();
    mpfr_set_d(s.x, x, MPFR_RNDN);
    return toDouble(s.r, inUnit(s.r, s.x, fullTurn(unit), MPFR_RNDN));
}

bool isInteger(double x) {
    return std::isfinite(x) && x == std::trunc(x);
}

bool isOddInteger(double x) {
    // Doubles from 2^53 on are even.
    return isInteger(x) && std::fabs(x) < 0x1p53 && std::fmod(x, 2.0) != 0;
}

// Factorials of 0 to 170, the ones that are finite, each rounded once.
const std::array<double, 171>& factorials() {
    static const std::array<double, 171> table = [] {
        std::array<double, 171> values{};
        Scratch& s = scratch();
        for (unsigned long n = 0; n < values.size(); ++n) {
            values[n] = toDouble(s.r, mpfr_fac_ui(s.r, n, MPFR_RNDN));
        }
        return values;
    }();
    return table;
}

// |y|^(1/x) as e^(ln|y| ÷ x) at 40 bits beyond the double's, into s.r with its ternary, for
// finite nonzero y and x: false where that cannot decide the rounding (an exact root or one
// near a midpoint, a result beyond MPFR's range), which rootByParts then settles. Far cheaper
// than a root of the odd part of x, which has up to 53 bits.
bool rootByLogarithm(Scratch& s, double y, double x, int& ternary) {
    constexpr mpfr_prec_t Bits = DoubleBits + 40;
    mpfr_set_prec(s.z, Bits);
    mpfr_set_prec(s.e, Bits);
    mpfr_set_d(s.y, std::fabs(y), MPFR_RNDN);
    mpfr_set_d(s.x, x, MPFR_RNDN);
    mpfr_log(s.e, s.y, MPFR_RNDN);
    mpfr_div(s.e, s.e, s.x, MPFR_RNDN);
    // Two roundings leave the exponent t within |t|·2^(2 − Bits); e^t turns that absolute
    // error into a relative one, and |t| < 2^(magnitude + 1).
    const mpfr_exp_t magnitude = mpfr_zero_p(s.e) ? 0 : std::max<mpfr_exp_t>(mpfr_get_exp(s.e), 0);
    mpfr_exp(s.z, s.e, MPFR_RNDN);
    if (!mpfr_regular_p(s.z) ||
        !mpfr_can_round(s.z, Bits - (magnitude + 5), MPFR_RNDN, MPFR_RNDZ, DoubleBits + 1)) {
        return false;
    }
    ternary = mpfr_set(s.r, s.z, MPFR_RNDN);
    return true;
}

// |x| = m·2^k with m odd, for a finite nonzero x.
struct OddPart {
    std::uint64_t m;
    int k;
};

OddPart oddPart(double x) {
    int k = 0;
    const double mantissa = std::frexp(std::fabs(x), &k);
    // mantissa·2^53 is a whole number; shift out its trailing zero bits.
    auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, DoubleBits));
    k -= DoubleBits;
    while ((m & 1) == 0) {
        m >>= 1;
        ++k;
    }
    return {m, k};
}

// |y|^(1/x) for finite nonzero y and x with x not a whole number of at most 63 bits, into s.r
// with its ternary. With |x| = m·2^k (m odd), the root is (|y|^(1/m))^(±2^-k): both steps are
// exact when the root is a double or halfway between two, so the search for enough bits ends.
int rootByParts(Scratch& s, double y, double x, OddPart parts) {
    const auto [m, k] = parts;
    mpfr_set_d(s.y, std::fabs(y), MPFR_RNDN);
    const bool rootFits = m <= ULONG_MAX;
    // Bits lost: the power 2^-k multiplies the root's relative error; the other way, 1/x
    // rounded multiplies it by |ln result|, bounded from the result's exponent below.
    const mpfr_prec_t amplified = std::max(-k, 0) + 3;
    for (mpfr_prec_t bits = DoubleBits + amplified + 32;; bits += bits / 2) {
        mpfr_set_prec(s.z, bits);
        mpfr_set_prec(s.e, bits);
        bool exact = false;
        mpfr_prec_t lost = amplified;
        if (rootFits) {
            const int rootTernary =
                mpfr_rootn_ui(s.z, s.y, static_cast<unsigned long>(m), MPFR_RNDN);
            mpfr_set_si_2exp(s.e, x < 0 ? -1 : 1, -k, MPFR_RNDN);
            const int powTernary = mpfr_pow(s.z, s.z, s.e, MPFR_RNDN);
            exact = rootTernary == 0 && powTernary == 0;
        } else {
            // Only where unsigned long has 32 bits; with m that large the root of a double is
            // never a double nor halfway between two, unless it is 1.
            mpfr_set_d(s.x, x, MPFR_RNDN);
            mpfr_ui_div(s.e, 1, s.x, MPFR_RNDN);
            exact = mpfr_pow(s.z, s.y, s.e, MPFR_RNDN) == 0;
            if (mpfr_regular_p(s.z)) {
                const auto magnitude =
                    static_cast<std::uint64_t>(std::llabs(mpfr_get_exp(s.z))) + 1;
                lost = 3 + static_cast<mpfr_prec_t>(std::bit_width(magnitude));
            }
        }
        // The bound on bits only guards against a fault in the reasoning above.
        if (exact || !mpfr_regular_p(s.z) || bits > MaxSearchBits ||
            mpfr_can_round(s.z, bits - lost, MPFR_RNDN, MPFR_RNDZ, DoubleBits + 1)) {
            return mpfr_set(s.r, s.z, MPFR_RNDN);
        }
    }
}

// Double-double arithmetic (a value as the unevaluated sum of two doubles, about 106 bits) for
// the gamma function's fast path. The error-free products below need every operation rounded
// on its own: this file is built without contraction into fused multiply-adds.
struct Dd {
    double hi;
    double lo;
};

Dd quickTwoSum(double a, double b) { // |a| >= |b|
    const double s = a + b;
    return {s, b - (s - a)};
}

Dd twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

Dd twoProduct(double a, double b) {
    const double p = a * b;
    constexpr double Splitter = 0x1p27 + 1;
    const double ta = Splitter * a;
    const double ah = ta - (ta - a);
    const double al = a - ah;
    const double tb = Splitter * b;
    const double bh = tb - (tb - b);
    const double bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Dd add(Dd a, Dd b) {
    Dd s = twoSum(a.hi, b.hi);
    const Dd t = twoSum(a.lo, b.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

Dd multiply(Dd a, Dd b) {
    const Dd p = twoProduct(a.hi, b.hi);
    return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

Dd multiply(Dd a, double b) {
    const Dd p = twoProduct(a.hi, b);
    return quickTwoSum(p.hi, p.lo + a.lo * b);
}

Dd divide(Dd a, Dd b) {
    const double q1 = a.hi / b.hi;
    Dd r = add(a, multiply(b, -q1));
    const double q2 = r.hi / b.hi;
    r = add(r, multiply(b, -q2));
    const double q3 = r.hi / b.hi;
    return add(quickTwoSum(q1, q2), Dd{q3, 0});
}

// A product of many factors, kept below 2^512 by whole powers of two so that the splitting of
// twoProduct cannot overflow: the value is product × 2^scale.
struct ScaledProduct {
    Dd product{1, 0};
    int scale = 0;
    template <typename Factor> void times(Factor factor) {
        product = multiply(product, factor);
        if (std::fabs(product.hi) > 0x1p512) {
            product = {std::ldexp(product.hi, -512), std::ldexp(product.lo, -512)};
            scale += 512;
        }
    }
};

// Γ(1 + f) for f = f.hi + f.lo in [0, 1], from the series about the nearest of 1/8, 3/8, 5/8,
// 7/8.
Dd gammaOfOnePlus(Dd f) {
    const int piece = std::clamp(static_cast<int>(f.hi * 4), 0, 3);
    const Dd h = add(f, Dd{-(2 * piece + 1) / 8.0, 0});
    const auto& terms = detail::GammaSeries[piece];
    Dd sum{terms[detail::GammaSeriesTerms - 1][0], terms[detail::GammaSeriesTerms - 1][1]};
    for (int k = detail::GammaSeriesTerms - 2; k >= 0; --k) {
        sum = add(multiply(sum, h), Dd{terms[k][0], terms[k][1]});
    }
    return sum;
}

// The double nearest Γ(1 + x) for x strictly between −170 and 171 and not a whole number,
// or NaN where this path cannot be sure of it. Every step above adds at most a few units of
// 2^-104 to the relative error; with at most 170 factors it stays far below the 2^-80 this
// trusts, so a value whose rounding is decided within that margin is the double nearest the
// exact one. The rest (about 2^-26 of the arguments, and results outside the normal
// doubles) go to MPFR.
double gammaOfOnePlusQuickly(double x) {
    const double whole = std::floor(x);
    ScaledProduct product;
    Dd value{};
    if (x > 0) {
        // Γ(1 + f + n) = Γ(1 + f)·(1 + f)(2 + f)…(n + f); each f + k lies on x's grid of
        // bits, so it is exact.
        const double f = x - whole;
        for (double k = 1; k <= whole; ++k) {
            product.times(f + k);
        }
        value = multiply(gammaOfOnePlus(Dd{f, 0}), product.product);
    } else {
        // Γ(1 + f − m) = Γ(1 + f) ÷ f(f − 1)…(f − m + 1) with f = x + m in (0, 1), m = −whole;
        // the other factors x + k for k < m are exact, and x + 1 is kept as two doubles since x
        // may be tiny.
        const Dd f = whole == -1 ? twoSum(1, x) : Dd{x - whole, 0};
        product.times(f);
        for (double k = 1; k < -whole; ++k) {
            product.times(x + k);
        }
        value = divide(gammaOfOnePlus(f), product.product);
        product.scale = -product.scale;
    }
    // Rounding to the nearest double is decided when the margin cannot reach a midpoint; the
    // midpoint below a power of two is half as far.
    const double magnitude = std::fabs(value.hi);
    const double below = value.hi < 0 ? value.lo : -value.lo;
    const double binade = std::ldexp(1.0, std::ilogb(magnitude));
    const double ulp = std::ldexp(binade, -(DoubleBits - 1));
    const double margin = std::ldexp(magnitude, -80);
    if (-below + margin >= ulp / 2 || below + margin >= (magnitude == binade ? ulp / 4 : ulp / 2)) {
        return Nan;
    }
    const double result = std::ldexp(value.hi, product.scale);
    return std::isnormal(result) ? result : Nan;
}

} // namespace

double squareRoot(double x) {
    // IEEE 754 square roots are correctly rounded already.
    return std::sqrt(x);
}

double square(double x) {
    return x * x;
}

double reciprocal(double x) {
    return x == 0 ? Nan : 1.0 / x;
}

double exponential(double x) {
    return unary(mpfr_exp, x);
}

double naturalLog(double x) {
    return x == 0 ? Nan : unary(mpfr_log, x);
}

double powerOfTen(double x) {
    return unary(mpfr_exp10, x);
}

double commonLog(double x) {
    return x == 0 ? Nan : unary(mpfr_log10, x);
}

double sine(double angle, AngleUnit unit) {
    return angular(mpfr_sin, mpfr_sinu, angle, unit);
}

double cosine(double angle, AngleUnit unit) {
    return angular(mpfr_cos, mpfr_cosu, angle, unit);
}

double tangent(double angle, AngleUnit unit) {
    // A double in radians is never an odd multiple of π/2; in the other units the remainder
    // by half a turn is exact.
    if (unit != AngleUnit::radians) {
        const double quarter = static_cast<double>(fullTurn(unit)) / 4;
        if (std::fabs(std::fmod(angle, 2 * quarter)) == quarter) {
            return Nan;
        }
    }
    return angular(mpfr_tan, mpfr_tanu, angle, unit);
}

double arcSine(double x, AngleUnit unit) {
    return angular(mpfr_asin, mpfr_asinu, x, unit);
}

double arcCosine(double x, AngleUnit unit) {
    return angular(mpfr_acos, mpfr_acosu, x, unit);
}

double arcTangent(double x, AngleUnit unit) {
    return angular(mpfr_atan, mpfr_atanu, x, unit);
}

double factorial(double x) {
    if (std::isnan(x) || x == std::numeric_limits<double>::infinity()) {
        return x;
    }
    if (x < 0 && x == std::trunc(x)) {
        return Nan;
    }
    if (x >= 0 && x < 171 && x == std::trunc(x)) {
        return factorials()[static_cast<std::size_t>(x)];
    }
    if (x >= 171) {
        return std::numeric_limits<double>::infinity();
    }
    // Γ(1 + x) = 1 − γx + O(x²) is nearer 1 than a quarter of its ulp here; MPFR would take
    // milliseconds over the thousand bits of the exact 1 + x.
    if (std::fabs(x) < 0x1p-60) {
        return 1;
    }
    if (x > -170) {
        if (const double quick = gammaOfOnePlusQuickly(x); !std::isnan(quick)) {
            return quick;
        }
    }
    // x + 1 exactly: from the higher of their leading bits down to the lower of their last.
    Scratch& s = scratch();
    mpfr_set_d(s.x, x, MPFR_RNDN);
    const mpfr_exp_t high = std::max<mpfr_exp_t>(mpfr_get_exp(s.x), 1) + 1;
    const mpfr_exp_t low = std::min<mpfr_exp_t>(mpfr_get_exp(s.x) - DoubleBits, 0);
    mpfr_set_prec(s.w, high - low + 1);
    mpfr_add_ui(s.w, s.x, 1, MPFR_RNDN);
    return toDouble(s.r, mpfr_gamma(s.r, s.w, MPFR_RNDN));
}

double power(double y, double x) {
    if (y == 0 && x < 0) {
        return Nan;
    }
    if (x == 2) {
        return y * y;
    }
    Scratch& s = scratch();
    mpfr_set_d(s.y, y, MPFR_RNDN);
    mpfr_set_d(s.x, x, MPFR_RNDN);
    return toDouble(s.r, mpfr_pow(s.r, s.y, s.x, MPFR_RNDN));
}

double root(double y, double x) {
    if (x == 0 || std::isnan(x) || std::isnan(y)) {
        return x == 0 ? Nan : std::pow(y, 1 / x);
    }
    const bool odd = isOddInteger(x);
    if (std::signbit(y) && y != 0 && !odd) {
        return Nan;
    }
    if (std::isinf(x)) {
        return 1;
    }
    if (y == 0 || std::isinf(y)) {
        if (y == 0 && x < 0) {
            return Nan;
        }
        const double magnitude = y != 0 && x > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return odd ? std::copysign(magnitude, y) : magnitude;
    }
    Scratch& s = scratch();
    if (isInteger(x) && std::fabs(x) < -static_cast<double>(LONG_MIN)) {
        mpfr_set_d(s.y, y, MPFR_RNDN);
        return toDouble(s.r, mpfr_rootn_si(s.r, s.y, static_cast<long>(x), MPFR_RNDN));
    }
    // A root by a small odd part is cheap and settles exact roots itself; a long odd part (x
    // = 0.3 has 52 bits) makes that root slow, and the logarithm settles most of those at once.
    int ternary = 0;
    const OddPart parts = oddPart(x);
    if (parts.m < 64 || !rootByLogarithm(s, y, x, ternary)) {
        ternary = rootByParts(s, y, x, parts);
    }
    if (y < 0) {
        mpfr_neg(s.r, s.r, MPFR_RNDN);
        ternary = -ternary;
    }
    return toDouble(s.r, ternary);
}

double percent(double y, double x) {
    Scratch& s = scratch();
    mpfr_set_d(s.y, y, MPFR_RNDN);
    mpfr_set_d(s.x, x, MPFR_RNDN);
    mpfr_set_prec(s.w, 2 * DoubleBits);
    mpfr_mul(s.w, s.y, s.x, MPFR_RNDN);
    return toDouble(s.r, mpfr_div_ui(s.r, s.w, 100, MPFR_RNDN));
}

double percentChange(double y, double x) {
    if (y == 0) {
        return Nan;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return 100 * (x - y) / y;
    }
    Scratch& s = scratch();
    mpfr_set_d(s.y, y, MPFR_RNDN);
    mpfr_set_d(s.x, x, MPFR_RNDN);
    // x − y exactly: from the higher leading bit (plus a carry) down to the lower last bit,
    // and 7 bits more for the factor 100.
    const mpfr_exp_t ey = mpfr_get_exp(s.y);
    const mpfr_exp_t ex = x == 0 ? ey : mpfr_get_exp(s.x);
    mpfr_set_prec(s.w, std::max(ex, ey) + 1 - (std::min(ex, ey) - DoubleBits) + 7);
    mpfr_sub(s.w, s.x, s.y, MPFR_RNDN);
    mpfr_mul_ui(s.w, s.w, 100, MPFR_RNDN);
    return toDouble(s.r, mpfr_div(s.r, s.w, s.y, MPFR_RNDN));
}

} // namespace orvane
