// GCC 12 with sanitizers warns falsely inside <regex> (std::function in its NFA states).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "display/number_format.h"

#include <QtTest>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

using orvane::fmt;

namespace {

// Stands for the automatic text; everyNegativeDecimalPlacesIsAutomatic() checks that other
// negative counts mean the same.
constexpr std::int64_t Auto = -1;
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Its exact value is 1152921504606846976. The automatic text pads the shortest digits with zeros,
// 1152921504606847000.0, while the fixed text shows the exact digits, so this number tells the two
// apart.
const double TwoTo60 = std::ldexp(1.0, 60);

// The grouping rule as a regular expression, the reference for the hand-written one.
const std::regex& groupingRegex() {
    // Matches an empty place that is followed by digits in groups of three up to a non-digit or
    // the end. \B keeps the place off a word boundary, so 123456 gets no comma in front. Building
    // the object is costly, so it is static and made on the first call.
    static const std::regex re(R"(\B(?=(\d{3})+(?!\d)))", std::regex::ECMAScript);
    return re;
}

// The matches have no length, so replacing them inserts commas and removes nothing: 1234567
// becomes 1,234,567.
std::string regexGroup(const std::string& text) {
    return std::regex_replace(text, groupingRegex(), ",");
}

// The whole grouping step done with the regular expression on an ungrouped text.
std::string regexGroupedText(std::string_view text) {
    // Only the part before the point goes through the expression, because it would group a
    // fraction too: 0.0001234567 would turn into 0.0,001,234,567. A text without a point, such as
    // 1e+100, is passed whole and comes out unchanged, as none of its runs of digits is longer
    // than three.
    const std::size_t point = text.find('.');
    std::string first(text.substr(0, point));
    std::string sign;
    if (!first.empty() && first.front() == '-') {
        sign = "-";
        first.erase(0, 1);
    }
    std::string result = sign + regexGroup(first);
    if (point != std::string_view::npos) {
        result += text.substr(point);
    }
    return result;
}

// The hexadecimal form after the decimal one shows the exact bits in a failure message. The second
// to_chars() is given one character less than the buffer has, which leaves room for the closing
// bracket.
std::string describe(double value) {
    char buf[64];
    char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    *end++ = ' ';
    *end++ = '(';
    end = std::to_chars(end, buf + sizeof buf - 1, value, std::chars_format::hex).ptr;
    *end++ = ')';
    return std::string(buf, end);
}

std::string withoutCommas(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (c != ',') {
            result += c;
        }
    }
    return result;
}

// The whole text must be used up, so a comma or a trailing letter gives nullopt, as does an
// overflow. from_chars() accepts Infinity, so infinities can be read back, but Error cannot.
std::optional<double> readBack(std::string_view text) {
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// An empty text is refused, so callers need no separate test for a missing part.
bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The integer part of a grouped number: 1 to 3 digits, then groups of ",ddd".
bool isWellGrouped(std::string_view digits) {
    // A group with its comma takes four characters, so the length modulo 4 is the length of the
    // first part: 1,234 has 5 characters and leaves 1, 123,456 has 7 and leaves 3. A remainder of
    // 0 cannot occur in a well-formed text, which rules out 1234.
    const std::size_t lead = digits.size() % 4 == 0 ? 0 : digits.size() % 4;
    if (lead == 0 || lead > 3 || !allDigits(digits.substr(0, lead))) {
        return false;
    }
    for (std::size_t i = lead; i < digits.size(); i += 4) {
        if (digits[i] != ',' || !allDigits(digits.substr(i + 1, 3)) || i + 4 > digits.size()) {
            return false;
        }
    }
    return true;
}

// The k-decimal text nearest to the exact value of a finite double below 10^21, an exact tie
// going away from zero, worked out in integers from the double's significand and exponent.
std::string exactFixed(double value, int k) {
    // Standard C++ has neither a 128-bit integer nor a way to print one, hence the extension and
    // the small converter below.
    __extension__ using Wide = unsigned __int128;
    const auto decimal = [](Wide n) {
        // The digits come out last first, so each goes to the front. The loop body runs once even
        // for zero and gives 0 rather than an empty text.
        std::string digits;
        do {
            digits.insert(digits.begin(), char('0' + int(n % 10)));
            n /= 10;
        } while (n != 0);
        return digits;
    };

    int e = 0;
    // frexp() gives a fraction from 0.5 up to but not including 1, and times 2^53 that is a whole
    // number, so nothing is lost. 2.5 is 0.625 * 2^2: m is 5 * 2^50 and e ends as 2 - 53 = -51.
    // Zero gives m = 0.
    const double fraction = std::frexp(std::fabs(value), &e);
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53)); // |value| = m * 2^e
    e -= 53;
    std::string units; // the magnitude times 10^k, rounded
    // A whole number needs no rounding, just k zeros. Below 10^21, which is less than 2^70, e is
    // at most 17 and the shift stays inside 128 bits; a much larger value would lose its top bits.
    if (e >= 0) {
        units = decimal(Wide(m) << e) + std::string(std::size_t(k), '0');
    } else {
        Wide scaled = m;
        for (int i = 0; i < k; ++i) {
            scaled *= 10; // stays below 2^53 * 10^20 < 2^120
        }
        const int shift = -e;
        // This branch also keeps the shifts below 128, the width of Wide, from which on they would
        // be undefined.
        if (shift > 120) {
            units = "0"; // below half a unit
        } else {
            // whole counts the complete units, and rest is what is left over, to be compared with
            // half a unit. For 2.5 and k = 0 the shift is 51: whole is 2 and rest is 2^50, exactly
            // the half, so the result is 3.
            const Wide whole = scaled >> shift;
            const Wide rest = scaled - (whole << shift);
            units = decimal(whole + (rest >= (Wide(1) << (shift - 1)) ? 1 : 0));
        }
    }
    // The text needs at least one digit before the point: 0.05 with k = 2 has units 5, which is
    // padded to 005 and then written 0.05.
    if (units.size() < std::size_t(k) + 1) {
        units.insert(0, std::size_t(k) + 1 - units.size(), '0');
    }
    if (k > 0) {
        units.insert(units.size() - std::size_t(k), 1, '.');
    }
    // A result that rounds to zero loses its sign: -0.001 with two decimals is 0.00, but -0.006 is
    // -0.01.
    const bool zero = units.find_first_not_of("0.") == std::string::npos;
    return (std::signbit(value) && !zero ? "-" : "") + units;
}

