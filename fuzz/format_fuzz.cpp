// Formats arbitrary doubles and 34-digit decimals with arbitrary decimal places, with and
// without separators, in the three notations, and checks what a reader of the display relies
// on: automatic texts read back as the same double (a decimal's as its value rounded to 16
// digits, or exactly for an integer below 10^34), separators only group the digits before the
// point, exponents of the engineering texts are multiples of three, nothing is ever empty.
// Decimal texts are compared with the exact value decoded from the bits of its encoding.
//
// Input layout (corpus files are made with printf):
//   byte 0, bit 0: the value is the text after the header (a short decimal such as
//                  "1.005" or "-1e21", read with std::from_chars, or for a decimal a typed
//                  literal); else 8 raw bytes (16 for a decimal: low word, then high word)
//   byte 0, bits 1-2: decimal places: 0 automatic (-1); 1 the next byte mod 22, minus 1
//                  (-1..20); 2 the next byte as int8; 3 the next 8 bytes as int64
//   byte 0, bit 3: the value is a decimal
// Missing bytes count as zeros.

#include "display/number_format.h"
#include "engine/decimal.h"
#include "engine/number.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

using namespace orvane;

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size) {}

    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    template <typename T> T raw() {
        unsigned char bytes[sizeof(T)] = {};
        const std::size_t n = std::min(sizeof(T), size_ - pos_);
        std::memcpy(bytes, data_ + pos_, n);
        pos_ += n;
        return std::bit_cast<T>(bytes);
    }

    std::string_view rest() {
        const std::string_view text(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

[[noreturn]] void fail(const char* what, std::int64_t places, double value,
                       const std::string& text) {
    std::fprintf(stderr, "format_fuzz: %s: places %lld, value %a, text \"%s\"\n", what,
                 static_cast<long long>(places), value, text.c_str());
    std::abort();
}

std::uint64_t bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string withoutCommas(std::string text) {
    std::erase(text, ',');
    return text;
}

// No comma after the point or in an exponent; before them, the unsigned digits form groups
// of one to three digits and then of exactly three. Anything else there (an exponent form,
// "Infinity") takes no comma at all.
bool wellGrouped(std::string_view grouped) {
    const std::size_t stop = grouped.find_first_of(".e");
    if (grouped.find(',', stop) != std::string_view::npos) {
        return false;
    }
    std::string_view head = grouped.substr(0, stop);
    if (head.starts_with('-')) {
        head.remove_prefix(1);
    }
    if (!std::all_of(head.begin(), head.end(), [](char c) { return isDigit(c) || c == ','; })) {
        return head.find(',') == std::string_view::npos;
    }
    std::size_t groupStart = 0;
    for (bool first = true;; first = false) {
        const std::size_t comma = std::min(head.find(',', groupStart), head.size());
        const std::size_t length = comma - groupStart;
        if (length == 0 || length > 3 || (!first && length != 3)) {
            return false;
        }
        if (comma == head.size()) {
            return true;
        }
        groupStart = comma + 1;
    }
}

void checkAutomatic(std::int64_t places, double value, const std::string& text) {
    if (std::isinf(value)) {
        if (text != (value > 0 ? "Infinity" : "-Infinity")) {
            fail("infinity", places, value, text);
        }
        return;
    }
    if (std::trunc(value) == value && std::fabs(value) < 1e15) {
        std::int64_t n = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        const std::string_view digits = std::string_view(text).substr(text.front() == '-');
        const bool canonical = text == "0" || (!digits.empty() && digits.front() != '0');
        if (ec != std::errc{} || end != text.data() + text.size() || !canonical ||
            n != static_cast<std::int64_t>(value)) {
            fail("integral value not shown as its integer", places, value, text);
        }
        return;
    }
    double back = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    if (ec != std::errc{} || end != text.data() + text.size() || bits(back) != bits(value)) {
        fail("automatic text does not read back", places, value, text);
    }
    const bool exponential = text.find('e') != std::string::npos;
    const double magnitude = std::fabs(value);
    if (exponential != (magnitude >= 1e21 || magnitude < 1e-6)) {
        fail("exponent form outside 1e-6..1e21", places, value, text);
    }
    if (!exponential && text.find('.') == std::string::npos) {
        fail("plain shortest text without a point", places, value, text);
    }
}

void checkFixed(std::int64_t places, double value, const std::string& text,
                const std::string& automatic) {
    if (std::isinf(value) || std::fabs(value) >= 1e21) {
        if (text != automatic) {
            fail("large value not in its shortest text", places, value, text);
        }
        return;
    }
    const auto decimals = static_cast<std::size_t>(std::min<std::int64_t>(places, 20));
    const std::size_t point = text.find('.');
    const std::size_t shown = point == std::string::npos ? 0 : text.size() - point - 1;
    if ((decimals == 0) != (point == std::string::npos) || shown != decimals) {
        fail("wrong number of decimals", places, value, text);
    }
    double back = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        fail("fixed text is not a number", places, value, text);
    }
    // Rounded to the last shown decimal: off by at most half of it, plus the rounding of
    // the read-back itself.
    const double halfUnit = 0.5 * std::pow(10.0, -static_cast<double>(decimals));
    const double slack = 4 * std::numeric_limits<double>::epsilon() *
                         std::max({std::fabs(value), std::fabs(back), halfUnit});
    if (!(std::fabs(back - value) <= halfUnit + slack)) {
        fail("fixed text too far from the value", places, value, text);
    }
}

void checkOne(std::int64_t places, double value) {
    const std::string plain = fmt(places, false, value);
    const std::string grouped = fmt(places, true, value);
    if (plain.empty() || grouped.empty()) {
        fail("empty text", places, value, plain);
    }
    if (std::isnan(value)) {
        if (plain != "Error" || grouped != "Error") {
            fail("NaN not shown as Error", places, value, grouped);
        }
        return;
    }
    if (plain.find(',') != std::string::npos) {
        fail("separator without thousandsSep", places, value, plain);
    }
    if (withoutCommas(grouped) != plain) {
        fail("grouping changed more than commas", places, value, grouped);
    }
    if (!wellGrouped(grouped)) {
        fail("commas misplaced", places, value, grouped);
    }

    const std::string automatic = fmt(-1, false, value);
    if (places < 0) {
        if (plain != automatic) {
            fail("negative places differ from -1", places, value, plain);
        }
        checkAutomatic(places, value, plain);
        return;
    }
    if (places > 20 && plain != fmt(20, false, value)) {
        fail("places above 20 differ from 20", places, value, plain);
    }
    checkFixed(places, value, plain, automatic);
}

// Scientific and engineering texts: one digit, or one to three, before the point, a nonzero
// first digit, the exponent a multiple of three in engineering; automatic texts read back
// exactly, fixed ones within half a unit of their last digit. Zero, the infinities and NaN keep
// their standard texts.
void checkNotation(std::int64_t places, double value) {
    for (const Notation notation : {Notation::scientific, Notation::engineering}) {
        const std::string text = fmt(NumberStyle{places, true, notation}, value);
        if (std::isnan(value) || std::isinf(value) || value == 0.0) {
            if (text != fmt(places, true, value)) {
                fail("special value not in its standard text", places, value, text);
            }
            continue;
        }
        const std::size_t e = text.find('e');
        const std::size_t sign = text.front() == '-' ? 1 : 0;
        const std::size_t point = std::min(text.find('.'), e);
        const std::size_t whole = point - sign;
        int exponent = 0;
        const auto [expEnd, expEc] =
            std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0),
                            text.data() + text.size(), exponent);
        if (e == std::string::npos || expEc != std::errc{} || text[sign] == '0' ||
            (notation == Notation::scientific ? whole != 1
                                              : whole < 1 || whole > 3 || exponent % 3 != 0)) {
            fail("notation text badly laid out", places, value, text);
        }
        double back = 0.0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
        if (end != text.data() + text.size() ||
            (ec != std::errc{} && (ec != std::errc::result_out_of_range || places < 0))) {
            fail("notation text is not a number", places, value, text);
        }
        if (ec == std::errc::result_out_of_range) {
            // The largest doubles may round to a text above the largest double (2e+308).
            continue;
        }
        if (places < 0) {
            if (bits(back) != bits(value)) {
                fail("automatic notation text does not read back", places, value, text);
            }
            continue;
        }
        const std::size_t decimals = point == e ? 0 : e - point - 1;
        if (decimals != static_cast<std::size_t>(std::min<std::int64_t>(places, 20))) {
            fail("wrong number of decimals in notation", places, value, text);
        }
        const double unit = std::pow(10.0, exponent - static_cast<double>(decimals));
        const double slack = 4 * std::numeric_limits<double>::epsilon() * std::fabs(value);
        if (!(std::fabs(back - value) <= 0.5 * unit + slack)) {
            fail("notation text too far from the value", places, value, text);
        }
    }
}

