#include "engine/binary.h"

#include "engine/text_writing.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace orvane::binary {
namespace {

using orvane::detail::copyText;
using orvane::detail::fillZeros;

// Far beyond any exponent a double can reach, yet small enough that sums stay in range.
constexpr std::int64_t ExponentCap = std::int64_t{1} << 50;

std::int64_t capped(std::size_t n) noexcept {
    return static_cast<std::int64_t>(std::min<std::size_t>(n, ExponentCap));
}

constexpr bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// Integral values below this magnitude show as integers in automatic mode.
constexpr double IntegerLimit = 1e15;
// From this magnitude on, fixed mode falls back to the shortest text.
constexpr double FixedLimit = 1e21;

// A fixed text below 10^21 with 20 decimals has at most 1 + 21 + 1 + 20 characters, a shortest
// text at most 25.
static_assert(TextCapacity >= 43);

// Shortest round-trip text: the fewest significant digits (std::to_chars picks them and the
// nearest among equals), laid out plainly for decimal exponents -6..20, else as d.ddde±x.
char* writeShortest(double value, char* out) noexcept {
    if (std::isinf(value)) {
        return copyText(value < 0 ? std::string_view("-Infinity") : "Infinity", out);
    }

    char sci[32];
    const char* const sciEnd =
        std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char* p = sci;
    if (*p == '-') {
        *out++ = '-';
        ++p;
    }

    char digits[24];
    int count = 0;
    digits[count++] = *p++;
    if (*p == '.') {
        ++p;
        while (*p != 'e') {
            digits[count++] = *p++;
        }
    }
    ++p; // 'e'
    const bool negativeExponent = *p++ == '-';
    int exponent = 0;
    while (p != sciEnd) {
        exponent = exponent * 10 + (*p++ - '0');
    }
    if (negativeExponent) {
        exponent = -exponent;
    }

    if (exponent < -6 || exponent > 20) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            out = copyText({digits + 1, static_cast<std::size_t>(count - 1)}, out);
        }
        *out++ = 'e';
        *out++ = negativeExponent ? '-' : '+';
        return std::to_chars(out, out + 4, negativeExponent ? -exponent : exponent).ptr;
    }
    if (exponent >= count - 1) {
        out = copyText({digits, static_cast<std::size_t>(count)}, out);
        out = fillZeros(exponent - count + 1, out);
        return copyText(".0", out);
    }
    if (exponent >= 0) {
        const auto whole = static_cast<std::size_t>(exponent + 1);
        out = copyText({digits, whole}, out);
        *out++ = '.';
        return copyText({digits + whole, static_cast<std::size_t>(count) - whole}, out);
    }
    out = copyText("0.", out);
    out = fillZeros(-exponent - 1, out);
    return copyText({digits, static_cast<std::size_t>(count)}, out);
}

// True when the exact value of the double lies halfway between two texts with `decimals`
// decimals: with value = m * 2^e and m odd, that is exactly when e == -decimals - 1.
bool isExactTie(double value, int decimals) noexcept {
    int e = 0;
    const double fraction = std::frexp(std::fabs(value), &e);
    if (fraction == 0.0) {
        return false;
    }
    auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    e -= 53;
    const int zeros = std::countr_zero(m);
    return e + zeros == -decimals - 1;
}

// Rounds the magnitude of a fixed text up by one unit of its last digit, carrying leftwards
// past the point; a carry out of the first digit adds a leading "1".
char* roundUpLastDigit(char* out, char* end) noexcept {
    char* const first = *out == '-' ? out + 1 : out;
    for (char* p = end - 1; p >= first; --p) {
        if (*p == '.') {
            continue;
        }
        if (*p != '9') {
            ++*p;
            return end;
        }
        *p = '0';
    }
    std::memmove(first + 1, first, static_cast<std::size_t>(end - first));
    *first = '1';
    return end + 1;
}

// The significant digits of a finite nonzero value and the power of ten of the first.
struct Significand {
    bool negative = false;
    int count = 0;
    int exponent = 0;
    char digits[32] = {};
};