// Checks one automatic text: its form, its layout rules and that it reads back as value.
std::optional<std::string> checkAutomatic(double value, const std::string& text) {
    // The integer form is expected below 10^15; from there on even a whole number ends in .0.
    const bool integral = std::trunc(value) == value && std::fabs(value) < 1e15;
    const auto back = readBack(text);
    if (!back) {
        return "does not read back";
    }
    // Negative zero comes here too and must be shown as 0, so the comparison is by value, where
    // -0.0 equals 0.0, and not by bits as further down. A leading zero is allowed only when it is
    // the single digit.
    if (integral) {
        const std::string_view whole = text;
        const std::string_view magnitude = whole.front() == '-' ? whole.substr(1) : whole;
        if (!allDigits(magnitude) || *back != value ||
            (magnitude.size() > 1 && magnitude.front() == '0') || text == "-0") {
            return "is not the integer";
        }
        return std::nullopt;
    }
    if (std::bit_cast<std::uint64_t>(*back) != std::bit_cast<std::uint64_t>(value)) {
        return "does not round-trip";
    }
    // readBack() would accept inf as well, so the exact word is checked.
    if (std::isinf(value)) {
        return text == (value > 0 ? "Infinity" : "-Infinity")
                   ? std::nullopt
                   : std::optional<std::string>("bad infinity");
    }
    // Significant digits and the decimal exponent of the first one.
    std::string digits;
    int exponent = 0;
    const std::size_t e = text.find('e');
    const std::string_view mantissa = std::string_view(text).substr(0, e);
    const std::size_t point = mantissa.find('.');
    if (e != std::string::npos) {
        // from_chars() does not accept a plus sign, so it is stepped over: in 1e+21 the number
        // starts at index 3.
        std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(),
                        exponent);
        // The two forms must not overlap: exponents -6 to 20 belong to the plain form, so 1e-7 and
        // 1e+21 are the nearest powers of ten written with an exponent.
        if (exponent >= -6 && exponent <= 20) {
            return "exponential form inside the plain range";
        }
        const std::size_t lead = mantissa.front() == '-' ? 1 : 0;
        if (point != std::string_view::npos && point != lead + 1) {
            return "exponential mantissa with more than one leading digit";
        }
        if (text[e + 1] != '+' && text[e + 1] != '-') {
            return "exponent without sign";
        }
    } else {
        // Whole numbers below 10^15 were dealt with above, and larger ones show .0, so a point
        // with a digit after it is required here.
        if (point == std::string_view::npos || point + 1 == mantissa.size()) {
            return "plain form without fraction digit";
        }
        int firstDigit = -1;
        for (std::size_t i = 0; i < mantissa.size(); ++i) {
            if (mantissa[i] >= '1' && mantissa[i] <= '9' && firstDigit < 0) {
                firstDigit = static_cast<int>(i);
            }
        }
        // The point takes up a position of its own, so the two cases differ by one: 1234.5 has its
        // point at 4 and its first digit at 0, exponent 3; 0.000001 has them at 1 and 7, exponent
        // -6.
        exponent = firstDigit < static_cast<int>(point) ? static_cast<int>(point) - firstDigit - 1
                                                        : static_cast<int>(point) - firstDigit;
        if (exponent < -6 || exponent > 20) {
            return "plain form outside the plain range";
        }
    }
    for (char c : mantissa) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    // Zeros at either end only place the number and are not counted. 17 significant digits are
    // enough to tell any two doubles apart.
    const std::size_t first = digits.find_first_not_of('0');
    const std::size_t last = digits.find_last_not_of('0');
    if (first == std::string::npos || last - first + 1 > 17) {
        return "more than 17 significant digits";
    }
    return std::nullopt;
}

