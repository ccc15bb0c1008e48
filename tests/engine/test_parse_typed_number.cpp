/*
 * Runs two number parsers over tables of texts and checks both what they accept and what they
 * refuse. Qt Test fills a table from each _data slot, then calls the slot of the same name once
 * per row. parseTypedNumber is held to a strict grammar and to the exact bits of its result, while
 * parsePastedNumber takes looser text, such as grouped digits and surrounding space. Both return
 * an optional, left empty when the text is refused.
 */
#include "engine/calculator_engine.h"
#include "engine_test_support.h"

#include <QTest>

#include <cmath>

using namespace orvane;
using namespace orvane::test;

class TestParseTypedNumber : public QObject {
    Q_OBJECT

private slots:
    void literal_data();
    void literal();
    void notALiteral_data();
    void notALiteral();
    void pasted_data();
    void pasted();
    void hugePasteIsRefused();
};

void TestParseTypedNumber::literal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    const double denormMin = std::numeric_limits<double>::denorm_min();
    const double max = std::numeric_limits<double>::max();

    QTest::newRow("integer") << "42" << 42.0;
    QTest::newRow("point at the end") << "12." << 12.0;
    QTest::newRow("point before the exponent") << "4.e2" << 400.0;
    QTest::newRow("leading zeros") << "-007" << -7.0;
    QTest::newRow("fraction") << "-0.57" << -0.57;
    QTest::newRow("exponent with leading zeros") << "5e007" << 5e7;
    QTest::newRow("negative exponent") << "1e-123" << 1e-123;
    QTest::newRow("zero") << "0" << 0.0;
    // −0.0 and 0.0 are equal under ==, so literal() compares bits to see that the sign survives.
    QTest::newRow("negative zero") << "-0" << -0.0;
    QTest::newRow("negative zero with point") << "-0." << -0.0;
    QTest::newRow("negative zero with exponent") << "-0.000e5" << -0.0;
    QTest::newRow("zero with a huge exponent") << "0e99999999999999999999" << 0.0;
    // Out of range is still a number here: too large gives an infinity and too small a zero, with
    // the sign of the text.
    QTest::newRow("overflow") << "12.5e999" << Inf;
    QTest::newRow("negative overflow") << "-12.5e999" << -Inf;
    QTest::newRow("underflow") << "5e-999" << 0.0;
    QTest::newRow("negative underflow") << "-5e-999" << -0.0;
    QTest::newRow("subnormal is not zero") << "1e-310" << 1e-310;
    QTest::newRow("smallest subnormal") << "4.9406564584124654e-324" << denormMin;
    // Half of 2^-1074 is about 2.47032822920623272e-324, so a text ending in 328 rounds up to the
    // smallest subnormal and one ending in 327 rounds to zero.
    QTest::newRow("just above half the smallest subnormal")
        << "2.4703282292062328e-324" << denormMin;
    QTest::newRow("just below half the smallest subnormal") << "2.4703282292062327e-324" << 0.0;
    QTest::newRow("largest double") << "1.7976931348623157e308" << max;
    // The halfway point between the largest double and 2^1024 is about 1.797693134862315808e308;
    // 158 lies just below it, 159 above.
    QTest::newRow("rounds down to the largest double") << "1.7976931348623158e308" << max;
    QTest::newRow("just past the largest double") << "1.7976931348623159e308" << Inf;
    QTest::newRow("exponent beyond 64 bits overflows") << "1e99999999999999999999999" << Inf;
    QTest::newRow("exponent beyond 64 bits underflows") << "-1e-99999999999999999999999" << -0.0;
    QTest::newRow("exact binary value of 0.1")
        << "0.1000000000000000055511151231257827021181583404541015625" << 0.1;
    QTest::newRow("long mantissa overflows by its length")
        << QStringLiteral("1") + QString(400, u'0') << Inf;
    QTest::newRow("long mantissa of zeros underflows by its length")
        << QStringLiteral("-0.") + QString(400, u'0') + QStringLiteral("1") << -0.0;
    // Digits and exponent have to be weighed together: 1 with 400 zeros is 1e400, beyond a double,
    // but e-400 brings it back to 1.
    QTest::newRow("long mantissa scaled back into range")
        << QStringLiteral("1") + QString(400, u'0') + QStringLiteral("e-400") << 1.0;
    QTest::newRow("leading fraction zeros scaled back into range")
        << QStringLiteral("0.") + QString(500, u'0') + QStringLiteral("1e500") << 0.1;
    QTest::newRow("many leading zeros") << QString(300, u'0') + QStringLiteral("1e-2") << 0.01;
    // 2^53 + 1 lies midway between the doubles ending in 992 and 994, and the tie goes to the even
    // 992. In the next row a single digit far behind the point breaks the tie upwards.
    QTest::newRow("halfway case rounds to even") << "9007199254740993" << 9007199254740992.0;
    QTest::newRow("just above halfway rounds up")
        << "9007199254740993.0000000000000000000000000001" << 9007199254740994.0;
}

