// Scientific and engineering notation, checked against worked examples and against a plain
// reference that rounds the exact decimal expansion of each double by hand.

#include "display/number_format.h"

#include <QtTest>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

using orvane::fmt;
using orvane::Notation;

namespace {

// The % operator takes the sign of the dividend, so -7 % 3 is -1; adding 3 and taking % again
// gives 2. That is the number of extra digits before the point that turns 5e-7 into 500e-9.
int floorMod3(int n) {
    return ((n % 3) + 3) % 3;
}

// The reference: all decimal digits of |value| (a double has at most 1074 decimals), the
// first significant one found by hand, then rounded half away from zero digit by digit.
std::string reference(double value, int decimals, bool engineering) {
    // The longest text has 309 digits before the point, the point and 1100 decimals, 1410
    // characters in all. As 1100 is more than the 1074 decimals a double can have, to_chars()
    // rounds nothing here.
    static char exact[1500];
    const char* end =
        std::to_chars(exact, exact + sizeof exact, std::fabs(value), std::chars_format::fixed, 1100)
            .ptr;
    // The point is taken out and its place kept in pointAt, so the later steps can count digits
    // without stepping around it. 12346 gives pointAt 5.
    std::string digits;
    int pointAt = 0;
    for (const char* p = exact; p != end; ++p) {
        if (*p == '.') {
            pointAt = int(digits.size());
        } else {
            digits += *p;
        }
    }
    // The value must not be zero: without a significant digit first would be npos and substr()
    // would throw, so the caller skips zeros. For 12346 the exponent is 5 - 0 - 1 = 4; for 0.00012
    // pointAt is 1 and first is 4, which gives -4.
    const auto first = digits.find_first_not_of('0');
    int exponent = pointAt - int(first) - 1;
    std::string significant = digits.substr(first);

    // The number of digits before the point beyond the first one, 0 to 2 in engineering notation.
    int lead = engineering ? floorMod3(exponent) : 0;
    std::size_t keep = std::size_t(1 + lead + decimals);
    // The digit at index keep decides the rounding, so it has to exist. As the expansion is exact,
    // that one digit is enough: 5 or more means at least half, and a tie goes away from zero
    // because the sign is handled apart.
    significant.resize(std::max(significant.size(), keep + 1), '0');
    const bool up = significant[keep] >= '5';
    significant.resize(keep);
    if (up) {
        // Carries through the nines: 1299 stops at the 2 and becomes 1300, while 9999 runs out of
        // digits and leaves i at -1.
        int i = int(keep) - 1;
        for (; i >= 0 && significant[std::size_t(i)] == '9'; --i) {
            significant[std::size_t(i)] = '0';
        }
        if (i >= 0) {
            ++significant[std::size_t(i)];
        } else {
            // Carried into a new power of ten: 1 and zeros, laid out for the new exponent.
            ++exponent;
            // The new exponent can change the layout. With one decimal in engineering notation,
            // 999.96 goes from three leading digits to one and gives 1.0e+3, while 99990 goes from
            // two to three and gives 100.0e+3.
            lead = engineering ? floorMod3(exponent) : 0;
            significant = '1' + std::string(std::size_t(lead + decimals), '0');
        }
    }
    std::string text = value < 0 ? "-" : "";
    text += significant.substr(0, std::size_t(lead + 1));
    if (decimals > 0) {
        text += '.' + significant.substr(std::size_t(lead + 1));
    }
    // In engineering notation this is a multiple of three. Zero takes the plus sign, as in 1e+0.
    const int shown = exponent - lead;
    text += shown < 0 ? "e-" : "e+";
    text += std::to_string(std::abs(shown));
    return text;
}

} // namespace

class TestNotation : public QObject {
    Q_OBJECT

private slots:
    void workedExamples_data();
    void workedExamples();
    void randomDoublesMatchTheReference();
    void automaticDigitsReadBack();
};

