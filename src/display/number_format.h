#pragma once

#include "engine/number.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The decimal places meaning "automatic" (any negative count does).
inline constexpr std::int64_t AutomaticDecimals = -1;
// The most fixed decimals the formatter writes; more count as this many.
inline constexpr std::int64_t MaxDecimalPlaces = 20;

// The text a display row shows for a stack value (and what a double click copies).
// decimalPlaces < 0: automatic, integral values below 10^15 as integers, every other value
// in the shortest text that reads back as the same value (1e+21, 1.5e-7, "Infinity").
// 0..20: that many decimals, rounded from the exact value (above 20 counts
// as 20); magnitudes of 10^21 and more and the infinities keep the shortest text.
// thousandsSep puts "," between every three digits before the point, never after it or in
// an exponent. The point is always ".", whatever the locale. Never empty; NaN is "Error".
// Pure and thread-safe.
std::string fmt(std::int64_t decimalPlaces, bool thousandsSep, Number value);

// How a value's digits are laid out: as above, or with an exponent for every value.
enum class Notation { standard, scientific, engineering };

// The display settings that shape a value's text.
struct NumberStyle {
    std::int64_t decimalPlaces = AutomaticDecimals;
    bool thousandsSep = false;
    Notation notation = Notation::standard;

    bool operator==(const NumberStyle&) const = default;
};

// The text in a style. Standard is fmt() above. Scientific writes one digit before the point,
// engineering one to three with an exponent that is a multiple of three; both with
// `decimalPlaces` decimals (automatic: the shortest digits that read back as the value, or for a
// decimal value the sixteen digits that the automatic text shows), then the exponent as in the
// standard texts (1.2346e+4, 12.346e+3, -5e-7). Thousands separators do not apply to them; zero,
// the infinities and NaN keep their standard texts.
std::string fmt(const NumberStyle& style, Number value);

// Every digit a decimal value holds, where fmt() in automatic mode rounds some away: the
// standard layout of all (up to 34) of them, grouped as fmt() groups, for a tooltip or a screen
// reader. "" when fmt() already shows every digit, in fixed mode and for binary values.
std::string fullText(const NumberStyle& style, Number value);

namespace detail {

// Inserts "," where the ECMAScript regular expression \B(?=(\d{3})+(?!\d)) matches in
// text: before every digit that is not at a word boundary and starts a run of digits whose
// length is a positive multiple of 3. fmt() applies it to the unsigned part before the point.
std::string groupDigits(std::string_view text);

} // namespace detail

} // namespace orvane