// A decimal value exactly: digits x 10^exponent, without leading or trailing zeros (zero has
// no digits).
struct Exact {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool operator==(const Exact&) const = default;
    // The exponent of the leading digit. Precondition: not zero.
    int lead() const { return exponent + static_cast<int>(digits.size()) - 1; }
};

Exact normalized(bool negative, std::string digits, int exponent) {
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return {};
    }
    digits.erase(0, first);
    const std::size_t last = digits.find_last_not_of('0');
    exponent += static_cast<int>(digits.size() - 1 - last);
    digits.erase(last + 1);
    return {negative, std::move(digits), exponent};
}

// The value of a decimal128 in the binary integer encoding, read from its bits: the coefficient
// below 2^113 with a 14-bit exponent biased by 6176; a coefficient above 10^34 - 1, like every
// one of the other combination form, reads as zero. Nothing for an infinity or a NaN.
std::optional<Exact> decodeDecimal(decimal::Decimal d) {
    constexpr int Bias = 6176;
    const bool negative = (d.high >> 63) != 0;
    if (((d.high >> 59) & 0xF) == 0xF) {
        return std::nullopt;
    }
    if (((d.high >> 61) & 3) == 3) {
        return normalized(negative, "0", 0);
    }
    const int exponent = static_cast<int>((d.high >> 49) & 0x3FFF) - Bias;
    const unsigned __int128 coefficient =
        (static_cast<unsigned __int128>(d.high & ((std::uint64_t{1} << 49) - 1)) << 64) | d.low;
    unsigned __int128 limit = 1;
    for (int i = 0; i < 34; ++i) {
        limit *= 10;
    }
    if (coefficient >= limit) {
        return normalized(negative, "0", 0);
    }
    std::string digits;
    for (unsigned __int128 c = coefficient; c != 0; c /= 10) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(c % 10)));
    }
    return normalized(negative, digits.empty() ? "0" : digits, exponent);
}