void TestNotation::workedExamples_data() {
    QTest::addColumn<Notation>("notation");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("grouping");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    const auto sci = Notation::scientific;
    const auto eng = Notation::engineering;
    const double inf = std::numeric_limits<double>::infinity();

    // With -1 decimals the text has as many digits as it takes to read the same double back, so
    // 0.1 + 0.2 keeps its last 4.
    QTest::newRow("sci auto") << sci << -1 << false << 12346.0 << "1.2346e+4";
    QTest::newRow("sci auto small negative") << sci << -1 << false << -5e-7 << "-5e-7";
    QTest::newRow("sci auto one") << sci << -1 << false << 1.0 << "1e+0";
    QTest::newRow("sci auto below one") << sci << -1 << false << 0.5 << "5e-1";
    QTest::newRow("sci auto large") << sci << -1 << false << 1e21 << "1e+21";
    QTest::newRow("sci auto binary noise stays")
        << sci << -1 << false << 0.1 + 0.2 << "3.0000000000000004e-1";
    QTest::newRow("sci 4 decimals") << sci << 4 << false << 12345.6 << "1.2346e+4";
    QTest::newRow("sci carry into a new digit") << sci << 3 << false << 9.9996 << "1.000e+1";
    QTest::newRow("sci 0 decimals, tie away from zero") << sci << 0 << false << 25.0 << "3e+1";
    QTest::newRow("sci 0 decimals, negative tie") << sci << 0 << false << -35.0 << "-4e+1";
    QTest::newRow("sci 2 decimals, exact binary tie") << sci << 2 << false << 1.125 << "1.13e+0";
    QTest::newRow("sci pads zeros") << sci << 3 << false << 2.0 << "2.000e+0";
    QTest::newRow("sci largest double")
        << sci << 2 << false << std::numeric_limits<double>::max() << "1.80e+308";
    QTest::newRow("sci smallest subnormal")
        << sci << -1 << false << std::numeric_limits<double>::denorm_min() << "5e-324";
    QTest::newRow("sci no grouping of the mantissa")
        << sci << -1 << true << 12345678.0 << "1.2345678e+7";
    QTest::newRow("sci decimals above 20 count as 20")
        << sci << 25 << false << 1.0 << "1.00000000000000000000e+0";

    QTest::newRow("eng auto") << eng << -1 << false << 12346.0 << "12.346e+3";
    QTest::newRow("eng auto three digits") << eng << -1 << false << 123456.0 << "123.456e+3";
    QTest::newRow("eng auto pads to the exponent") << eng << -1 << false << 5e-7 << "500e-9";
    QTest::newRow("eng auto half") << eng << -1 << false << 0.5 << "500e-3";
    QTest::newRow("eng auto thousand") << eng << -1 << false << 1000.0 << "1e+3";
    QTest::newRow("eng auto ten") << eng << -1 << false << -10.0 << "-10e+0";
    QTest::newRow("eng auto 1e22") << eng << -1 << false << 1e22 << "10e+21";
    QTest::newRow("eng 3 decimals") << eng << 3 << false << 12346.0 << "12.346e+3";
    QTest::newRow("eng carry moves the exponent") << eng << 3 << false << 999999.6 << "1.000e+6";
    QTest::newRow("eng carry at a thousand") << eng << 3 << false << 999.9996 << "1.000e+3";
    // The double nearest 1e-6 is slightly smaller, so its first digit stands at 10^-7. Three
    // digits and 14 decimals are fine enough to show that, and no carry to 1e-6 may happen.
    QTest::newRow("eng of the double nearest 1e-6, just below it")
        << eng << 14 << false << 1e-6 << "999.99999999999995e-9";
    QTest::newRow("eng carry that needs more digits") << eng << 1 << false << 99990.0 << "100.0e+3";
    QTest::newRow("eng carry to fewer digits") << eng << 1 << false << 999.96 << "1.0e+3";
    QTest::newRow("eng no carry below it") << eng << 3 << false << 999.9994 << "999.999e+0";
    QTest::newRow("eng 1 decimal, negative small") << eng << 1 << false << -0.000123 << "-123.0e-6";
    QTest::newRow("eng 0 decimals") << eng << 0 << true << 1234567.0 << "1e+6";
    QTest::newRow("eng largest double")
        << eng << -1 << false << std::numeric_limits<double>::max() << "179.76931348623157e+306";

    // Zero, the infinities and NaN have no exponent form: they read the same as in standard
    // notation.
    QTest::newRow("zero keeps its text") << sci << -1 << false << 0.0 << "0";
    QTest::newRow("negative zero keeps its text") << eng << -1 << false << -0.0 << "0";
    QTest::newRow("fixed zero keeps its text") << sci << 2 << false << -0.0 << "0.00";
    QTest::newRow("infinity keeps its text") << sci << 3 << false << inf << "Infinity";
    QTest::newRow("negative infinity") << eng << -1 << false << -inf << "-Infinity";
    QTest::newRow("NaN is Error") << eng << 2 << false << std::nan("") << "Error";
    QTest::newRow("standard is unchanged")
        << Notation::standard << -1 << true << 1234567.5 << "1,234,567.5";
}