// Checks that a grouped text is its ungrouped text with commas only before the point.
std::optional<std::string> checkGrouped(const std::string& plain, const std::string& grouped) {
    if (withoutCommas(grouped) != plain) {
        return "differs from the ungrouped text beyond its commas";
    }
    const std::size_t stop = grouped.find_first_of(".e");
    if (stop != std::string::npos && grouped.find(',', stop) != std::string::npos) {
        return "a comma after the point or in the exponent";
    }
    // Without a point or exponent stop is npos, and the whole text is the head. Infinity passes
    // the checks below, as it has neither commas nor digits.
    std::string_view head = std::string_view(grouped).substr(0, stop);
    if (!head.empty() && head.front() == '-') {
        head.remove_prefix(1);
    }
    if (head.find(',') != std::string_view::npos && !isWellGrouped(head)) {
        return "badly placed commas";
    }
    // A text such as 1e+21 stops at the e with a single digit before it, so only whole numbers and
    // texts with a point are tested for missing commas.
    if (stop == std::string::npos || grouped[stop] == '.') {
        if (allDigits(withoutCommas(head)) && !isWellGrouped(head)) {
            return "missing commas";
        }
    }
    return std::nullopt;
}

// Checks a fixed text with k decimals against value.
std::optional<std::string> checkFixed(double value, int k, const std::string& text) {
    // Written as a negated less-than, the test sends infinity this way too. From 10^21 on the
    // fixed text must equal the automatic one, and exactFixed() is kept within its range.
    if (!(std::fabs(value) < 1e21)) {
        return text == fmt(Auto, false, value) ? std::nullopt
                                               : std::optional<std::string>("no shortest fallback");
    }
    const std::size_t point = text.find('.');
    const std::size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
    // No decimals and no point must go together, so a text such as 5. is refused although it has
    // no digits after the point.
    if (decimals != static_cast<std::size_t>(k) || (k == 0) != (point == std::string::npos)) {
        return "wrong number of decimals";
    }
    const std::string_view whole = text;
    const std::string_view magnitude = whole.front() == '-' ? whole.substr(1) : whole;
    if (!allDigits(magnitude.substr(0, magnitude.find('.'))) ||
        (k > 0 && !allDigits(magnitude.substr(magnitude.find('.') + 1)))) {
        return "not a plain decimal";
    }
    // This comparison settles rounding and sign; the checks before it make the message for a badly
    // formed text more telling.
    if (text != exactFixed(value, k)) {
        return "not the nearest k-decimal number (exact: " + exactFixed(value, k) + ")";
    }
    return std::nullopt;
}

} // namespace

class TestNumberFormat : public QObject {
    Q_OBJECT

private slots:
    void workedExamples_data();
    void workedExamples();
    void zeroResultHasNoSign_data();
    void zeroResultHasNoSign();
    void everyNegativeDecimalPlacesIsAutomatic();
    void decimalPlacesAboveTwentyCountAsTwenty();
    void fixedModeUsesExactValue();
    void fixedTiesGoAwayFromZero_data();
    void fixedTiesGoAwayFromZero();
    void fixedTiesInEveryBinade();
    void groupingMatchesRegex_data();
    void groupingMatchesRegex();
    void groupingMatchesRegexOnRandomText();
    void propertiesOfRandomDoubles();
    void decimalTexts_data();
    void decimalTexts();
};