// Reads -?digits(.digits)?(e[+-]?digits)? exactly; nothing for any other text.
std::optional<Exact> readExact(std::string_view text) {
    const bool negative = text.starts_with('-');
    text.remove_prefix(negative ? 1 : 0);
    std::string digits;
    int exponent = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        digits += text[i];
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    if (i < text.size() && text[i] == '.') {
        const std::size_t start = ++i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            digits += text[i];
            --exponent;
        }
        if (i == start) {
            return std::nullopt;
        }
    }
    if (i < text.size() && text[i] == 'e') {
        ++i;
        const std::size_t sign = i < text.size() && (text[i] == '+' || text[i] == '-') ? 1 : 0;
        int e = 0;
        const auto [end, ec] =
            std::from_chars(text.data() + i + sign, text.data() + text.size(), e);
        if (ec != std::errc{} || end != text.data() + text.size() ||
            end == text.data() + i + sign) {
            return std::nullopt;
        }
        exponent += text[i] == '-' ? -e : e;
        i = text.size();
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    return normalized(negative, digits, exponent);
}

// Rounded to a multiple of 10^position, an exact half away from zero.
Exact roundAt(const Exact& x, int position) {
    if (x.digits.empty() || x.exponent >= position) {
        return x;
    }
    const auto dropped = static_cast<std::size_t>(position - x.exponent);
    if (dropped > x.digits.size()) {
        return {};
    }
    std::string kept = "0" + x.digits.substr(0, x.digits.size() - dropped);
    if (x.digits[x.digits.size() - dropped] >= '5') {
        std::size_t i = kept.size();
        while (kept[--i] == '9') {
            kept[i] = '0';
        }
        ++kept[i];
    }
    return normalized(x.negative, kept, position);
}

