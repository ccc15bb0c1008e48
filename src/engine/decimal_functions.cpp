#include "engine/decimal.h"

#include "engine/decimal_bid.h"
#include "engine/gamma_series.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

// Intel's library gives every function at 34 digits within about three units of the last
// (measured by bench/decimal_libraries); its gamma function is far worse, so x! is ours, on
// MPFR's arithmetic. The angle units are handled here, exactly, before the library sees radians.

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

// x! at 34 digits. MPFR's gamma function costs twice to four times what a key may (it proves
// its rounding with a loop we do not need), so Γ is ours, at 160 bits: within about 2^-140 of
// the exact value, far inside a unit of the 34th digit, and then rounded to 34 digits once.
// - −40 < x < 40: Taylor series of Γ(1 + f) about the nearest of 1/32, 3/32, ..., 31/32 (32
//   terms, within 2^-158), moved to x by the recurrence.
// - x ≥ 40: Stirling's series, 16 terms within 2^-147 of ln Γ, and one exponential.
// - x < −40: the reflection formula over Γ(−x), whose argument is above 40.
// x = n + f is split exactly in decimal, so a factor near zero (x just above a negative whole
// number) or a sine near zero (x just below one) keeps all its digits.

// Whole numbers up to here are MPFR's product of whole numbers, cheaper than any series.
constexpr double ProductLimit = 200;
// Beyond this |x| the result is far past decimal128's range, which MPFR's gamma function says.
constexpr double GammaLimit = 2500;
constexpr mpfr_prec_t GammaBits = 160;
constexpr long StirlingFrom = 40;
constexpr int StirlingTerms = 16;
constexpr int SeriesPieces = 16;
// ln r for r in [1, 2) about the nearest of 32 centres: |u| ≤ 2^-7 below, so 13 terms of the
// series in u² reach 2^-180.
constexpr int LogCentres = 32;
constexpr int LogTerms = 13;

// The middle of the i-th of the logarithm's pieces of [1, 2), exact as a double.
constexpr double logCentre(int i) {
    return 1 + (i + 0.5) / LogCentres;
}

// The constants, made once: the Taylor series' coefficients, B₂ₖ ÷ (2k(2k − 1)) for k = 1..16,
// ½ ln 2π and π, and for the logarithm ln 2, the centres' logarithms and 1 ÷ (2k + 1).
struct GammaConstants {
    mpfr_t series[SeriesPieces][orvane::detail::WideGammaSeriesTerms];
    mpfr_t stirling[StirlingTerms];
    mpfr_t logTwo;
    mpfr_t logOfCentre[LogCentres];
    mpfr_t oddReciprocals[LogTerms];
    mpfr_t halfLogTwoPi;
    mpfr_t pi;
    mpfr_t powersOfTen[41]; // exact: 10^40 has 93 bits
    GammaConstants() {
        for (unsigned long k = 0; k < std::size(powersOfTen); ++k) {
            mpfr_init2(powersOfTen[k], GammaBits);
            mpfr_ui_pow_ui(powersOfTen[k], 10, k, MPFR_RNDN);
        }
        for (int piece = 0; piece < SeriesPieces; ++piece) {
            for (int k = 0; k < orvane::detail::WideGammaSeriesTerms; ++k) {
                mpfr_init2(series[piece][k], GammaBits);
                mpfr_set_str(series[piece][k], orvane::detail::WideGammaSeries[piece][k], 16,
                             MPFR_RNDN);
            }
        }
        // The Bernoulli numbers B₂ to B₃₂ as numerator and denominator; every numerator is
        // exact as a double.
        static constexpr std::pair<double, long> Bernoulli[StirlingTerms] = {
            {1, 6},
            {-1, 30},
            {1, 42},
            {-1, 30},
            {5, 66},
            {-691, 2730},
            {7, 6},
            {-3617, 510},
            {43867, 798},
            {-174611, 330},
            {854513, 138},
            {-236364091, 2730},
            {8553103, 6},
            {-23749461029.0, 870},
            {8615841276005.0, 14322},
            {-7709321041217.0, 510}};
        for (int k = 0; k < StirlingTerms; ++k) {
            const long twoK = 2 * (k + 1);
            mpfr_init2(stirling[k], GammaBits);
            mpfr_set_d(stirling[k], Bernoulli[k].first, MPFR_RNDN);
            mpfr_div_si(stirling[k], stirling[k], Bernoulli[k].second * twoK * (twoK - 1),
                        MPFR_RNDN);
        }
        mpfr_init2(logTwo, GammaBits);
        mpfr_const_log2(logTwo, MPFR_RNDN);
        for (int i = 0; i < LogCentres; ++i) {
            mpfr_init2(logOfCentre[i], GammaBits);
            mpfr_set_d(logOfCentre[i], logCentre(i), MPFR_RNDN);
            mpfr_log(logOfCentre[i], logOfCentre[i], MPFR_RNDN);
        }
        for (int k = 0; k < LogTerms; ++k) {
            mpfr_init2(oddReciprocals[k], GammaBits);
            mpfr_set_ui(oddReciprocals[k], 1, MPFR_RNDN);
            mpfr_div_ui(oddReciprocals[k], oddReciprocals[k], 2 * k + 1, MPFR_RNDN);
        }
        mpfr_init2(pi, GammaBits);
        mpfr_const_pi(pi, MPFR_RNDN);
        mpfr_init2(halfLogTwoPi, GammaBits);
        mpfr_mul_2ui(halfLogTwoPi, pi, 1, MPFR_RNDN);
        mpfr_log(halfLogTwoPi, halfLogTwoPi, MPFR_RNDN);
        mpfr_div_2ui(halfLogTwoPi, halfLogTwoPi, 1, MPFR_RNDN);
    }
    ~GammaConstants() {
        for (auto& piece : series) {
            for (mpfr_ptr v : piece) {
                mpfr_clear(v);
            }
        }
        for (mpfr_ptr v : stirling) {
            mpfr_clear(v);
        }
        for (mpfr_ptr v : powersOfTen) {
            mpfr_clear(v);
        }
        for (mpfr_ptr v : logOfCentre) {
            mpfr_clear(v);
        }
        for (mpfr_ptr v : oddReciprocals) {
            mpfr_clear(v);
        }
        mpfr_clear(logTwo);
        mpfr_clear(halfLogTwoPi);
        mpfr_clear(pi);
    }
    GammaConstants(const GammaConstants&) = delete;
    GammaConstants& operator=(const GammaConstants&) = delete;
};