void TestNumberFormat::workedExamples_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("decimalPlaces");
    QTest::addColumn<bool>("thousandsSep");
    QTest::addColumn<QString>("text");

    // The parameter types give each cell the type of its column, which Qt Test checks as a row is
    // filled; Auto is turned into a qint64 on the way.
    const auto row = [](const char* name, double value, qint64 places, bool sep, const char* text) {
        QTest::newRow(name) << value << places << sep << QString::fromUtf8(text);
    };
    row("zero", 0.0, Auto, false, "0");
    row("negative zero shows 0", -0.0, Auto, false, "0");
    row("integer", 42.0, Auto, false, "42");
    row("negative integer", -7.0, Auto, false, "-7");
    row("largest integer shown as integer", 999999999999999.0, Auto, false, "999999999999999");
    row("1e15 leaves the integer form", 1e15, Auto, false, "1000000000000000.0");
    row("fraction above 1e15", 1000000000000000.5, Auto, false, "1000000000000000.5");
    row("short decimal", 0.1, Auto, false, "0.1");
    row("one third", 1.0 / 3.0, Auto, false, "0.3333333333333333");
    row("binary noise is kept", 0.1 + 0.2, Auto, false, "0.30000000000000004");
    row("1e-6 is still plain", 1e-6, Auto, false, "0.000001");
    row("1e-7 is exponential", 1e-7, Auto, false, "1e-7");
    row("negative small exponential", -1.5e-7, Auto, false, "-1.5e-7");
    row("1e20 is still plain", 1e20, Auto, false, "100000000000000000000.0");
    row("2^60 padded with zeros", TwoTo60, Auto, false, "1152921504606847000.0");
    row("1e21 is exponential", 1e21, Auto, false, "1e+21");
    row("large exponential", 1.5e300, Auto, false, "1.5e+300");
    row("positive infinity", Inf, Auto, false, "Infinity");
    row("negative infinity", -Inf, Auto, false, "-Infinity");
    row("NaN", NaN, Auto, false, "Error");
    row("largest double", std::numeric_limits<double>::max(), Auto, false,
        "1.7976931348623157e+308");
    row("smallest subnormal", std::numeric_limits<double>::denorm_min(), Auto, false, "5e-324");

    row("three digits need no comma", 100.0, Auto, true, "100");
    row("four digits get one comma", 1000.0, Auto, true, "1,000");
    row("grouped negative integer", -1234567.0, Auto, true, "-1,234,567");
    row("grouped with fraction", 1234.5, Auto, true, "1,234.5");
    row("grouped negative with fraction", -9876543.21, Auto, true, "-9,876,543.21");
    row("grouped largest integer", 999999999999999.0, Auto, true, "999,999,999,999,999");
    row("grouped 1e15 keeps .0", 1e15, Auto, true, "1,000,000,000,000,000.0");
    row("grouped 2^60", TwoTo60, Auto, true, "1,152,921,504,606,847,000.0");
    row("exponent is not grouped", 1e21, Auto, true, "1e+21");
    row("three-digit exponent is not grouped", -1e100, Auto, true, "-1e+100");
    row("small exponential is not grouped", 1.2345e-10, Auto, true, "1.2345e-10");
    row("fraction digits are not grouped", 0.0001234567, Auto, true, "0.0001234567");
    row("grouped negative infinity", -Inf, Auto, true, "-Infinity");

    row("NaN in fixed mode", NaN, 2, true, "Error");
    row("fixed zero", 0.0, 2, false, "0.00");
    row("fixed rounds", 1234.5678, 2, false, "1234.57");
    row("fixed grouped", 1234.5678, 2, true, "1,234.57");
    row("fixed no decimals grouped", -1234567.891, 0, true, "-1,234,568");
    row("fixed no decimals has no point", 123456789.0, 0, true, "123,456,789");
    row("fixed one third", 1.0 / 3.0, 4, false, "0.3333");
    row("fixed pads with zeros", 2.0, 8, false, "2.00000000");
    // The stored double is a little below 1.005, about 1.0049999999999999, so it rounds down
    // although the number as written is a tie.
    row("fixed 1.005 lies below the half", 1.005, 2, false, "1.00");
    row("fixed tiny value", 1e-7, 2, false, "0.00");
    row("fixed 2^60 shows every exact digit", TwoTo60, 2, true, "1,152,921,504,606,846,976.00");
    row("fixed 1e21 falls back to shortest", 1e21, 2, true, "1e+21");
    row("fixed -1e21 falls back to shortest", -1e21, 2, false, "-1e+21");
    row("fixed infinity", Inf, 4, true, "Infinity");
    row("fixed integer gets decimals", 42.0, 2, false, "42.00");
    row("fixed 1e15 without decimals", 1e15, 0, false, "1000000000000000");
    row("fixed twenty decimals of 0.1", 0.1, 20, false, "0.10000000000000000555");
    // Doubles just below 10^21 are 2^17 apart, so this is 10^21 - 131072, the largest value that
    // still gets fixed decimals.
    row("fixed just below 1e21", 999999999999999868928.0, 1, true, "999,999,999,999,999,868,928.0");
}

void TestNumberFormat::workedExamples() {
    QFETCH(double, value);
    QFETCH(qint64, decimalPlaces);
    QFETCH(bool, thousandsSep);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(fmt(decimalPlaces, thousandsSep, value)), text);
}