void TestParseTypedNumber::literal() {
    QFETCH(QString, text);
    QFETCH(double, value);

    const auto parsed = parseTypedNumber(text.toStdString());
    // QVERIFY leaves the function on failure, so an empty optional is not dereferenced below.
    QVERIFY(parsed.has_value());
    QCOMPARE(valueText(*parsed), valueText(value));
    QCOMPARE(bits(*parsed), bits(value));
}

// A typed literal needs a digit before its point and at least one after its e. Some of these
// texts, such as "+1" and ".5", are accepted when pasted.
void TestParseTypedNumber::notALiteral_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("minus alone") << "-";
    QTest::newRow("exponent of a lone minus") << "2e-";
    QTest::newRow("empty exponent") << "2e";
    QTest::newRow("point alone") << ".";
    QTest::newRow("point first") << ".5";
    QTest::newRow("minus and point") << "-.5";
    QTest::newRow("exponent first") << "e5";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("point in the exponent") << "1e2.5";
    QTest::newRow("plus sign") << "+1";
    QTest::newRow("plus in the exponent") << "1e+5";
    QTest::newRow("double minus") << "--1";
    QTest::newRow("capital E") << "1E5";
    QTest::newRow("leading space") << " 1";
    QTest::newRow("trailing space") << "1 ";
    QTest::newRow("infinity word") << "inf";
    QTest::newRow("NaN word") << "nan";
    QTest::newRow("hexadecimal") << "0x10";
    QTest::newRow("comma") << "1,5";
    QTest::newRow("trailing letter") << "12a";
    QTest::newRow("Unicode minus") << "−1";
}

void TestParseTypedNumber::notALiteral() {
    QFETCH(QString, text);
    QVERIFY(!parseTypedNumber(text.toStdString()).has_value());
}

void TestParseTypedNumber::pasted_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");

    const auto number = [](const char* name, const QString& text, double value) {
        QTest::newRow(name) << text << true << value;
    };
    // The 0.0 only fills the value column; pasted() does not look at it for a refused text.
    const auto refused = [](const char* name, const QString& text) {
        QTest::newRow(name) << text << false << 0.0;
    };
    number("plain", "42", 42);
    number("surrounding space", " \t 1234.5 \n", 1234.5);
    number("grouped as the display shows it", "1,234,567.25", 1234567.25);
    number("grouped negative", "-9,876,543.21", -9876543.21);
    number("minus sign", QString::fromUtf8("\u22127.5"), -7.5);
    number("plus sign", "+3", 3);
    number("exponent", "1.5e-7", 1.5e-7);
    number("capital exponent with plus", "2E+21", 2e21);
    number("exponent with minus sign", QString::fromUtf8("4e\u22122"), 0.04);
    number("point first", ".5", 0.5);
    number("point last", "5.", 5);
    number("Infinity", "Infinity", Inf);
    number("-Infinity", "-Infinity", -Inf);
    number("infinity in any case", "INFINITY", Inf);
    number("negative zero", "-0", -0.0);
    number("overflow", "1e999", Inf);
    number("more digits than a double holds", "0.1000000000000000055511151231257827", 0.1);

    refused("empty", "");
    refused("only space", "   ");
    refused("two numbers", "1 2");
    refused("two numbers on two lines", "1\n2");
    refused("letters", "abc");
    refused("number with a unit", "12 kg");
    refused("Error", "Error");
    refused("NaN", "NaN");
    refused("lone point", ".");
    refused("lone minus", "-");
    // Commas count only as separators of three-digit groups, so this is read neither as 1.5 nor as
    // 15.
    refused("comma as decimal point", "1,5");
    refused("group of two", "12,34");
    refused("group of four", "1,2345");
    refused("leading comma", ",123");
    refused("trailing comma", "123,");
    refused("comma after the point", "1.234,5");
    refused("exponent without digits", "1e");
    refused("two signs", "--1");
    refused("hex", "0x1F");
}

void TestParseTypedNumber::pasted() {
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);

    const auto result = parsePastedNumber(text.toStdString());
    // A mismatch ends the test here, so the optional holds a value whenever the branch below reads
    // it.
    QCOMPARE(result.has_value(), isNumber);
    if (isNumber) {
        QCOMPARE(valueText(*result), valueText(value));
    }
}

void TestParseTypedNumber::hugePasteIsRefused() {
    // A megabyte of digits is no number a person means; it is refused without reading it all.
    const std::string megabyte(1 << 20, '7');
    QVERIFY(!parsePastedNumber(megabyte));
    // The trailing x's are not space, so the 5 does not make this a number.
    QVERIFY(!parsePastedNumber(std::string(1 << 20, ' ') + "5" + std::string(1 << 20, 'x')));
    // Space around a number does not count against it.
    QCOMPARE(parsePastedNumber(std::string(1 << 20, ' ') + "5" + std::string(1 << 20, ' ')),
             std::optional<double>(5));
}

QTEST_GUILESS_MAIN(TestParseTypedNumber)
#include "test_parse_typed_number.moc"
