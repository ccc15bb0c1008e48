/*
 * Reads text and doubles into decimal128 values, does the four basic operations on them and writes
 * them as text. Every value built from text goes through fromText(). On the way out, digitsOf()
 * splits a finite value into sign, digits and exponent, roundAt() shortens the digits and layOut()
 * or the writer's own code places them. Infinities and NaN must be handled before digitsOf(),
 * which expects a coefficient and an exponent. No state is shared: the caller owns the output
 * buffer, and the writers return its new end without adding a terminator.
 */
#include "engine/decimal.h"

#include "engine/decimal_bid.h"
#include "engine/text_writing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace orvane::decimal {
namespace {

using detail::Nearest;
using detail::raw;
using detail::wrap;
using orvane::detail::copyText;
using orvane::detail::fillZeros;

// A decimal128 value is below 10^6145; every literal exponent beyond this is as good as it.
constexpr std::int64_t ExponentClamp = 30000;
constexpr int DisplayDigits = 16;
constexpr int IntegralDigits = 34;
constexpr int FixedLimitExponent = 21;

// Takes a mutable string because the library wants a non-const char pointer. The status flags are
// dropped, so overflow or inexactness shows only in the value returned.
Decimal fromText(std::string& text) noexcept {
    _IDEC_flags flags = 0;
    return wrap(bid128_from_string(text.data(), Nearest, &flags));
}

constexpr bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// A finite value as sign, significant digits without trailing zeros and the power of ten of
// the first digit; zero has no digits.
struct Digits {
    bool negative = false;
    std::string digits;
    // 0.05 is held as "5" with exponent -2, and 1200 as "12" with exponent 3.
    int exponent = 0;
};

// For finite values only. "+150E-2" has coefficient "150" and power -2, so the first digit stands
// at -2 + 3 - 1 = 0 and the result is "15" with exponent 0.
Digits digitsOf(Decimal value) {
    char text[64];
    _IDEC_flags flags = 0;
    bid128_to_string(text, raw(value), &flags);
    // The library writes [+-]coefficientE[+-]exponent.
    Digits d;
    d.negative = text[0] == '-';
    const char* p = text + 1;
    const char* const e = std::strchr(p, 'E');
    std::string coefficient(p, e);
    int power = 0;
    // from_chars reads a minus but rejects a plus, so a plus is stepped over first.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), text + std::strlen(text), power);
    const auto first = coefficient.find_first_not_of('0');
    if (first == std::string::npos) {
        // A zero keeps its sign here; the callers decide whether to show it.
        return d;
    }
    coefficient.erase(0, first);
    const auto last = coefficient.find_last_not_of('0');
    // Has to come before the trailing zeros are erased: the library's power belongs to the last
    // digit of the full coefficient.
    d.exponent = power + static_cast<int>(coefficient.size()) - 1;
    coefficient.erase(last + 1);
    d.digits = std::move(coefficient);
    return d;
}

// Keeps the digits down to the power of ten `lowest`, an exact half or more going away from
// zero; a carry out of the first digit raises the exponent. Trailing zeros are dropped.
void roundAt(Digits& d, int lowest) {
    // The number of leading digits that stay. It can be 0, and then the first digit alone decides:
    // 0.7 rounded to units has keep 0, and its 7 carries into a new "1" with exponent 0.
    const int keep = d.exponent - lowest + 1;
    if (keep >= static_cast<int>(d.digits.size())) {
        return;
    }
    // The value is below a tenth of the last kept unit, so it cannot reach the half.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        // 9.996 to two decimals keeps "999" and rounds up: every 9 turns to 0, a 1 goes in front
        // and the exponent becomes 1, which leaves "1", that is 10.
        for (; i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9'; --i) {
            d.digits[static_cast<std::size_t>(i)] = '0';
        }
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    const auto last = d.digits.find_last_not_of('0');
    d.digits.erase(last == std::string::npos ? 0 : last + 1);
}

// Lays out nonzero digits as the automatic texts do: plainly for exponents -6..20 (a whole
// number without a point), else as d.ddde±x.
char* layOut(const Digits& d, char* out) noexcept {
    if (d.negative) {
        *out++ = '-';
    }
    const int count = static_cast<int>(d.digits.size());
    if (d.exponent < -6 || d.exponent > 20) {
        *out++ = d.digits[0];
        if (count > 1) {
            *out++ = '.';
            out = copyText(std::string_view(d.digits).substr(1), out);
        }
        *out++ = 'e';
        *out++ = d.exponent < 0 ? '-' : '+';
        return std::to_chars(out, out + 8, d.exponent < 0 ? -d.exponent : d.exponent).ptr;
    }
    // The last digit stands at the units or above, so only zeros follow: "12" with exponent 3
    // gives 1200.
    if (d.exponent >= count - 1) {
        out = copyText(d.digits, out);
        return fillZeros(d.exponent - count + 1, out);
    }
    if (d.exponent >= 0) {
        const auto whole = static_cast<std::size_t>(d.exponent + 1);
        out = copyText(std::string_view(d.digits).substr(0, whole), out);
        *out++ = '.';
        return copyText(std::string_view(d.digits).substr(whole), out);
    }
    // "12" with exponent -3 gets two zeros after the point: 0.0012.
    out = copyText("0.", out);
    out = fillZeros(-d.exponent - 1, out);
    return copyText(d.digits, out);
}

// Anything that is neither NaN nor infinite is written as 0, so callers send only zeros here
// besides those; a negative zero loses its sign.
char* writeSpecial(Decimal value, char* out) noexcept {
    if (isNaN(value)) {
        return copyText("NaN", out);
    }
    if (isInfinite(value)) {
        return copyText(isNegative(value) ? std::string_view("-Infinity") : "Infinity", out);
    }
    *out++ = '0';
    return out;
}

// Every digit, the sixteen the automatic text shows, or every digit only where those sixteen
// leave some out (nothing written otherwise).
enum class Shown { allDigits, displayDigits, digitsBeyondDisplay };

// A whole number below 10^34 in magnitude in full, without a point; any other value with all
// its digits or rounded to 16 significant digits, then laid out. Whether it is a whole number
// is decided on the exact value, before rounding.
char* writeSignificant(Decimal value, Shown shown, char* out) noexcept {
    if (isNaN(value) || isInfinite(value) || isZero(value)) {
        return shown == Shown::digitsBeyondDisplay ? out : writeSpecial(value, out);
    }
    Digits d = digitsOf(value);
    const int count = static_cast<int>(d.digits.size());
    // The last significant digit stands at 10^(exponent - count + 1), so the value is whole when
    // that power is not negative.
    const bool whole = d.exponent >= count - 1 && d.exponent < IntegralDigits;
    if (shown == Shown::digitsBeyondDisplay && (whole || count <= DisplayDigits)) {
        return out;
    }
    // Skips layOut(), which would turn to the e form from 10^21 on; 10^33 is written here with all
    // its 34 digits.
    if (whole) {
        if (d.negative) {
            *out++ = '-';
        }
        out = copyText(d.digits, out);
        return fillZeros(d.exponent - count + 1, out);
    }
    if (shown == Shown::displayDigits) {
        roundAt(d, d.exponent - DisplayDigits + 1);
    }
    return layOut(d, out);
}

} // namespace