void TestNumberFormat::zeroResultHasNoSign_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("decimalPlaces");
    QTest::addColumn<QString>("text");

    QTest::newRow("negative zero, 2 decimals") << -0.0 << qint64(2) << "0.00";
    QTest::newRow("negative zero, no decimals") << -0.0 << qint64(0) << "0";
    QTest::newRow("-0.001 rounds to zero") << -0.001 << qint64(2) << "0.00";
    QTest::newRow("-0.4 rounds to zero without decimals") << -0.4 << qint64(0) << "0";
    QTest::newRow("smallest negative subnormal, 20 decimals")
        << -std::numeric_limits<double>::denorm_min() << qint64(20) << "0.00000000000000000000";
    QTest::newRow("-0.006 keeps its sign") << -0.006 << qint64(2) << "-0.01";
    QTest::newRow("-0.6 keeps its sign") << -0.6 << qint64(0) << "-1";
}

void TestNumberFormat::zeroResultHasNoSign() {
    QFETCH(double, value);
    QFETCH(qint64, decimalPlaces);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(fmt(decimalPlaces, false, value)), text);
    QCOMPARE(QString::fromStdString(fmt(decimalPlaces, true, value)), text);
}

void TestNumberFormat::everyNegativeDecimalPlacesIsAutomatic() {
    // The values cover the different forms of the automatic text: zero, integer, fraction, whole
    // number with .0, exponent, infinity, Error and a number that takes commas.
    for (const double value : {0.0, -7.0, 1.0 / 3.0, 1e15, 1e21, -Inf, NaN, 1234567.5}) {
        for (const bool sep : {false, true}) {
            const std::string expected = fmt(-1, sep, value);
            // The lowest 64-bit value is included because it has no positive counterpart: negating
            // it would overflow.
            for (const std::int64_t places :
                 {std::int64_t(-2), std::int64_t(-100), std::numeric_limits<std::int64_t>::min()}) {
                QCOMPARE(QString::fromStdString(fmt(places, sep, value)),
                         QString::fromStdString(expected));
            }
        }
    }
}

void TestNumberFormat::decimalPlacesAboveTwentyCountAsTwenty() {
    for (const double value : {0.0, 1.0 / 3.0, -2.5, 1e20, 1e21, Inf, NaN}) {
        const std::string expected = fmt(20, true, value);
        for (const std::int64_t places :
             {std::int64_t(21), std::int64_t(1000), std::numeric_limits<std::int64_t>::max()}) {
            QCOMPARE(QString::fromStdString(fmt(places, true, value)),
                     QString::fromStdString(expected));
        }
    }
    // One third as a double is 0.33333333333333331482961..., so the twentieth decimal rounds from
    // 2 up to 3.
    QCOMPARE(QString::fromStdString(fmt(21, false, 1.0 / 3.0)),
             QStringLiteral("0.33333333333333331483"));
}

void TestNumberFormat::fixedModeUsesExactValue() {
    // Halfway cases in decimal are rarely halfway in binary: the stored double decides.
    QCOMPARE(QString::fromStdString(fmt(1, false, 0.35)), QStringLiteral("0.3"));
    // 0.45 is stored slightly above the half and 2.675 in the next line slightly below it, so one
    // goes up and the other down.
    QCOMPARE(QString::fromStdString(fmt(1, false, 0.45)), QStringLiteral("0.5"));
    QCOMPARE(QString::fromStdString(fmt(2, false, 2.675)), QStringLiteral("2.67"));
    // Exact halves in binary round away from zero, not to even.
    QCOMPARE(QString::fromStdString(fmt(0, false, 2.5)), QStringLiteral("3"));
    QCOMPARE(QString::fromStdString(fmt(0, false, -2.5)), QStringLiteral("-3"));
    QCOMPARE(QString::fromStdString(fmt(0, false, 0.5)), QStringLiteral("1"));
    QCOMPARE(QString::fromStdString(fmt(0, true, 1234.5)), QStringLiteral("1,235"));
    QCOMPARE(QString::fromStdString(fmt(2, false, 0.125)), QStringLiteral("0.13"));
    QCOMPARE(QString::fromStdString(fmt(2, false, -0.125)), QStringLiteral("-0.13"));
    QCOMPARE(QString::fromStdString(fmt(1, false, 0.25)), QStringLiteral("0.3"));
    // 2^-21 is 0.000000476837158203125, which has 21 decimals and ends in 5, so twenty decimals
    // meet an exact tie.
    QCOMPARE(QString::fromStdString(fmt(20, false, std::ldexp(1.0, -21))),
             QStringLiteral("0.00000047683715820313"));
    // Not halves: a tiny value with 0 decimals, and one just below a half.
    QCOMPARE(QString::fromStdString(fmt(0, false, 0.49999999999999994)), QStringLiteral("0"));
    QCOMPARE(QString::fromStdString(fmt(2, false, std::numeric_limits<double>::denorm_min())),
             QStringLiteral("0.00"));
    QCOMPARE(QString::fromStdString(fmt(0, false, 1e20)), QStringLiteral("100000000000000000000"));
    // 123456789012345678 has no double of its own; the nearest one is 123456789012345680, and its
    // digits are shown.
    QCOMPARE(QString::fromStdString(fmt(3, false, 123456789012345678.0)),
             QStringLiteral("123456789012345680.000"));
}