Exact roundToDigits(const Exact& x, int digits) {
    return x.digits.empty() ? x : roundAt(x, x.lead() - digits + 1);
}

int floorDiv3(int n) {
    return n >= 0 ? n / 3 : -((-n + 2) / 3);
}

[[noreturn]] void failDecimal(const char* what, std::int64_t places, decimal::Decimal d,
                              const std::string& text) {
    std::fprintf(stderr, "format_fuzz: %s: places %lld, decimal %016llx%016llx, text \"%s\"\n",
                 what, static_cast<long long>(places), static_cast<unsigned long long>(d.high),
                 static_cast<unsigned long long>(d.low), text.c_str());
    std::abort();
}

// A text that must read as the exact value `want`.
void expectValue(std::string_view text, const Exact& want, const char* what, std::int64_t places,
                 decimal::Decimal d) {
    const std::optional<Exact> read = readExact(text);
    // Zero's sign is checked where it matters, not here.
    if (!read || (read->digits.empty() ? !want.digits.empty() : *read != want)) {
        failDecimal(what, places, d, std::string(text));
    }
}

void checkDecimal(std::int64_t places, Number value) {
    const decimal::Decimal d = value.decimalValue();
    const std::string plain = fmt(places, false, value);
    const std::string grouped = fmt(places, true, value);
    if (plain.empty() || grouped.empty()) {
        failDecimal("empty text", places, d, plain);
    }
    if (decimal::isNaN(d)) {
        if (plain != "Error" || grouped != "Error") {
            failDecimal("NaN not shown as Error", places, d, grouped);
        }
        return;
    }
    if (plain.find(',') != std::string::npos || withoutCommas(grouped) != plain ||
        !wellGrouped(grouped)) {
        failDecimal("commas misplaced", places, d, grouped);
    }
    const std::optional<Exact> exact = decodeDecimal(d);
    if (!exact) {
        if (plain != (decimal::isNegative(d) ? "-Infinity" : "Infinity")) {
            failDecimal("infinity", places, d, plain);
        }
        return;
    }

    const std::string automatic = fmt(-1, false, value);
    const bool integral = exact->digits.empty() || (exact->exponent >= 0 && exact->lead() < 34);
    const Exact shown = integral ? *exact : roundToDigits(*exact, 16);
    expectValue(automatic, shown, "automatic text is not the value to 16 digits", places, d);
    if (integral && automatic.find_first_of(".e") != std::string::npos) {
        failDecimal("integer below 10^34 not written in full", places, d, automatic);
    }
    if (!integral &&
        (automatic.find('e') != std::string::npos) == (shown.lead() >= -6 && shown.lead() <= 20)) {
        failDecimal("exponent form outside 1e-6..1e21", places, d, automatic);
    }
    // A value that rounds to a whole number of 16 digits (12345678901234570000) is written as
    // the binary model writes such a double: without a point.
    if (!integral && shown.exponent < 0 && automatic.find_first_of(".e") == std::string::npos) {
        failDecimal("plain automatic text without a point", places, d, automatic);
    }
    const std::string full = fullText(NumberStyle{-1, true, Notation::standard}, value);
    expectValue(full.empty() ? automatic : withoutCommas(full), *exact,
                "full text is not the exact value", places, d);

    if (places >= 0) {
        const int decimals = static_cast<int>(std::min<std::int64_t>(places, MaxDecimalPlaces));
        if (!exact->digits.empty() && exact->lead() >= 21) {
            if (plain != automatic) {
                failDecimal("large value not in its automatic text", places, d, plain);
            }
        } else {
            const std::size_t point = plain.find('.');
            const std::size_t count = point == std::string::npos ? 0 : plain.size() - point - 1;
            if ((decimals == 0) != (point == std::string::npos) ||
                count != static_cast<std::size_t>(decimals)) {
                failDecimal("wrong number of decimals", places, d, plain);
            }
            const Exact rounded = roundAt(*exact, -decimals);
            expectValue(plain, rounded, "fixed text is not the value rounded", places, d);
            if (rounded.digits.empty() && plain.starts_with('-')) {
                failDecimal("a value rounded to zero keeps its sign", places, d, plain);
            }
        }
    }

    for (const Notation notation : {Notation::scientific, Notation::engineering}) {
        const std::string text = fmt(NumberStyle{places, true, notation}, value);
        if (exact->digits.empty()) {
            if (text != grouped) {
                failDecimal("zero not in its standard text", places, d, text);
            }
            continue;
        }
        const std::size_t e = text.find('e');
        const std::size_t sign = text.front() == '-' ? 1 : 0;
        const std::size_t point = std::min(text.find('.'), e);
        const std::size_t whole = point - sign;
        const std::optional<Exact> read = readExact(text);
        const int exponent = read ? read->lead() - static_cast<int>(whole) + 1 : 0;
        if (e == std::string::npos || !read || text[sign] == '0' ||
            (notation == Notation::scientific
                 ? whole != 1
                 : whole < 1 || whole > 3 || floorDiv3(exponent) * 3 != exponent)) {
            failDecimal("notation text badly laid out", places, d, text);
        }
        if (places < 0) {
            expectValue(text, roundToDigits(*exact, 16), "automatic notation text", places, d);
            continue;
        }
        const int decimals = static_cast<int>(std::min<std::int64_t>(places, MaxDecimalPlaces));
        const std::size_t count = point == e ? 0 : e - point - 1;
        if (count != static_cast<std::size_t>(decimals)) {
            failDecimal("wrong number of decimals in notation", places, d, text);
        }
        const int lead = exact->lead();
        const int unit = (notation == Notation::scientific ? lead : 3 * floorDiv3(lead)) - decimals;
        expectValue(text, roundAt(*exact, unit), "notation text is not the value rounded", places,
                    d);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const std::uint8_t header = in.byte();
    std::int64_t places = -1;
    switch ((header >> 1) & 3) {
    case 1:
        places = in.byte() % 22 - 1;
        break;
    case 2:
        places = static_cast<std::int8_t>(in.byte());
        break;
    case 3:
        places = in.raw<std::int64_t>();
        break;
    default:
        break;
    }

    if ((header & 8) != 0) {
        decimal::Decimal d;
        if ((header & 1) != 0) {
            const std::optional<decimal::Decimal> typed =
                decimal::parseTyped(in.rest().substr(0, 80));
            if (!typed) {
                return 0;
            }
            d = *typed;
        } else {
            d.low = in.raw<std::uint64_t>();
            d.high = in.raw<std::uint64_t>();
        }
        const Number value = Number::fromDecimal(d);
        checkDecimal(places, value);
        checkDecimal(places >= 0 ? -1 - places : std::min<std::int64_t>(-1 - places, 20), value);
        return 0;
    }

    double value = 0.0;
    if ((header & 1) != 0) {
        const std::string_view text = in.rest().substr(0, 40);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc{}) {
            return 0;
        }
    } else {
        value = in.raw<double>();
    }

    checkOne(places, value);
    // The same value in the other mode, so that every input exercises both.
    checkOne(places >= 0 ? -1 - places : std::min<std::int64_t>(-1 - places, 20), value);
    checkNotation(places, value);
    return 0;
}