const GammaConstants& gammaConstants() {
    static const GammaConstants constants;
    return constants;
}

// Variables of a thread, kept: their set-up would cost as much as a product of small numbers.
// `whole` has 128 bits, at which MPFR's product of whole numbers is twice as fast.
struct GammaScratch {
    mpfr_t v, f, w, q, t, u, l, whole;
    GammaScratch() {
        for (mpfr_ptr p : {v, f, w, q, t, u, l}) {
            mpfr_init2(p, GammaBits);
        }
        mpfr_init2(whole, 128);
    }
    ~GammaScratch() {
        for (mpfr_ptr p : {v, f, w, q, t, u, l, whole}) {
            mpfr_clear(p);
        }
    }
    GammaScratch(const GammaScratch&) = delete;
    GammaScratch& operator=(const GammaScratch&) = delete;
};

GammaScratch& gammaScratch() {
    thread_local GammaScratch scratch;
    return scratch;
}

// The finite value into `to` at its 160 bits, rounded once. A decimal128 in the binary-integer
// encoding holds a sign, 14 exponent bits biased by 6176 and a coefficient of 113 bits, which
// `to` takes exactly; a value with a small exponent is then one division by a power of ten,
// cheaper than MPFR's reading of the text.
void setMpfr(mpfr_ptr to, Decimal x) {
    constexpr std::uint64_t Large = std::uint64_t{3} << 61;
    const int exponent = static_cast<int>((x.high >> 49) & 0x3FFF) - 6176;
    if ((x.high & Large) == Large || exponent > 0 || exponent < -40) {
        char text[TextCapacity];
        *writeFull(x, text) = '\0';
        mpfr_set_str(to, text, 10, MPFR_RNDN);
        return;
    }
    // Each part is exact as a double: 49, 32 and 32 bits.
    mpfr_set_d(to, static_cast<double>(x.high & ((std::uint64_t{1} << 49) - 1)), MPFR_RNDN);
    mpfr_mul_2ui(to, to, 32, MPFR_RNDN);
    mpfr_add_d(to, to, static_cast<double>(x.low >> 32), MPFR_RNDN);
    mpfr_mul_2ui(to, to, 32, MPFR_RNDN);
    mpfr_add_d(to, to, static_cast<double>(x.low & 0xFFFFFFFFu), MPFR_RNDN);
    if (exponent < 0) {
        mpfr_div(to, to, gammaConstants().powersOfTen[-exponent], MPFR_RNDN);
    }
    if ((x.high >> 63) != 0) {
        mpfr_neg(to, to, MPFR_RNDN);
    }
}

