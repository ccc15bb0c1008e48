#include "display/number_format.h"

#include "engine/key_labels.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace orvane {
namespace {

// Integral values below this magnitude show as integers in automatic mode.
constexpr double IntegerLimit = 1e15;
// From this magnitude on, fixed mode falls back to the shortest text.
constexpr double FixedLimit = 1e21;

// Large enough for every base text: a fixed text below 10^21 with 20 decimals has at most
// 1 + 21 + 1 + 20 characters, a shortest text at most 25.
constexpr std::size_t BaseCapacity = 64;
// The base text plus at most one "," for every three characters.
constexpr std::size_t GroupedCapacity = BaseCapacity + BaseCapacity / 3 + 1;

char* copyText(std::string_view text, char* out) noexcept {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* fillZeros(int count, char* out) noexcept {
    std::memset(out, '0', static_cast<std::size_t>(count));
    return out + count;
}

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

char* writeAutomatic(double value, char* out) noexcept {
    // Infinities fail the magnitude test and take the shortest text.
    if (std::trunc(value) == value && std::fabs(value) < IntegerLimit) {
        // Negative zero converts to the integer 0 and shows no sign.
        return std::to_chars(out, out + 24, static_cast<std::int64_t>(value)).ptr;
    }
    return writeShortest(value, out);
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

char* writeFixed(double value, int decimals, char* out) noexcept {
    if (!(std::fabs(value) < FixedLimit)) {
        return writeShortest(value, out);
    }
    if (isExactTie(value, decimals)) {
        // An exact half goes away from zero (2.5 shows 3, 0.125 with 2 decimals 0.13), as
        // people round by hand; the conversion alone would round it to even. A tie has exactly
        // one more decimal, a 5, so its exact text is short: drop the 5 and round up by hand.
        char* end =
            std::to_chars(out, out + BaseCapacity, value, std::chars_format::fixed, decimals + 1)
                .ptr;
        end -= decimals == 0 ? 2 : 1;
        return roundUpLastDigit(out, end);
    }
    char* const end =
        std::to_chars(out, out + BaseCapacity, value, std::chars_format::fixed, decimals).ptr;
    // A result that rounds to zero shows no sign, as zero does in automatic mode.
    if (*out == '-' && std::all_of(out + 1, end, [](char c) { return c == '0' || c == '.'; })) {
        std::memmove(out, out + 1, static_cast<std::size_t>(end - out - 1));
        return end - 1;
    }
    return end;
}

using keys::isDigit;

bool isWordChar(char c) noexcept {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// out must have room for text.size() + text.size() / 3 characters.
char* groupInto(std::string_view text, char* out) noexcept {
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (!isDigit(text[i])) {
            *out++ = text[i++];
            continue;
        }
        std::size_t runEnd = i + 1;
        while (runEnd < size && isDigit(text[runEnd])) {
            ++runEnd;
        }
        // Only the run's first digit can sit at a word boundary: the one before it may be
        // a non-word character or the start of the text.
        if (i > 0 && isWordChar(text[i - 1]) && (runEnd - i) % 3 == 0) {
            *out++ = ',';
        }
        *out++ = text[i++];
        for (; i < runEnd; ++i) {
            if ((runEnd - i) % 3 == 0) {
                *out++ = ',';
            }
            *out++ = text[i];
        }
    }
    return out;
}

} // namespace

std::string fmt(std::int64_t decimalPlaces, bool thousandsSep, double value) {
    if (std::isnan(value)) {
        return "Error";
    }

    char base[BaseCapacity];
    // Above 20 decimals the digits would only show the double's binary noise, so 20 is the cap.
    const char* const baseEnd =
        decimalPlaces < 0
            ? writeAutomatic(value, base)
            : writeFixed(value, static_cast<int>(std::min(decimalPlaces, MaxDecimalPlaces)), base);
    const std::string_view text(base, static_cast<std::size_t>(baseEnd - base));
    if (!thousandsSep) {
        return std::string(text);
    }

    char grouped[GroupedCapacity];
    char* out = grouped;
    std::string_view first = text.substr(0, text.find('.'));
    if (!first.empty() && first.front() == '-') {
        *out++ = '-';
        first.remove_prefix(1);
    }
    out = groupInto(first, out);
    // The fraction passes through untouched; an exponent text such as 1e+21 has no point,
    // but the grouping rule leaves it as it is (one digit, then at most three after a sign).
    out = copyText(text.substr(first.data() + first.size() - text.data()), out);
    return std::string(grouped, static_cast<std::size_t>(out - grouped));
}

namespace detail {

std::string groupDigits(std::string_view text) {
    std::string result(text.size() + text.size() / 3, '\0');
    result.resize(static_cast<std::size_t>(groupInto(text, result.data()) - result.data()));
    return result;
}

} // namespace detail

} // namespace orvane