void TestNumberFormat::fixedTiesGoAwayFromZero_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    const auto row = [](const char* name, double value, int decimals, const char* text) {
        QTest::newRow(name) << value << decimals << QString::fromLatin1(text);
    };
    row("half to 0 decimals", 2.5, 0, "3");
    row("negative half", -2.5, 0, "-3");
    row("half below one", 0.5, 0, "1");
    row("negative half below one", -0.5, 0, "-1");
    row("carry through nines", 999.5, 0, "1000");
    row("negative seven eighths", -0.875, 2, "-0.88");
    row("eighth to 2 decimals", 0.125, 2, "0.13");
    // Ties whose ulp is coarser than a unit of the next decimal.
    row("2^46 + 1/8, 2 decimals", std::ldexp(1.0, 46) + 0.125, 2, "70368744177664.13");
    row("1 + 2^-21, 20 decimals", 1 + std::ldexp(1.0, -21), 20, "1.00000047683715820313");
    // Ten times this value, 11895204540181397.5, needs more than 53 bits, so scaling it in double
    // arithmetic would lose the half.
    row("no false carry, 1 decimal", 1189520454018139.75, 1, "1189520454018139.8");
    row("2^26 + 2^-9, 8 decimals", 67108864.001953125, 8, "67108864.00195313");
    row("2^39 + 1/32, 4 decimals", 549755813888.03125, 4, "549755813888.0313");
    row("negative, 4 decimals", -549755813888.03125, 4, "-549755813888.0313");
    // From 2^52 on doubles have no fraction, so there is no higher tie than this one.
    row("largest tie, 0 decimals", std::ldexp(1.0, 52) - 0.5, 0, "4503599627370496");
}

void TestNumberFormat::fixedTiesGoAwayFromZero() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);

    // The reference is checked against the written text first, since the random tests rely on it.
    QCOMPARE(QString::fromStdString(exactFixed(value, decimals)), text);
    QCOMPARE(QString::fromStdString(fmt(decimals, false, value)), text);
}

void TestNumberFormat::fixedTiesInEveryBinade() {
    // A double m * 2^-(k+1) with m odd is exactly halfway between two k-decimal numbers, and
    // only such doubles are; m has at most 53 bits. Each binade gets its smallest and largest
    // tie, random ones, and the doubles on either side of each.
    std::mt19937_64 rng(0x71E5);
    for (int k = 0; k <= 20; ++k) {
        for (int bits = 1; bits <= 53; ++bits) {
            const std::uint64_t low = std::uint64_t{1} << (bits - 1);
            // For bits = 3 low is 4, and the smallest and largest odd m are 5 and 7. For bits = 1
            // each entry is 1, which merely repeats the case.
            std::vector<std::uint64_t> odd{low | 1, (low << 1) - 1};
            for (int i = 0; i < 24; ++i) {
                // The mask fills the bits below the top one at random; setting the top and the
                // lowest bit keeps m at the wanted length and odd.
                odd.push_back((low | (rng() & (low - 1))) | 1);
            }
            for (const std::uint64_t m : odd) {
                // With k = 2 and m = 1 this is 2^-3 = 0.125, halfway between 0.12 and 0.13.
                // ldexp() changes only the exponent, so the tie is exact.
                const double tie = std::ldexp(double(m), -(k + 1));
                // The neighbours are one step off the tie: the one nearer zero must round towards
                // zero and the one further out away from it, so a tolerance around the half would
                // fail.
                for (const double value : {tie, -tie, std::nextafter(tie, 0.0),
                                           std::nextafter(tie, Inf), -std::nextafter(tie, Inf)}) {
                    const std::string text = fmt(k, false, value);
                    if (text != exactFixed(value, k)) {
                        QFAIL(qPrintable(QStringLiteral("%1 with %2 decimals gives %3, not %4")
                                             .arg(QString::fromStdString(describe(value)))
                                             .arg(k)
                                             .arg(QString::fromStdString(text),
                                                  QString::fromStdString(exactFixed(value, k)))));
                    }
                }
            }
        }
    }
}