// The value rounded to 34 digits. MPFR's digits make the coefficient, two exact halves of 17
// digits joined by exact decimal operations, and the exponent is put on without rounding while
// the result stays a normal decimal128; beyond that the text goes through the model's reading,
// which rounds into the subnormals and overflows as typed numbers do.
Decimal fromMpfr(mpfr_srcptr v) {
    if (mpfr_inf_p(v) != 0) {
        return infinity(mpfr_signbit(v) != 0);
    }
    if (mpfr_nan_p(v) != 0) {
        return nan();
    }
    mpfr_exp_t exponent = 0;
    char digits[64];
    mpfr_get_str(digits, &exponent, 10, 34, v, MPFR_RNDN);
    const bool negative = digits[0] == '-';
    const char* first = digits + (negative ? 1 : 0);
    // The coefficient's exponent, for 34 digits: normal decimal128 values have -6176 to 6111.
    const auto quantum = static_cast<int>(exponent - 34);
    if (quantum < -6176 || quantum > 6111) {
        std::string typed =
            std::string(negative ? "-0." : "0.") + first + "e" + std::to_string(exponent);
        return *parseTyped(typed);
    }
    const auto half = [](const char* from) {
        std::uint64_t n = 0;
        for (int i = 0; i < 17; ++i) {
            n = n * 10 + static_cast<std::uint64_t>(from[i] - '0');
        }
        return n;
    };
    _IDEC_flags flags = 0;
    const BID_UINT128 high = bid128_mul(bid128_from_uint64(half(first)),
                                        bid128_from_uint64(100000000000000000u), Nearest, &flags);
    const BID_UINT128 coefficient =
        bid128_add(high, bid128_from_uint64(half(first + 17)), Nearest, &flags);
    const Decimal result = wrap(bid128_scalbn(coefficient, quantum, Nearest, &flags));
    return negative ? negate(result) : result;
}

// Σ terms[k]·x^k for k below `count`, into `out` (not x).
void polynomial(mpfr_ptr out, const mpfr_t* terms, int count, mpfr_srcptr x) {
    mpfr_set(out, terms[count - 1], MPFR_RNDN);
    for (int k = count - 2; k >= 0; --k) {
        mpfr_mul(out, out, x, MPFR_RNDN);
        mpfr_add(out, out, terms[k], MPFR_RNDN);
    }
}

// Γ(1 + s.f) for s.f in [0, 1], into `out`.
void gammaBySeries(mpfr_ptr out, GammaScratch& s) {
    const int piece = std::clamp(static_cast<int>(mpfr_get_d(s.f, MPFR_RNDZ) * SeriesPieces), 0,
                                 SeriesPieces - 1);
    mpfr_sub_d(s.t, s.f, (2 * piece + 1) / (2.0 * SeriesPieces), MPFR_RNDN);
    polynomial(out, gammaConstants().series[piece], orvane::detail::WideGammaSeriesTerms, s.t);
}

// ln w into `out` for w ≥ 1, by w = 2^e·r and ln r = ln c + 2 atanh((r − c) ÷ (r + c)) about
// the centre c nearest r: a third of the cost of MPFR's logarithm, which proves its rounding.
// Uses s.q, s.t and s.u.
void logarithm(mpfr_ptr out, mpfr_srcptr w, GammaScratch& s) {
    const GammaConstants& c = gammaConstants();
    const mpfr_exp_t e = mpfr_get_exp(w) - 1;
    mpfr_mul_2si(s.q, w, -e, MPFR_RNDN);
    const int i = std::clamp(static_cast<int>((mpfr_get_d(s.q, MPFR_RNDZ) - 1) * LogCentres), 0,
                             LogCentres - 1);
    // r − c is exact: both are in [1, 2) and c has 6 bits after the point.
    mpfr_sub_d(s.t, s.q, logCentre(i), MPFR_RNDN);
    mpfr_add_d(s.u, s.q, logCentre(i), MPFR_RNDN);
    mpfr_div(s.q, s.t, s.u, MPFR_RNDN);
    mpfr_sqr(s.t, s.q, MPFR_RNDN);
    polynomial(out, c.oddReciprocals, LogTerms, s.t);
    mpfr_mul(out, out, s.q, MPFR_RNDN);
    mpfr_mul_2ui(out, out, 1, MPFR_RNDN);
    mpfr_add(out, out, c.logOfCentre[i], MPFR_RNDN);
    mpfr_mul_si(s.t, c.logTwo, e, MPFR_RNDN);
    mpfr_add(out, out, s.t, MPFR_RNDN);
}

// Γ(s.f + m) into `out`, for s.f in [0, 1) and a whole m ≥ 40, by Stirling's series.
void gammaByStirling(mpfr_ptr out, GammaScratch& s, long m) {
    const GammaConstants& c = gammaConstants();
    mpfr_add_si(s.w, s.f, m, MPFR_RNDN);
    // ln Γ(w) = (w − ½) ln w − w + ½ ln 2π + Σ B₂ₖ ÷ (2k(2k − 1) w^(2k−1))
    logarithm(s.l, s.w, s);
    mpfr_sub_d(s.t, s.w, 0.5, MPFR_RNDN);
    mpfr_mul(s.l, s.l, s.t, MPFR_RNDN);
    mpfr_sub(s.l, s.l, s.w, MPFR_RNDN);
    mpfr_add(s.l, s.l, c.halfLogTwoPi, MPFR_RNDN);
    mpfr_ui_div(s.u, 1, s.w, MPFR_RNDN);
    mpfr_sqr(s.t, s.u, MPFR_RNDN);
    polynomial(out, c.stirling, StirlingTerms, s.t);
    mpfr_mul(out, out, s.u, MPFR_RNDN);
    mpfr_add(s.l, s.l, out, MPFR_RNDN);
    mpfr_exp(out, s.l, MPFR_RNDN);
}