void TestNotation::workedExamples() {
    QFETCH(Notation, notation);
    QFETCH(int, decimals);
    QFETCH(bool, grouping);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(fmt(orvane::NumberStyle{decimals, grouping, notation}, value)),
             text);
}

void TestNotation::randomDoublesMatchTheReference() {
    // The seed is fixed, so a failing value turns up again on the next run. The kind of value
    // rotates with i: a raw bit pattern, one near a power of ten, a short decimal.
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 40'000; ++i) {
        // Every binade is as likely as any other, and short decimals (ties, carries) often.
        double value = std::bit_cast<double>(random());
        if (i % 3 == 2) {
            // Just below a power of ten, where rounding carries into the next one.
            value = std::pow(10.0, int(random() % 30) - 10) -
                    std::pow(10.0, int(random() % 30) - 25) * double(random() % 10);
        } else if (i % 3 == 0) {
            // The remainder is converted to a signed type before the subtraction, since in
            // unsigned arithmetic a small remainder would wrap round. The integer lies between
            // -1000000 and 1000000 and is scaled by 10^-8 to 10^4.
            value = double(std::int64_t(random() % 2'000'001) - 1'000'000) *
                    std::pow(10.0, int(random() % 13) - 8);
        }
        // reference() cannot work on zero, and infinity and NaN have no digits to compare.
        if (!std::isfinite(value) || value == 0.0) {
            continue;
        }
        // Stays within 0 to 20, because fmt() counts more decimals as 20 and reference() does not.
        const int decimals = int(random() % 21);
        const bool engineering = random() % 2 == 0;
        const auto notation = engineering ? Notation::engineering : Notation::scientific;
        const std::string text = fmt(orvane::NumberStyle{decimals, false, notation}, value);
        const std::string expected = reference(value, decimals, engineering);
        QVERIFY2(text == expected, qPrintable(QStringLiteral("%1 with %2 decimals: %3, expected %4")
                                                  .arg(value, 0, 'g', 17)
                                                  .arg(decimals)
                                                  .arg(QString::fromStdString(text),
                                                       QString::fromStdString(expected))));
    }
}

void TestNotation::automaticDigitsReadBack() {
    std::mt19937_64 random(7);
    for (int i = 0; i < 20'000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value) || value == 0.0) {
            continue;
        }
        for (const auto notation : {Notation::scientific, Notation::engineering}) {
            const std::string text = fmt(orvane::NumberStyle{-1, false, notation}, value);
            double back = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
            // The end pointer is checked as well, since from_chars() stops without an error at the
            // first character it cannot use.
            QVERIFY2(ec == std::errc{} && end == text.data() + text.size() && back == value,
                     text.c_str());
            const auto e = text.find('e');
            const auto point = text.find('.');
            // Counts the digits before the point, or before the e when there is no point, without
            // the minus sign. In -500e-9 the e is at index 4, so whole is 3.
            const std::size_t whole =
                (point == std::string::npos ? e : point) - (value < 0 ? 1 : 0);
            const int exponent = std::stoi(text.substr(e + 1));
            if (notation == Notation::scientific) {
                QVERIFY2(whole == 1, text.c_str());
            } else {
                QVERIFY2(whole >= 1 && whole <= 3 && floorMod3(exponent) == 0, text.c_str());
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestNotation)
#include "test_notation.moc"