void TestNumberFormat::groupingMatchesRegex_data() {
    QTest::addColumn<QString>("text");

    // Some of these are not numbers but pin down the word-boundary rule: _123 becomes _,123
    // because an underscore is a word character, while +123456 becomes +123,456 with no comma
    // after the sign.
    for (const char* text :
         {"",        "1",        "12",       "123",   "1234",        "123456",  "1234567",
          "0001000", "Infinity", "1e+100",   "1e+21", "12e-1234",    "abc1234", "_123",
          "a123456", "+123456",  "x-123456", "1,234", "12 3456 789", "1.5e-7"}) {
        QTest::newRow(text[0] == '\0' ? "empty" : text) << QString::fromLatin1(text);
    }
}

void TestNumberFormat::groupingMatchesRegex() {
    QFETCH(QString, text);
    const std::string input = text.toStdString();
    QCOMPARE(QString::fromStdString(orvane::detail::groupDigits(input)),
             QString::fromStdString(regexGroup(input)));
}

void TestNumberFormat::groupingMatchesRegexOnRandomText() {
    // Mostly digits, with word and non-word characters that move the word boundaries.
    constexpr std::string_view Alphabet = "0123456789012345678901234567890123456789aZe_-+., ";
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, Alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        for (int i = length(rng); i > 0; --i) {
            text += Alphabet[pick(rng)];
        }
        const std::string expected = regexGroup(text);
        const std::string actual = orvane::detail::groupDigits(text);
        if (actual != expected) {
            QFAIL(qPrintable(QStringLiteral("\"%1\": got \"%2\", regex gives \"%3\"")
                                 .arg(QString::fromStdString(text), QString::fromStdString(actual),
                                      QString::fromStdString(expected))));
        }
    }
}

void TestNumberFormat::propertiesOfRandomDoubles() {
    std::mt19937_64 rng(0x0A7A1E);
    std::uniform_int_distribution<int> digitCount(1, 18);
    std::uniform_int_distribution<int> scale(0, 12);
    std::uniform_int_distribution<int> kind(0, 2);

    const auto randomValue = [&]() -> double {
        switch (kind(rng)) {
        case 0: // any bit pattern
            return std::bit_cast<double>(rng());
        case 1: { // an integer of 1 to 18 digits, or any 64-bit one
            const int digits = digitCount(rng);
            const auto raw = static_cast<std::int64_t>(rng());
            if (digits == 18) {
                return static_cast<double>(raw);
            }
            std::int64_t bound = 1;
            for (int i = 0; i < digits; ++i) {
                bound *= 10;
            }
            // The remainder keeps the sign of raw, so both signs occur. bound is at most 10^17
            // here and fits in 64 bits.
            return static_cast<double>(raw % bound);
        }
        default: { // a short decimal such as 1234.56, read like a typed number
            // The remainder is made signed before the subtraction, so the mantissa runs from
            // -5000000 to 4999999.
            const auto mantissa = static_cast<std::int64_t>(rng() % 10000000) - 5000000;
            char text[48];
            char* end = std::to_chars(text, text + 24, mantissa).ptr;
            *end++ = 'e';
            // Parsing a text such as 123456e-2 gives the double nearest to 1234.56. A scale of 0
            // writes e0.
            end = std::to_chars(end, text + sizeof text, -scale(rng)).ptr;
            double value = 0;
            std::from_chars(text, end, value);
            return value;
        }
        }
    };

    constexpr int Count = 1'000'000;
    for (int n = 0; n < Count; ++n) {
        const double value = randomValue();
        // Random bit patterns include NaN. It must show Error in both modes, and as it cannot be
        // read back, the checks below do not apply to it.
        if (std::isnan(value)) {
            if (fmt(Auto, true, value) != "Error" || fmt(n % 21, false, value) != "Error") {
                QFAIL("NaN does not show Error");
            }
            continue;
        }
        // QFAIL returns only from this lambda, so the callers write return fail(...) to end the
        // test as well.
        const auto fail = [&](const char* mode, const std::string& text, const std::string& why) {
            QFAIL(qPrintable(QStringLiteral("%1 %2 gives \"%3\": %4")
                                 .arg(QString::fromStdString(describe(value)),
                                      QString::fromLatin1(mode), QString::fromStdString(text),
                                      QString::fromStdString(why))));
        };

        const std::string automatic = fmt(Auto, false, value);
        // The ungrouped text is checked against the value first, and the grouped one is then
        // compared only with that text. The fixed texts below follow the same order.
        if (const auto why = checkAutomatic(value, automatic)) {
            return fail("automatic", automatic, *why);
        }
        const std::string automaticGrouped = fmt(Auto, true, value);
        if (const auto why = checkGrouped(automatic, automaticGrouped)) {
            return fail("automatic grouped", automaticGrouped, *why);
        }

        // Runs through 0 to 20 decimals in turn as n grows.
        const int k = n % 21;
        const std::string fixed = fmt(k, false, value);
        if (const auto why = checkFixed(value, k, fixed)) {
            return fail("fixed", fixed, *why);
        }
        const std::string fixedGrouped = fmt(k, true, value);
        if (const auto why = checkGrouped(fixed, fixedGrouped)) {
            return fail("fixed grouped", fixedGrouped, *why);
        }
        const std::string twoDecimals = fmt(2, false, value);
        if (const auto why = checkFixed(value, 2, twoDecimals)) {
            return fail("2 decimals", twoDecimals, *why);
        }

        // The regular expression itself, on a sample (it is slow).
        if (n % 128 == 0) {
            if (automaticGrouped != regexGroupedText(automatic)) {
                return fail("automatic grouped", automaticGrouped, "differs from the regex");
            }
            if (fixedGrouped != regexGroupedText(fixed)) {
                return fail("fixed grouped", fixedGrouped, "differs from the regex");
            }
        }
    }
}