// Reads a std::to_chars scientific text: -?d(.d+)?e[+-]d+.
Significand readScientific(const char* p, const char* end) noexcept {
    Significand s;
    s.negative = *p == '-';
    p += s.negative ? 1 : 0;
    for (; p != end && *p != 'e'; ++p) {
        if (*p != '.') {
            s.digits[s.count++] = *p;
        }
    }
    ++p; // 'e'
    const bool negativeExponent = *p++ == '-';
    for (; p != end; ++p) {
        s.exponent = s.exponent * 10 + (*p - '0');
    }
    s.exponent = negativeExponent ? -s.exponent : s.exponent;
    return s;
}

// True when the exact value of a finite nonzero double is a whole multiple of 10^power.
bool isMultipleOfPowerOfTen(double value, int power) noexcept {
    int e = 0;
    auto m = static_cast<std::uint64_t>(std::ldexp(std::frexp(std::fabs(value), &e), 53));
    e -= 53;
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros; // value = m * 2^e with m odd
    if (e < power) {
        return false;
    }
    // 5^power must divide m as well; m < 2^53 < 5^23.
    for (int i = 0; i < power; ++i) {
        if (m % 5 != 0) {
            return false;
        }
        m /= 5;
    }
    return true;
}

// The value's first 1 + `precision` significant digits, rounded from its exact value with an
// exact half away from zero (the conversion alone would round it to even).
Significand roundedSignificand(double value, int precision) noexcept {
    char text[48];
    // One digit more is exact when the value lies exactly halfway.
    const char* end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision + 1)
            .ptr;
    Significand longer = readScientific(text, end);
    if (longer.digits[longer.count - 1] == '5' &&
        isMultipleOfPowerOfTen(value, longer.exponent - precision - 1)) {
        --longer.count;
        int i = longer.count - 1;
        for (; i >= 0 && longer.digits[i] == '9'; --i) {
            longer.digits[i] = '0';
        }
        if (i >= 0) {
            ++longer.digits[i];
        } else {
            longer.digits[0] = '1';
            ++longer.exponent;
        }
        return longer;
    }
    end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision)
              .ptr;
    return readScientific(text, end);
}

constexpr int floorMod3(int n) noexcept {
    return ((n % 3) + 3) % 3;
}

} // namespace

std::optional<double> parseTyped(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    const bool negative = i < n && text[i] == '-';
    if (negative) {
        ++i;
    }
    const std::size_t intBegin = i;
    while (i < n && isDigit(text[i])) {
        ++i;
    }
    const std::size_t intEnd = i;
    if (intEnd == intBegin) {
        return std::nullopt;
    }
    std::size_t fracBegin = i;
    std::size_t fracEnd = i;
    if (i < n && text[i] == '.') {
        fracBegin = ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
        }
        fracEnd = i;
    }
    std::int64_t exponent = 0;
    if (i < n && text[i] == 'e') {
        ++i;
        const bool negativeExponent = i < n && text[i] == '-';
        if (negativeExponent) {
            ++i;
        }
        const std::size_t expBegin = i;
        while (i < n && isDigit(text[i])) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), ExponentCap);
            ++i;
        }
        if (i == expBegin) {
            return std::nullopt;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    if (i != n) {
        return std::nullopt;
    }

    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + n, value);
    if (ec == std::errc{} && end == text.data() + n) {
        return value;
    }
    if (ec != std::errc::result_out_of_range) {
        return std::nullopt;
    }

    // from_chars leaves the value alone when it is out of range; the power of ten of the
    // first significant digit tells an overflow from an underflow.
    std::int64_t magnitude = 0;
    std::size_t first = intBegin;
    while (first < intEnd && text[first] == '0') {
        ++first;
    }
    if (first < intEnd) {
        magnitude = capped(intEnd - first - 1);
    } else {
        first = fracBegin;
        while (first < fracEnd && text[first] == '0') {
            ++first;
        }
        magnitude = -capped(first - fracBegin + 1);
    }
    magnitude += exponent;
    const double result = magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -result : result;
}

char* writeAutomatic(double value, char* out) noexcept {
    // Infinities fail the magnitude test and take the shortest text.
    if (std::trunc(value) == value && std::fabs(value) < IntegerLimit) {
        // Negative zero converts to the integer 0 and shows no sign.
        return std::to_chars(out, out + 24, static_cast<std::int64_t>(value)).ptr;
    }
    return writeShortest(value, out);
}