// Drops the point and moves the exponent instead: "-12.50e3" becomes "-1250E1". A digit is
// required before the point but not after it, so "5." is accepted and ".5" is not; a plus sign is
// refused everywhere.
std::optional<Decimal> parseTyped(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    std::string normal;
    if (i < n && text[i] == '-') {
        normal += '-';
        ++i;
    }
    const std::size_t intBegin = i;
    while (i < n && isDigit(text[i])) {
        normal += text[i++];
    }
    if (i == intBegin) {
        return std::nullopt;
    }
    std::int64_t fraction = 0;
    if (i < n && text[i] == '.') {
        for (++i; i < n && isDigit(text[i]); ++i) {
            normal += text[i];
            ++fraction;
        }
    }
    std::int64_t exponent = 0;
    if (i < n && text[i] == 'e') {
        ++i;
        const bool negative = i < n && text[i] == '-';
        i += negative ? 1 : 0;
        const std::size_t expBegin = i;
        for (; i < n && isDigit(text[i]); ++i) {
            // The cap keeps the running value from overflowing, however many exponent digits
            // follow.
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), ExponentClamp * 2);
        }
        if (i == expBegin) {
            return std::nullopt;
        }
        exponent = negative ? -exponent : exponent;
    }
    if (i != n) {
        return std::nullopt;
    }
    exponent = std::clamp(exponent - fraction, -ExponentClamp, ExponentClamp);
    normal += 'E';
    normal += std::to_string(exponent);
    return fromText(normal);
}

