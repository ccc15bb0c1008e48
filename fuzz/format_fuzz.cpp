// Formats arbitrary doubles with arbitrary decimal places, with and without separators, in the
// three notations, and checks what a reader of the display relies on: automatic texts read
// back as the same double, separators only group the digits before the point, exponents of the
// engineering texts are multiples of three, nothing is ever empty.
//
// Input layout (corpus files are made with printf):
//   byte 0, bit 0: the value is the text after the header (a short decimal such as
//                  "1.005" or "-1e21", read with std::from_chars); else 8 raw bytes
//   byte 0, bits 1-2: decimal places: 0 automatic (-1); 1 the next byte mod 22, minus 1
//                  (-1..20); 2 the next byte as int8; 3 the next 8 bytes as int64
// Missing bytes count as zeros.

#include "display/number_format.h"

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