// Γ(1 + x) for |x| below GammaLimit and x not a negative whole number.
Decimal gammaOfOnePlus(Decimal x) {
    GammaScratch& s = gammaScratch();
    _IDEC_flags flags = 0;
    const Decimal whole = wrap(bid128_round_integral_negative(raw(x), &flags));
    const auto n = static_cast<long>(toDouble(whole));
    // f = x − n is exact in decimal but for x in [−½, 0), where 1 + x may need more than 34
    // digits and has no cancellation to fear.
    const Decimal f = subtract(x, whole);
    if (n == -1 && !less(f, oneHalf())) {
        setMpfr(s.f, x);
        mpfr_add_ui(s.f, s.f, 1, MPFR_RNDN);
    } else {
        setMpfr(s.f, f);
    }
    if (n >= StirlingFrom) {
        gammaByStirling(s.v, s, n + 1);
    } else if (n >= 0) {
        // Γ(1 + f + n) = Γ(1 + f)·(1 + f)(2 + f)…(n + f)
        gammaBySeries(s.v, s);
        for (long k = 1; k <= n; ++k) {
            mpfr_add_si(s.t, s.f, k, MPFR_RNDN);
            mpfr_mul(s.v, s.v, s.t, MPFR_RNDN);
        }
    } else if (n >= -StirlingFrom) {
        // Γ(1 + f − m) = Γ(1 + f) ÷ f(f − 1)…(f − m + 1), with m = −n; f − 1, near zero for
        // x just below a whole number, is taken exactly in decimal.
        mpfr_set(s.q, s.f, MPFR_RNDN);
        for (long j = 1; j < -n; ++j) {
            if (j == 1) {
                setMpfr(s.t, subtract(f, of(1)));
            } else {
                mpfr_sub_si(s.t, s.f, j, MPFR_RNDN);
            }
            mpfr_mul(s.q, s.q, s.t, MPFR_RNDN);
        }
        gammaBySeries(s.v, s);
        mpfr_div(s.v, s.v, s.q, MPFR_RNDN);
    } else {
        // Γ(1 + x) = π ÷ (sin(π(1 + x)) Γ(−x)), where −x = (1 − f) + (−n − 1) and
        // sin(π(1 + x)) = (−1)^(n+1) sin(πf), taken from the nearer of f and 1 − f.
        const Decimal rest = subtract(of(1), f);
        setMpfr(s.f, rest);
        gammaByStirling(s.v, s, -n - 1);
        // With g the nearer of f and 1 − f, sin(πg) is cos(π(½ − g)) past a quarter, where
        // MPFR's cosine needs no reduction and its sine would.
        const Decimal g = less(f, oneHalf()) ? f : rest;
        const Decimal quarter = divide(oneHalf(), of(2));
        const bool byCosine = less(quarter, g);
        setMpfr(s.u, byCosine ? subtract(oneHalf(), g) : g);
        mpfr_mul(s.u, s.u, gammaConstants().pi, MPFR_RNDN);
        if (byCosine) {
            mpfr_cos(s.u, s.u, MPFR_RNDN);
        } else {
            mpfr_sin(s.u, s.u, MPFR_RNDN);
        }
        mpfr_mul(s.v, s.v, s.u, MPFR_RNDN);
        mpfr_div(s.v, gammaConstants().pi, s.v, MPFR_RNDN);
        if ((n + 1) % 2 != 0) {
            mpfr_neg(s.v, s.v, MPFR_RNDN);
        }
    }
    return fromMpfr(s.v);
}

Decimal factorialThroughMpfr(Decimal x) {
    const double approximate = toDouble(x);
    GammaScratch& s = gammaScratch();
    if (isInteger(x) && approximate <= ProductLimit) {
        mpfr_fac_ui(s.whole, static_cast<unsigned long>(approximate), MPFR_RNDN);
        return fromMpfr(s.whole);
    }
    if (std::fabs(approximate) < GammaLimit) {
        return gammaOfOnePlus(x);
    }
    setMpfr(s.v, x);
    mpfr_add_ui(s.v, s.v, 1, MPFR_RNDN);
    mpfr_gamma(s.v, s.v, MPFR_RNDN);
    return fromMpfr(s.v);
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