Decimal zero() noexcept {
    std::string text = "0";
    return fromText(text);
}

Decimal infinity(bool negative) noexcept {
    std::string text = negative ? "-Inf" : "Inf";
    return fromText(text);
}

Decimal nan() noexcept {
    std::string text = "NaN";
    return fromText(text);
}

bool isNaN(Decimal x) noexcept {
    return bid128_isNaN(raw(x)) != 0;
}

bool isInfinite(Decimal x) noexcept {
    return bid128_isInf(raw(x)) != 0;
}

bool isZero(Decimal x) noexcept {
    return bid128_isZero(raw(x)) != 0;
}

bool equal(Decimal a, Decimal b) noexcept {
    _IDEC_flags flags = 0;
    return bid128_quiet_equal(raw(a), raw(b), &flags) != 0;
}

bool isNegative(Decimal x) noexcept {
    return bid128_isSigned(raw(x)) != 0;
}

// to_chars without a precision gives the shortest digits that read back as the same double, and
// -0.0 keeps its sign as "-0". NaN and the infinities are taken out first, so it sees finite
// values only.
Decimal fromDouble(double value) {
    if (std::isnan(value)) {
        return nan();
    }
    if (std::isinf(value)) {
        return infinity(value < 0);
    }
    char text[40];
    std::string shortest(text, std::to_chars(text, text + sizeof text, value).ptr);
    return fromText(shortest);
}

double toDouble(Decimal value) noexcept {
    _IDEC_flags flags = 0;
    return bid128_to_binary64(raw(value), Nearest, &flags);
}

// This and the next three operations round once to 34 digits, an exact half to even, unlike the
// writers, which round a half away from zero.
Decimal add(Decimal y, Decimal x) noexcept {
    _IDEC_flags flags = 0;
    return wrap(bid128_add(raw(y), raw(x), Nearest, &flags));
}

Decimal subtract(Decimal y, Decimal x) noexcept {
    _IDEC_flags flags = 0;
    return wrap(bid128_sub(raw(y), raw(x), Nearest, &flags));
}

Decimal multiply(Decimal y, Decimal x) noexcept {
    _IDEC_flags flags = 0;
    return wrap(bid128_mul(raw(y), raw(x), Nearest, &flags));
}

Decimal divide(Decimal y, Decimal x) noexcept {
    // Tested first because the library's division would give an infinity for a nonzero value over
    // zero.
    if (isZero(x)) {
        return nan();
    }
    _IDEC_flags flags = 0;
    return wrap(bid128_div(raw(y), raw(x), Nearest, &flags));
}

// Flips the sign of a zero too, which subtracting from zero would not do: 0 - 0 is +0.
Decimal negate(Decimal x) noexcept {
    return wrap(bid128_negate(raw(x)));
}

// root() reads this text back with parseTyped() after removing the exponent's plus, so the layout
// has to stay within what parseTyped() accepts.
char* writeAutomatic(Decimal value, char* out) noexcept {
    return writeSignificant(value, Shown::displayDigits, out);
}