// A decimal value's shown text and its full digits; a decimal exponent has up to four digits,
// which grouping leaves alone as it leaves a binary one.
void TestNumberFormat::decimalTexts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("decimalPlaces");
    QTest::addColumn<bool>("thousandsSep");
    QTest::addColumn<QString>("text");
    // The expected result of fullText(). It is empty in the automatic rows whose text already
    // shows all digits, and also in the three rows with a fixed number of decimals, even where
    // these round the value.
    QTest::addColumn<QString>("full");

    const QString third = QStringLiteral("0.3333333333333333333333333333333333");
    // The automatic text shows 16 significant digits here, while the value itself holds 34.
    QTest::newRow("a third") << third << qint64(Auto) << false << "0.3333333333333333" << third;
    QTest::newRow("grouped, with every digit")
        << "1234.333333333333333333333333333333" << qint64(Auto) << true << "1,234.333333333333"
        << "1,234.333333333333333333333333333333";
    // A whole number is not cut to 16 digits: all 34 are shown, so there is no fuller text to
    // offer.
    QTest::newRow("34-digit integer in full") << QString(34, u'9') << qint64(Auto) << true
                                              << "9,999,999,999,999,999,999,999,999,999,999,999"
                                              << "";
    // In the decimal model this stays an integer without .0, where a double of the same size is
    // written 1e+21.
    QTest::newRow("10^21 is still an integer")
        << "1e21" << qint64(Auto) << false << "1000000000000000000000"
        << "";
    QTest::newRow("smallest, grouped") << "1e-6176" << qint64(Auto) << true << "1e-6176"
                                       << "";
    QTest::newRow("largest exponent, grouped") << "-7e6144" << qint64(Auto) << true << "-7e+6144"
                                               << "";
    QTest::newRow("34 digits at a four-digit exponent, grouped")
        << "1.234567890123456789012345678901234e-6000" << qint64(Auto) << true
        << "1.234567890123457e-6000"
        << "1.234567890123456789012345678901234e-6000";
    QTest::newRow("fixed keeps the automatic text from 10^21")
        << "2.5e1000" << qint64(2) << true << "2.5e+1000"
        << "";
    // The literal has 34 digits, so its first digit stands at 10^33 and the exponent shown is 33 +
    // 1000 = 1033.
    QTest::newRow("34 digits from a long integer literal, grouped")
        << "1234567890123456789012345678901234e1000" << qint64(Auto) << true
        << "1.234567890123457e+1033"
        << "1.234567890123456789012345678901234e+1033";
    QTest::newRow("fixed tie away from zero") << "-2.5" << qint64(0) << false << "-3"
                                              << "";
    // 0.1 is exact in the decimal model, so the zeros run to the end, where the double shows a
    // tail of 555.
    QTest::newRow("twenty decimals of the exact value")
        << "0.1" << qint64(20) << false << "0.10000000000000000000"
        << "";
}

void TestNumberFormat::decimalTexts() {
    QFETCH(QString, typed);
    QFETCH(qint64, decimalPlaces);
    QFETCH(bool, thousandsSep);
    QFETCH(QString, text);
    QFETCH(QString, full);
    const auto value = orvane::parseTypedNumber(typed.toStdString(), orvane::NumberModel::decimal);
    // value is dereferenced below, so a text that does not parse has to end the test here.
    QVERIFY(value);
    const orvane::NumberStyle style{decimalPlaces, thousandsSep};
    QCOMPARE(QString::fromStdString(fmt(style, *value)), text);
    QCOMPARE(QString::fromStdString(orvane::fullText(style, *value)), full);
}

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "test_number_format.moc"