char* writeFixed(double value, int decimals, char* out) noexcept {
    if (!(std::fabs(value) < FixedLimit)) {
        return writeShortest(value, out);
    }
    if (isExactTie(value, decimals)) {
        // An exact half goes away from zero (2.5 shows 3, 0.125 with 2 decimals 0.13), as
        // people round by hand; the conversion alone would round it to even. A tie has exactly
        // one more decimal, a 5, so its exact text is short: drop the 5 and round up by hand.
        char* end =
            std::to_chars(out, out + TextCapacity, value, std::chars_format::fixed, decimals + 1)
                .ptr;
        end -= decimals == 0 ? 2 : 1;
        return roundUpLastDigit(out, end);
    }
    char* const end =
        std::to_chars(out, out + TextCapacity, value, std::chars_format::fixed, decimals).ptr;
    // A result that rounds to zero shows no sign, as zero does in automatic mode.
    if (*out == '-' && std::all_of(out + 1, end, [](char c) { return c == '0' || c == '.'; })) {
        std::memmove(out, out + 1, static_cast<std::size_t>(end - out - 1));
        return end - 1;
    }
    return end;
}

char* writeExact(double value, char* out) noexcept {
    if (isNaN(value)) {
        return copyText("nan", out);
    }
    if (std::isinf(value)) {
        return copyText(value < 0 ? "-inf" : "inf", out);
    }
    return std::to_chars(out, out + TextCapacity, value).ptr;
}

std::optional<double> readExact(std::string_view text) noexcept {
    if (text == "nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text == "inf" || text == "-inf") {
        return infinity(text.front() == '-');
    }
    // from_chars alone would also take "infinity", "nan(1)" and hexadecimal-free oddities.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e';
    });
    double value = zero();
    if (!plain) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

char* writeScientific(double value, int decimals, bool engineering, char* out) noexcept {
    char shortest[32];
    Significand s = readScientific(shortest, std::to_chars(shortest, shortest + sizeof shortest,
                                                           value, std::chars_format::scientific)
                                                 .ptr);
    if (decimals >= 0) {
        // Rounding can carry into a new power of ten, which in engineering notation moves the
        // point and so changes how many digits to round to. When neither exponent agrees with
        // its own rounding, the value rounds to that power of ten itself.
        int exponent = s.exponent;
        if (s.count == 1 && s.digits[0] == '1') {
            // The shortest text may round up to a power of ten that the exact value lies just
            // below; thirty digits of it show the exact value's own power.
            char exact[48];
            exponent = readScientific(exact, std::to_chars(exact, exact + sizeof exact, value,
                                                           std::chars_format::scientific, 30)
                                                 .ptr)
                           .exponent;
        }
        const int guess = engineering ? floorMod3(exponent) : 0;
        s = roundedSignificand(value, decimals + guess);
        if (engineering && floorMod3(s.exponent) != guess) {
            const int carried = s.exponent;
            s = roundedSignificand(value, decimals + floorMod3(carried));
            if (floorMod3(s.exponent) != floorMod3(carried)) {
                s.exponent = std::max(s.exponent, carried);
                s.count = decimals + floorMod3(s.exponent) + 1;
                s.digits[0] = '1';
                std::memset(s.digits + 1, '0', static_cast<std::size_t>(s.count - 1));
            }
        }
    }
    const int whole = engineering ? floorMod3(s.exponent) + 1 : 1;
    const int exponent = s.exponent - whole + 1;
    if (s.negative) {
        *out++ = '-';
    }
    if (s.count <= whole) {
        out = copyText({s.digits, static_cast<std::size_t>(s.count)}, out);
        out = fillZeros(whole - s.count, out);
    } else {
        out = copyText({s.digits, static_cast<std::size_t>(whole)}, out);
        *out++ = '.';
        out = copyText({s.digits + whole, static_cast<std::size_t>(s.count - whole)}, out);
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    return std::to_chars(out, out + 4, exponent < 0 ? -exponent : exponent).ptr;
}

} // namespace orvane::binary