// setMpfr() hands this text to MPFR and writes the terminator itself at the returned end.
char* writeFull(Decimal value, char* out) noexcept {
    return writeSignificant(value, Shown::allDigits, out);
}

char* writeFullWhereRounded(Decimal value, char* out) noexcept {
    return writeSignificant(value, Shown::digitsBeyondDisplay, out);
}

char* writeFixed(Decimal value, int decimals, char* out) noexcept {
    if (isNaN(value) || isInfinite(value)) {
        return writeSpecial(value, out);
    }
    Digits d = digitsOf(value);
    // Tested before rounding, so a value just under 10^21 may still carry to 22 whole digits. With
    // a sign, the point and 20 decimals that makes 44 characters, within TextCapacity.
    if (!d.digits.empty() && d.exponent >= FixedLimitExponent) {
        return writeAutomatic(value, out);
    }
    roundAt(d, -decimals);
    if (d.digits.empty()) {
        d.negative = false; // a result that rounds to zero shows no sign
    }
    if (d.negative) {
        *out++ = '-';
    }
    // The whole part, then `decimals` digits, from the digits placed by their powers of ten.
    const auto digitAt = [&d](int power) {
        // For 12.5, "125" with exponent 1, power -1 gives index 2, the 5, and power -2 falls past
        // the end and gives 0. Powers above the first digit give a negative index, also 0.
        const int index = d.exponent - power;
        return index >= 0 && index < static_cast<int>(d.digits.size())
                   ? d.digits[static_cast<std::size_t>(index)]
                   : '0';
    };
    // Starts at the units at least, so 0.05 gets its 0 before the point.
    for (int power = std::max(d.digits.empty() ? 0 : d.exponent, 0); power >= 0; --power) {
        *out++ = digitAt(power);
    }
    if (decimals > 0) {
        *out++ = '.';
        for (int power = -1; power >= -decimals; --power) {
            *out++ = digitAt(power);
        }
    }
    return out;
}

char* writeScientific(Decimal value, int decimals, bool engineering, char* out) noexcept {
    if (isNaN(value) || isInfinite(value) || isZero(value)) {
        return writeSpecial(value, out);
    }
    Digits d = digitsOf(value);
    const auto lead = [engineering](int exponent) {
        // How many digits beyond the first go before the point. C++ remainders take the dividend's
        // sign, hence the added 3: exponent -4 gives -1, then 2, so 0.00012 is written 120e-6.
        return engineering ? ((exponent % 3) + 3) % 3 : 0;
    };
    if (decimals < 0) {
        roundAt(d, d.exponent - DisplayDigits + 1);
    } else {
        // A carry into the next power of ten leaves 1 and zeros, which the new exponent lays out.
        roundAt(d, d.exponent - lead(d.exponent) - decimals);
    }
    // Worked out again because rounding may have raised the exponent: 999.96 in engineering form
    // with one decimal becomes "1" with exponent 3, so one digit leads and the text is 1.0e+3.
    const int whole = lead(d.exponent) + 1;
    const int count =
        decimals < 0 ? std::max(static_cast<int>(d.digits.size()), whole) : whole + decimals;
    // Only ever pads, putting back zeros that roundAt() dropped: rounding leaves at most `count`
    // digits, and a carry leaves just one.
    d.digits.resize(static_cast<std::size_t>(count), '0');
    if (d.negative) {
        *out++ = '-';
    }
    out = copyText(std::string_view(d.digits).substr(0, static_cast<std::size_t>(whole)), out);
    if (count > whole) {
        *out++ = '.';
        out = copyText(std::string_view(d.digits).substr(static_cast<std::size_t>(whole)), out);
    }
    // Each extra digit before the point lowers the exponent shown by one.
    const int exponent = d.exponent - whole + 1;
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    return std::to_chars(out, out + 8, exponent < 0 ? -exponent : exponent).ptr;
}

} // namespace orvane::decimal
