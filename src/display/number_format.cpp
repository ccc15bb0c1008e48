#include "display/number_format.h"

#include "engine/key_labels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvane {
namespace {

// The base text plus at most one "," for every three characters.
constexpr std::size_t GroupedCapacity = number::TextCapacity + number::TextCapacity / 3 + 1;

char* copyText(std::string_view text, char* out) noexcept {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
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

namespace {

// The standard text's grouping: "," between every three digits before the point or the
// exponent.
std::string grouped(std::string_view text) {
    char out[GroupedCapacity];
    char* end = out;
    // The fraction and the exponent pass through untouched: a decimal exponent has up to four
    // digits (1e-6176), which the rule would group.
    std::string_view first = text.substr(0, text.find_first_of(".e"));
    if (!first.empty() && first.front() == '-') {
        *end++ = '-';
        first.remove_prefix(1);
    }
    end = groupInto(first, end);
    end = copyText(text.substr(first.data() + first.size() - text.data()), end);
    return std::string(out, static_cast<std::size_t>(end - out));
}

} // namespace

std::string fmt(std::int64_t decimalPlaces, bool thousandsSep, Number value) {
    if (number::isNaN(value)) {
        return "Error";
    }

    char base[number::TextCapacity];
    // Above 20 decimals the digits would only show the double's binary noise, so 20 is the cap.
    const char* const baseEnd =
        decimalPlaces < 0
            ? number::writeAutomatic(value, base)
            : number::writeFixed(value, static_cast<int>(std::min(decimalPlaces, MaxDecimalPlaces)),
                                 base);
    const std::string_view text(base, static_cast<std::size_t>(baseEnd - base));
    return thousandsSep ? grouped(text) : std::string(text);
}

std::string fmt(const NumberStyle& style, Number value) {
    if (style.notation == Notation::standard || number::isNaN(value) || number::isZero(value) ||
        number::isInfinite(value)) {
        return fmt(style.decimalPlaces, style.thousandsSep, value);
    }
    char text[number::TextCapacity];
    const int decimals = style.decimalPlaces < 0
                             ? -1
                             : static_cast<int>(std::min(style.decimalPlaces, MaxDecimalPlaces));
    const char* const end =
        number::writeScientific(value, decimals, style.notation == Notation::engineering, text);
    return std::string(text, static_cast<std::size_t>(end - text));
}

std::string fullText(const NumberStyle& style, Number value) {
    if (style.decimalPlaces >= 0 || number::isNaN(value)) {
        return {};
    }
    char text[number::TextCapacity];
    const std::string_view full(text,
                                static_cast<std::size_t>(number::writeFull(value, text) - text));
    return style.thousandsSep ? grouped(full) : std::string(full);
}

namespace detail {

std::string groupDigits(std::string_view text) {
    std::string result(text.size() + text.size() / 3, '\0');
    result.resize(static_cast<std::size_t>(groupInto(text, result.data()) - result.data()));
    return result;
}

} // namespace detail

} // namespace orvane
