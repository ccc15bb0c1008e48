// The 34-digit decimal numbers: conversions, the four operators against exact rational
// arithmetic, and the texts the display shows.

#include "engine/decimal.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace dec = orvane::decimal;
using dec::Decimal;

namespace {

// Turns a literal of the tests into a number. A text the parser refuses ends the whole run, so a
// mistyped literal cannot pass for a value.
Decimal d(std::string_view text) {
    const auto value = dec::parseTyped(text);
    if (!value) {
        qFatal("not a typed number: %.*s", int(text.size()), text.data());
    }
    return *value;
}

// The writers return the end of the text and the length comes from that pointer, so no terminating
// null is needed. The buffer must hold TextCapacity characters.
QString automatic(Decimal value) {
    char out[dec::TextCapacity];
    return QString::fromLatin1(out, dec::writeAutomatic(value, out) - out);
}

// Shows all the digits held, but writes -0 as "0", so a test that cares about the sign of a zero
// has to ask isNegative as well.
QString full(Decimal value) {
    char out[dec::TextCapacity];
    return QString::fromLatin1(out, dec::writeFull(value, out) - out);
}

QString fixed(Decimal value, int decimals) {
    char out[dec::TextCapacity];
    return QString::fromLatin1(out, dec::writeFixed(value, decimals, out) - out);
}

// Exact decimal arithmetic on digit strings, for the reference: a value is an integer
// coefficient (in base 10^9 limbs, least significant first) times 10^exponent.
struct Exact {
    bool negative = false;
    std::vector<std::uint64_t> limbs; // base 1e9
    int exponent = 0;
};

// Two limbs multiply to less than 10^18, which leaves room in 64 bits for the carry and the digit
// already there. Nine decimal digits to a limb also make the way from and to text a matter of
// cutting and padding.
constexpr std::uint64_t Base = 1'000'000'000;

// Drops zero limbs from the top, so each value has one form and zero is the empty vector.
// compareLimbs and the remainder test in exactQuotient depend on this.
void trim(std::vector<std::uint64_t>& a) {
    while (!a.empty() && a.back() == 0) {
        a.pop_back();
    }
}

// Cuts nine digits at a time from the right: "1234567890123" becomes the limbs 567890123 and 1234.
// Leading zeros disappear in the trim.
std::vector<std::uint64_t> fromDigits(const std::string& digits) {
    std::vector<std::uint64_t> limbs;
    for (int end = int(digits.size()); end > 0; end -= 9) {
        const int begin = std::max(0, end - 9);
        limbs.push_back(std::stoull(digits.substr(std::size_t(begin), std::size_t(end - begin))));
    }
    trim(limbs);
    return limbs;
}

std::string toDigits(const std::vector<std::uint64_t>& limbs) {
    if (limbs.empty()) {
        return "0";
    }
    std::string text = std::to_string(limbs.back());
    for (int i = int(limbs.size()) - 2; i >= 0; --i) {
        const std::string part = std::to_string(limbs[std::size_t(i)]);
        // Lower limbs get their leading zeros back: the limbs 5 and 1 make "1000000005", not "15".
        text += std::string(9 - part.size(), '0') + part;
    }
    return text;
}

// Long multiplication, limb by limb. An empty operand leaves only zeros, which trim to the empty
// vector, that is, zero.
std::vector<std::uint64_t> multiplyLimbs(const std::vector<std::uint64_t>& a,
                                         const std::vector<std::uint64_t>& b) {
    std::vector<std::uint64_t> r(a.size() + b.size() + 1, 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        // The loop runs on past the end of b while a carry is left; the extra limb in r keeps that
        // write in bounds.
        for (std::size_t j = 0; j < b.size() || carry; ++j) {
            const std::uint64_t cur = r[i + j] + carry + (j < b.size() ? a[i] * b[j] : 0);
            r[i + j] = cur % Base;
            carry = cur / Base;
        }
    }
    trim(r);
    return r;
}

// The longer number counts as the larger, which holds only for trimmed operands. At equal length
// the highest limb that differs decides.
int compareLimbs(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

// The extra limb takes a final carry: 999999999 + 1 becomes the limbs 0 and 1. Without a carry,
// trim removes it again.
std::vector<std::uint64_t> addLimbs(std::vector<std::uint64_t> a,
                                    const std::vector<std::uint64_t>& b) {
    a.resize(std::max(a.size(), b.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const std::uint64_t cur = a[k] + (k < b.size() ? b[k] : 0) + carry;
        a[k] = cur % Base;
        carry = cur / Base;
    }
    trim(a);
    return a;
}

// a - b for a >= b.
std::vector<std::uint64_t> subtractLimbs(std::vector<std::uint64_t> a,
                                         const std::vector<std::uint64_t>& b) {
    std::uint64_t borrow = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const std::uint64_t take = (k < b.size() ? b[k] : 0) + borrow;
        // A limb too small for what is taken borrows Base from the next one: 10^9 - 1 starts as 0
        // - 1, becomes 999999999 with a borrow, and the upper limb falls to 0 and is trimmed. With
        // b larger than a the last borrow would be lost.
        borrow = a[k] < take ? 1 : 0;
        a[k] = a[k] + borrow * Base - take;
    }
    trim(a);
    return a;
}

// The exact result written as digits and a power of ten, rounded to 34 significant
// digits half to even; returned as a typed literal so the library's parser (itself checked
// by the round trips below) turns it into the expected value.
std::string roundedLiteral(bool negative, std::string digits, long exponent) {
    // Leading zeros must go before digits are counted, or they would use up some of the 34 places.
    // A text of zeros alone is zero and keeps its sign.
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return negative ? "-0" : "0";
    }
    digits.erase(0, first);
    if (digits.size() > 34) {
        const std::string rest = digits.substr(34);
        digits.resize(34);
        // Each digit cut from the end makes the remaining coefficient ten times smaller, which the
        // exponent makes up for.
        exponent += long(rest.size());
        // Above a half means a first dropped digit over 5, or a 5 with any digit but 0 after it. A
        // 5 followed by nothing but zeros is the tie, which goes up only when the last kept digit
        // is odd.
        const bool above = rest[0] > '5' ||
                           (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
        const bool tie = rest[0] == '5' && !above;
        if (above || (tie && (digits.back() - '0') % 2 == 1)) {
            // Adds one to the last digit and carries through nines: "...1299" becomes "...1300".
            int i = 33;
            for (; i >= 0 && digits[std::size_t(i)] == '9'; --i) {
                digits[std::size_t(i)] = '0';
            }
            if (i >= 0) {
                ++digits[std::size_t(i)];
            } else {
                // All 34 digits were nines and are now zeros. A 1 goes in front, one zero leaves
                // the end, and the exponent grows by one, so the length stays 34.
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            }
        }
    }
    // At most 34 digits are left, so the parser has no digit to round and the reference keeps its
    // own rounding.
    return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

// A random literal of up to 34 digits and a modest exponent.
std::string randomLiteral(std::mt19937_64& random) {
    // The first digit is 1 to 9, so the number is never zero and can serve as a divisor. Up to 33
    // digits follow.
    std::string digits = std::to_string(random() % 9 + 1);
    const int count = int(random() % 34);
    for (int i = 0; i < count; ++i) {
        digits += char('0' + random() % 10);
    }
    return (random() % 2 ? "-" : "") + digits + "e" + std::to_string(int(random() % 41) - 20);
}

// A literal taken apart: the value is digits times 10^exponent, with the sign held separately and
// no point in the digits.
struct Parts {
    bool negative;
    std::string digits;
    long exponent;
};

// Needs an "e" in the literal and no point before it: "-123e-5" gives negative, "123" and -5.
Parts partsOf(const std::string& literal) {
    Parts p{literal[0] == '-', {}, 0};
    const std::size_t start = p.negative ? 1 : 0;
    const std::size_t e = literal.find('e');
    p.digits = literal.substr(start, e - start);
    p.exponent = std::stol(literal.substr(e + 1));
    return p;
}

// a + b of any signs: both coefficients brought to the lower exponent, then added or the smaller
// taken from the larger; an exact zero is +0, as rounding to nearest makes it.
std::string exactSum(const Parts& a, const Parts& b) {
    // The coefficient with the higher exponent gets zeros appended, which loses nothing: for 12e1
    // + 5e-1 the lower exponent is -1, so 1200 + 5 = 1205, read as 1205e-1. Taking the minimum
    // keeps the number of zeros from going negative.
    const long low = std::min(a.exponent, b.exponent);
    const auto shifted = [low](const Parts& p) {
        return fromDigits(p.digits + std::string(std::size_t(p.exponent - low), '0'));
    };
    const std::vector<std::uint64_t> x = shifted(a);
    const std::vector<std::uint64_t> y = shifted(b);
    if (a.negative == b.negative) {
        return roundedLiteral(a.negative, toDigits(addLimbs(x, y)), low);
    }
    const int order = compareLimbs(x, y);
    if (order == 0) {
        return "0";
    }
    return order > 0 ? roundedLiteral(a.negative, toDigits(subtractLimbs(x, y)), low)
                     : roundedLiteral(b.negative, toDigits(subtractLimbs(y, x)), low);
}

// a / b by long division to at least 36 digits; a last digit 1 stands for any remainder, so
// that a quotient just above a half is not taken for one.
std::string exactQuotient(const Parts& a, const Parts& b) {
    // A divisor of n digits is below 10^n, so with 36 + n zeros appended the quotient is above
    // 10^36. That gives more than the 34 digits kept and the one that decides the rounding.
    const std::size_t extra = 36 + b.digits.size();
    const std::string dividend = a.digits + std::string(extra, '0');
    // The ten multiples of the divisor, made once, so that each quotient digit takes only
    // comparisons and one subtraction.
    std::vector<std::vector<std::uint64_t>> multiples;
    for (std::uint64_t k = 0; k < 10; ++k) {
        multiples.push_back(multiplyLimbs(fromDigits(b.digits), {k}));
    }
    std::vector<std::uint64_t> remainder;
    std::string quotient;
    for (const char c : dividend) {
        // Brings down the next digit of the dividend. The remainder was below the divisor before,
        // so it is now below ten times the divisor and the digit found is at most 9.
        remainder = addLimbs(multiplyLimbs(remainder, {10}), {std::uint64_t(c - '0')});
        int k = 9;
        // Stops at k = 0 at the latest, since that multiple is zero and never exceeds the
        // remainder.
        while (compareLimbs(multiples[std::size_t(k)], remainder) > 0) {
            --k;
        }
        remainder = subtractLimbs(remainder, multiples[std::size_t(k)]);
        quotient += char('0' + k);
    }
    // Takes back the zeros appended to the dividend.
    long exponent = a.exponent - b.exponent - long(extra);
    if (!remainder.empty()) {
        quotient += '1';
        // The appended digit moves the others up one place, so the exponent falls by one. 1 / 3
        // ends in ...3331 instead of ...333.
        --exponent;
    }
    return roundedLiteral(a.negative != b.negative, quotient, exponent);
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data only builds the table,
// and the slot of the same name without the ending then runs once for each row of it.
class TestDecimal : public QObject {
    Q_OBJECT

private slots:
    void requiredResults_data();
    void requiredResults();
    void typedNumbers_data();
    void typedNumbers();
    void texts_data();
    void texts();
    void multiplicationAndAdditionAreCorrectlyRounded();
    void divisionAndSubtractionAreCorrectlyRounded();
    void divisionGivesTheDividendBack();
    void doublesConvertBothWays();
    void specialValues();
    void functions_data();
    void functions();
    void exactAnglesAndChains();
    void notation_data();
    void notation();
};

void TestDecimal::requiredResults_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("text");

    // Applies op from left to right, starting from the first literal; the list must not be empty.
    // The receipt row runs 504.99, 129.99, 94.99, 89.99, 59.99 and ends at 0, without the small
    // rest that binary doubles would leave.
    const auto chain = [](std::initializer_list<const char*> literals,
                          Decimal (*op)(Decimal, Decimal)) {
        auto it = literals.begin();
        Decimal value = d(*it++);
        for (; it != literals.end(); ++it) {
            value = op(value, d(*it));
        }
        return automatic(value);
    };
    QTest::newRow("0.1 + 0.2") << chain({"0.1", "0.2"}, dec::add) << "0.3";
    QTest::newRow("1.1 - 1") << chain({"1.1", "1"}, dec::subtract) << "0.1";
    QTest::newRow("receipt") << chain({"504.99", "375", "35", "5", "30", "59.99"}, dec::subtract)
                             << "0";
    // The quotient is 34 threes, and three times that is 34 nines after the point. The sixteen
    // digits of the automatic text round this to 1.
    QTest::newRow("1 / 3 x 3") << automatic(dec::multiply(dec::divide(d("1"), d("3")), d("3")))
                               << "1";
    QTest::newRow("4000225165312 / 512")
        << automatic(dec::divide(d("4000225165312"), d("512"))) << "7812939776";
    // The result has 17 digits and is still shown whole, because whole numbers in this range are
    // not cut to sixteen digits.
    QTest::newRow("12345679 squared x 81")
        << automatic(dec::multiply(dec::multiply(d("12345679"), d("12345679")), d("81")))
        << "12345678987654321";
    QTest::newRow("0.1 x 3") << chain({"0.1", "3"}, dec::multiply) << "0.3";
    // The lambda is called on the spot, so the row holds the finished text. 2^63 has 19 digits,
    // more than a double can hold in general, and 63 additions must all be exact to reach it.
    QTest::newRow("2 to the 63 by doubling") << [] {
        Decimal value = d("1");
        for (int i = 0; i < 63; ++i) {
            value = dec::add(value, value);
        }
        return automatic(value);
    }() << "9223372036854775808";
}

// The calculations ran while the rows were built; only the texts are compared here.
void TestDecimal::requiredResults() {
    QFETCH(QString, result);
    QFETCH(QString, text);
    QCOMPARE(result, text);
}

void TestDecimal::typedNumbers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("full");

    QTest::newRow("integer") << "42"
                             << "42";
    QTest::newRow("leading zeros") << "007"
                                   << "7";
    QTest::newRow("fraction") << "0.1"
                              << "0.1";
    QTest::newRow("trailing point") << "5."
                                    << "5";
    QTest::newRow("34 digits exact") << "1234567890123456789012345678901234"
                                     << "1234567890123456789012345678901234";
    // The 35th digit is a lone 5 and the 34th is 4, already even, so the value rounds down. It is
    // above 10^34 and therefore takes the exponent form.
    QTest::newRow("35 digits round half to even") << "12345678901234567890123456789012345"
                                                  << "1.234567890123456789012345678901234e+34";
    // The digit 1 far behind the 5 lifts the value above the half, so the parser has to look at
    // digits well past the 35th.
    QTest::newRow("beyond the half rounds up") << "1.00000000000000000000000000000000050000000001"
                                               << "1.000000000000000000000000000000001";
    QTest::newRow("exact half rounds to even") << "1.0000000000000000000000000000000005"
                                               << "1";
    QTest::newRow("exponent") << "1.5e-7"
                              << "1.5e-7";
    QTest::newRow("negative zero") << "-0"
                                   << "0";
    QTest::newRow("overflow") << "1e9999"
                              << "Infinity";
    QTest::newRow("negative overflow") << "-1e9999"
                                       << "-Infinity";
    // This exponent does not fit a 64-bit integer, so the parser has to treat it as overflow and
    // not wrap around or refuse the text.
    QTest::newRow("huge exponent") << "1e99999999999999999999999"
                                   << "Infinity";
    QTest::newRow("huge negative exponent") << "1e-99999999999999999999999"
                                            << "0";
    // 5001 digits make about 2e5000, and with the exponent about 2e-94999, still far below the
    // smallest decimal128. The digit count and the exponent have to be weighed together.
    QTest::newRow("long digits with a negative exponent")
        << std::string(5000, '9').insert(0, "1").append("e-99999").c_str() << "0";
}

void TestDecimal::typedNumbers() {
    QFETCH(QString, typed);
    QFETCH(QString, full);
    const auto value = dec::parseTyped(typed.toStdString());
    QVERIFY(value.has_value());
    // The fetched variable full hides the helper of that name, hence the :: in front.
    QCOMPARE(::full(*value), full);
}

// Each row gives one number in two texts: the automatic one, and the one with a fixed count of
// decimals.
void TestDecimal::texts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("automatic");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("fixed");

    QTest::newRow("integer below 10^34 in full")
        << "9999999999999999999999999999999999"
        << "9999999999999999999999999999999999" << 2 << "9999999999999999999999999999999999";
    QTest::newRow("10^34 takes the exponent form") << "1e34"
                                                   << "1e+34" << 0 << "1e+34";
    QTest::newRow("sixteen digits, rounded") << "0.12345678901234567"
                                             << "0.1234567890123457" << 3 << "0.123";
    // Seventeen nines rounded to sixteen digits carry all the way up, which leaves a single 1 and
    // no row of zeros.
    QTest::newRow("rounding carries") << "0.99999999999999999"
                                      << "1" << 2 << "1.00";
    QTest::newRow("a third") << "0.3333333333333333333333333333333333"
                             << "0.3333333333333333" << 4 << "0.3333";
    // The automatic text changes to an exponent for a number this small, while the fixed one stays
    // plain and rounds at the eighth place.
    QTest::newRow("small") << "0.0000001234"
                           << "1.234e-7" << 8 << "0.00000012";
    // As it is not whole, the automatic text keeps sixteen digits and fills up with zeros; the
    // fixed text writes every digit before the point.
    QTest::newRow("large non-integer") << "123456789012345678901.5"
                                       << "123456789012345700000" << 1 << "123456789012345678901.5";
    // The display rounds a half away from zero, unlike the arithmetic, whose half to even would
    // give 2 here.
    QTest::newRow("fixed half away from zero") << "2.5"
                                               << "2.5" << 0 << "3";
    // Half to even would give -0.12, so this row also tells the two roundings apart, and shows
    // that away from zero means downward for a negative number.
    QTest::newRow("fixed negative half") << "-0.125"
                                         << "-0.125" << 2 << "-0.13";
    // When only zeros are left to show, the minus goes too, so no "-0.00" appears.
    QTest::newRow("fixed rounds to zero without a sign") << "-0.001"
                                                         << "-0.001" << 2 << "0.00";
    QTest::newRow("fixed pads") << "7"
                                << "7" << 3 << "7.000";
    QTest::newRow("negative integer") << "-12"
                                      << "-12" << 1 << "-12.0";
}

void TestDecimal::texts() {
    QFETCH(QString, typed);
    QFETCH(QString, automatic);
    QFETCH(int, decimals);
    QFETCH(QString, fixed);
    const Decimal value = d(typed.toStdString());
    QCOMPARE(::automatic(value), automatic);
    QCOMPARE(::fixed(value, decimals), fixed);
}

// Compares the library with the limb arithmetic above on random pairs. The seed is fixed, so a
// failing pair comes up again on the next run.
void TestDecimal::multiplicationAndAdditionAreCorrectlyRounded() {
    std::mt19937_64 random(34);
    for (int i = 0; i < 20'000; ++i) {
        const std::string a = randomLiteral(random);
        const std::string b = randomLiteral(random);
        const Parts pa = partsOf(a);
        const Parts pb = partsOf(b);

        // Product: coefficients multiplied, exponents added.
        const std::string product =
            roundedLiteral(pa.negative != pb.negative,
                           toDigits(multiplyLimbs(fromDigits(pa.digits), fromDigits(pb.digits))),
                           pa.exponent + pb.exponent);
        // Both sides go through full, so a mismatch prints as two readable numbers and a
        // difference in the 34th digit shows.
        QCOMPARE(full(dec::multiply(d(a), d(b))), full(d(product)));

        QCOMPARE(full(dec::add(d(a), d(b))), full(d(exactSum(pa, pb))));
    }
}

// Checks quotients against exactQuotient, and differences against exactSum with the sign of the
// second operand turned.
void TestDecimal::divisionAndSubtractionAreCorrectlyRounded() {
    std::mt19937_64 random(37);
    for (int i = 0; i < 10'000; ++i) {
        const std::string a = randomLiteral(random);
        // A divisor of one digit now and then makes quotients that end exactly in a half.
        const std::string b = random() % 4 == 0 ? std::string("2485").substr(random() % 4, 1) +
                                                      "e" + std::to_string(int(random() % 11) - 5)
                                                : randomLiteral(random);
        const Parts pa = partsOf(a);
        const Parts pb = partsOf(b);
        QCOMPARE(full(dec::divide(d(a), d(b))), full(d(exactQuotient(pa, pb))));
        // The reference has no subtraction of its own: a - b is taken as a + (-b), which covers
        // equal and opposite signs alike.
        const Parts negated{!pb.negative, pb.digits, pb.exponent};
        const Decimal difference = dec::subtract(d(a), d(b));
        QCOMPARE(full(difference), full(d(exactSum(pa, negated))));
    }
    // A value less itself is +0, whatever its sign.
    QVERIFY(!dec::isNegative(dec::subtract(d("-1.5"), d("-1.5"))));
    // Asked by sign, since full writes both zeros as "0" and would not show a difference.
    QVERIFY(!dec::isNegative(dec::subtract(d("0"), d("0"))));
}

void TestDecimal::divisionGivesTheDividendBack() {
    // A near check only: the quotient times the divisor gives the dividend back to within a
    // few units of its 34th digit (the exact check of halves is left to the library's tests).
    std::mt19937_64 random(35);
    for (int i = 0; i < 5'000; ++i) {
        const Decimal a = d(randomLiteral(random));
        const Decimal b = d(randomLiteral(random));
        const Decimal q = dec::divide(a, b);
        const Decimal back = dec::multiply(q, b);
        // The subtraction is done in decimal, where two values this close subtract exactly, and
        // only the small difference becomes a double. Converting first would lose it. The dividend
        // is never zero, so the ratio is defined.
        const double relative =
            std::fabs(dec::toDouble(dec::subtract(back, a))) / std::fabs(dec::toDouble(a));
        // Each of the two roundings is off by at most 5 parts in 10^34, so together they stay
        // within 1e-33.
        QVERIFY2(relative < 1e-33, qPrintable(full(a) + " / " + full(b) + " = " + full(q)));
    }
}

void TestDecimal::doublesConvertBothWays() {
    // The conversion takes the shortest decimal text that gives the double back, not its exact
    // binary value, which would start 0.1000000000000000055.
    QCOMPARE(full(dec::fromDouble(0.1)), QStringLiteral("0.1"));
    // The sum is made in binary before it is converted, so its binary error stays visible in the
    // decimal.
    QCOMPARE(full(dec::fromDouble(0.1 + 0.2)), QStringLiteral("0.30000000000000004"));
    QCOMPARE(full(dec::fromDouble(-0.0)), QStringLiteral("0"));
    QVERIFY(dec::isNegative(dec::fromDouble(-0.0)));
    QCOMPARE(full(dec::fromDouble(1e300)), QStringLiteral("1e+300"));
    // The smallest subnormal is about 4.94e-324, but one digit is enough to name it, and that
    // digit is 5.
    QCOMPARE(full(dec::fromDouble(std::numeric_limits<double>::denorm_min())),
             QStringLiteral("5e-324"));
    std::mt19937_64 random(36);
    for (int i = 0; i < 20'000; ++i) {
        // Random bits reach every exponent, both signs, infinities and NaNs, which an even draw
        // over a range of values would not.
        const double value = std::bit_cast<double>(random());
        // A NaN is equal to nothing, itself included, so it is checked by kind and skips the
        // comparison.
        if (std::isnan(value)) {
            QVERIFY(dec::isNaN(dec::fromDouble(value)));
            continue;
        }
        QCOMPARE(dec::toDouble(dec::fromDouble(value)), value);
    }
    QCOMPARE(dec::toDouble(d("0.1")), 0.1);
    // 1e400 is an ordinary decimal128 value but lies beyond the largest double, near 1.8e308.
    QCOMPARE(dec::toDouble(d("1e400")), std::numeric_limits<double>::infinity());
}

void TestDecimal::specialValues() {
    // Division by zero gives NaN for either sign of the zero, not the infinity of IEEE arithmetic.
    QVERIFY(dec::isNaN(dec::divide(d("1"), d("0"))));
    QVERIFY(dec::isNaN(dec::divide(d("1"), d("-0"))));
    QVERIFY(dec::isNaN(dec::divide(d("0"), d("0"))));
    QCOMPARE(full(dec::divide(d("1"), dec::infinity())), QStringLiteral("0"));
    // The product would be 1e12000, past the decimal128 limit just below 1e6145.
    QCOMPARE(full(dec::multiply(d("1e6000"), d("1e6000"))), QStringLiteral("Infinity"));
    QCOMPARE(full(dec::negate(d("1e6000"))), QStringLiteral("-1e+6000"));
    QVERIFY(dec::isNegative(dec::negate(dec::zero())));
    QVERIFY(dec::isNaN(dec::negate(dec::nan())));
    // infinity(true) is the negative one, and a sum of opposite infinities has no value.
    QVERIFY(dec::isNaN(dec::add(dec::infinity(), dec::infinity(true))));
    // No value comes back for unfinished or malformed text, nor for the names of special values,
    // which many number parsers accept.
    QVERIFY(!dec::parseTyped("1e").has_value());
    QVERIFY(!dec::parseTyped("").has_value());
    QVERIFY(!dec::parseTyped("1.2.3").has_value());
    QVERIFY(!dec::parseTyped("Inf").has_value());
    QVERIFY(!dec::parseTyped("NaN").has_value());
}

void TestDecimal::functions_data() {
    using orvane::AngleUnit;
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("text");

    // Rows with auto_ compare sixteen digits and so forgive small errors in the last of the 34;
    // rows with full ask for every digit.
    const auto auto_ = [](Decimal v) { return automatic(v); };
    const AngleUnit deg = AngleUnit::degrees;
    const AngleUnit grad = AngleUnit::gradians;
    const AngleUnit rad = AngleUnit::radians;

    // The root is rounded to 34 digits, so its square may miss 2 in the last ones; the sixteen
    // digits shown hide that.
    QTest::newRow("square root of 2, squared")
        << auto_(dec::square(dec::squareRoot(d("2")))) << "2";
    QTest::newRow("square root is correctly rounded")
        << full(dec::squareRoot(d("2"))) << "1.414213562373095048801688724209698";
    QTest::newRow("square root of -0 is -0") << full(dec::squareRoot(d("-0"))) << "0";
    QTest::newRow("square root of a negative") << auto_(dec::squareRoot(d("-4"))) << "nan";
    QTest::newRow("2 to the 63") << auto_(dec::power(d("2"), d("63"))) << "9223372036854775808";
    QTest::newRow("100 to the half is 10") << full(dec::power(d("100"), d("0.5"))) << "10";
    QTest::newRow("0 to a negative power") << auto_(dec::power(d("0"), d("-1"))) << "nan";
    // Follows the usual rule of pow that anything to the power 0 is 1, even NaN.
    QTest::newRow("NaN to the 0") << auto_(dec::power(dec::nan(), d("0"))) << "1";
    QTest::newRow("cube root of 27") << full(dec::root(d("27"), d("3"))) << "3";
    // A negative number has a real root for an odd degree only, so this gives -2 while the second
    // root of -8 below gives NaN.
    QTest::newRow("cube root of -8") << full(dec::root(d("-8"), d("3"))) << "-2";
    QTest::newRow("cube root of 0.001") << full(dec::root(d("0.001"), d("3"))) << "0.1";
    QTest::newRow("square root of -8 by root") << auto_(dec::root(d("-8"), d("2"))) << "nan";
    QTest::newRow("zeroth root") << auto_(dec::root(d("8"), d("0"))) << "nan";
    QTest::newRow("10 to the 3") << full(dec::powerOfTen(d("3"))) << "1000";
    QTest::newRow("log of 1000") << full(dec::commonLog(d("1000"))) << "3";
    QTest::newRow("log of 0") << auto_(dec::commonLog(d("0"))) << "nan";
    QTest::newRow("ln of a negative") << auto_(dec::naturalLog(d("-1"))) << "nan";
    QTest::newRow("ln of e") << auto_(dec::naturalLog(dec::exponential(d("1")))) << "1";
    QTest::newRow("exp overflows") << auto_(dec::exponential(d("1e5"))) << "Infinity";
    // Agrees with divide, where 1 / -0 is NaN as well.
    QTest::newRow("1/x of 0") << auto_(dec::reciprocal(d("-0"))) << "nan";
    QTest::newRow("5 factorial") << full(dec::factorial(d("5"))) << "120";
    // 30! has 33 digits and fits without rounding.
    QTest::newRow("30 factorial exactly")
        << full(dec::factorial(d("30"))) << "265252859812191058636308480000000";
    // Up to 200 by a product of whole numbers, beyond it by the gamma function: the same
    // rounding on both sides of the switch.
    QTest::newRow("69 factorial rounded")
        << full(dec::factorial(d("69"))) << "1.711224524281413113724683388812728e+98";
    QTest::newRow("200 factorial rounded")
        << full(dec::factorial(d("200"))) << "7.886578673647905035523632139321851e+374";
    QTest::newRow("201 factorial rounded")
        << full(dec::factorial(d("201"))) << "1.585202313403228912140250060003692e+377";
    // By the gamma function 0.5! is the square root of pi, halved: 1.7724538509... / 2.
    QTest::newRow("half factorial is half root pi")
        << auto_(dec::factorial(d("0.5"))) << "0.886226925452758";
    QTest::newRow("factorial of a negative integer") << auto_(dec::factorial(d("-3"))) << "nan";
    QTest::newRow("factorial overflows") << auto_(dec::factorial(d("5000"))) << "Infinity";
    // The first operand is the base in both: 15 percent of 200 is 30, and from 80 to 100 is a rise
    // of 20 / 80, or 25 percent.
    QTest::newRow("percent") << full(dec::percent(d("200"), d("15"))) << "30";
    QTest::newRow("percent change") << full(dec::percentChange(d("80"), d("100"))) << "25";
    QTest::newRow("percent change from 0") << auto_(dec::percentChange(d("0"), d("5"))) << "nan";

    // The rows with full in this group need exact results at multiples of 30 and 45 degrees. Going
    // through a rounded pi would leave small errors, such as a sine of 180 degrees that is not
    // quite 0.
    QTest::newRow("sin 30") << full(dec::sine(d("30"), deg)) << "0.5";
    QTest::newRow("sin 180") << full(dec::sine(d("180"), deg)) << "0";
    QTest::newRow("sin -90") << full(dec::sine(d("-90"), deg)) << "-1";
    QTest::newRow("sin 390") << full(dec::sine(d("390"), deg)) << "0.5";
    QTest::newRow("sin 210") << full(dec::sine(d("210"), deg)) << "-0.5";
    QTest::newRow("cos 60") << full(dec::cosine(d("60"), deg)) << "0.5";
    QTest::newRow("cos 90") << full(dec::cosine(d("90"), deg)) << "0";
    QTest::newRow("cos 180") << full(dec::cosine(d("180"), deg)) << "-1";
    QTest::newRow("cos 240") << full(dec::cosine(d("240"), deg)) << "-0.5";
    QTest::newRow("tan 45") << full(dec::tangent(d("45"), deg)) << "1";
    QTest::newRow("tan 135") << full(dec::tangent(d("135"), deg)) << "-1";
    // The tangent has no value at 90 degrees plus any whole number of half turns; -270 is the same
    // angle as 90.
    QTest::newRow("tan 90 is a pole") << auto_(dec::tangent(d("90"), deg)) << "nan";
    QTest::newRow("tan -270 is a pole") << auto_(dec::tangent(d("-270"), deg)) << "nan";
    QTest::newRow("sin 100 gradians") << full(dec::sine(d("100"), grad)) << "1";
    QTest::newRow("tan 50 gradians") << full(dec::tangent(d("50"), grad)) << "1";
    QTest::newRow("sin 10 gradians") << auto_(dec::sine(d("10"), grad)) << "0.1564344650402309";
    // 30 degrees is a twelfth of a turn, and 400 / 12 is 33.33 and so on.
    QTest::newRow("asin 0.5 in gradians")
        << auto_(dec::arcSine(d("0.5"), grad)) << "33.33333333333333";
    QTest::newRow("sin 10 degrees") << auto_(dec::sine(d("10"), deg)) << "0.1736481776669303";
    QTest::newRow("sin 1 radian") << auto_(dec::sine(d("1"), rad)) << "0.8414709848078965";
    QTest::newRow("asin 0.5") << full(dec::arcSine(d("0.5"), deg)) << "30";
    QTest::newRow("asin -1") << full(dec::arcSine(d("-1"), deg)) << "-90";
    QTest::newRow("asin beyond 1") << auto_(dec::arcSine(d("1.0000001"), deg)) << "nan";
    QTest::newRow("acos -0.5") << full(dec::arcCosine(d("-0.5"), deg)) << "120";
    QTest::newRow("acos -1 in gradians") << full(dec::arcCosine(d("-1"), grad)) << "200";
    QTest::newRow("atan 1") << full(dec::arcTangent(d("1"), deg)) << "45";
    QTest::newRow("atan of infinity") << full(dec::arcTangent(dec::infinity(true), deg)) << "-90";
    QTest::newRow("acos -1 in radians is pi")
        << auto_(dec::arcCosine(d("-1"), rad)) << "3.141592653589793";
    QTest::newRow("pi") << full(dec::pi()) << "3.141592653589793238462643383279503";
}

void TestDecimal::functions() {
    QFETCH(QString, result);
    QFETCH(QString, text);
    // Rows name a missing value "nan", while the writers spell it "NaN"; the replacement brings
    // them together.
    QCOMPARE(result.replace(QStringLiteral("NaN"), QStringLiteral("nan")), text);
}

void TestDecimal::exactAnglesAndChains() {
    using orvane::AngleUnit;
    const AngleUnit deg = AngleUnit::degrees;
    // The calculator tester's chain: every step back undoes the one before within the digits
    // held beyond the sixteen shown.
    const Decimal chain = dec::arcSine(
        dec::arcCosine(
            dec::arcTangent(dec::tangent(dec::cosine(dec::sine(d("9"), deg), deg), deg), deg), deg),
        deg);
    // The inverses run in reverse order, so the arctangent undoes the tangent first. The cosine of
    // about 0.156 degrees is so near 1 that undoing it costs about five digits, which 34 can spare
    // and sixteen could not.
    QCOMPARE(automatic(chain), QStringLiteral("9"));
}

// Decimals of -1 ask for the automatic text of up to sixteen digits, 0 or more for that many
// places. Engineering form keeps the exponent a multiple of three, with one to three digits before
// the point.
void TestDecimal::notation_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("engineering");
    QTest::addColumn<QString>("text");

    QTest::newRow("sci automatic") << "12346" << -1 << false << "1.2346e+4";
    QTest::newRow("sci automatic, sixteen digits")
        << "0.3333333333333333333333333333333333" << -1 << false << "3.333333333333333e-1";
    QTest::newRow("sci automatic, small") << "-0.0000005" << -1 << false << "-5e-7";
    QTest::newRow("sci fixed") << "12345.6" << 4 << false << "1.2346e+4";
    // Rounding gives 10.000, which has two digits before the point, so the exponent goes up by one
    // and the places asked for are kept.
    QTest::newRow("sci carry") << "9.9996" << 3 << false << "1.000e+1";
    QTest::newRow("sci half away from zero") << "-25" << 0 << false << "-3e+1";
    QTest::newRow("sci pads") << "2" << 3 << false << "2.000e+0";
    QTest::newRow("eng automatic") << "12346" << -1 << true << "12.346e+3";
    // 5e-7 needs an exponent divisible by three, so it becomes 500e-9, with zeros the number
    // itself does not hold.
    QTest::newRow("eng automatic pads") << "0.0000005" << -1 << true << "500e-9";
    // 999.9996e+3 rounds to 1000.000e+3, one digit too many before the point, so the exponent
    // moves on by three.
    QTest::newRow("eng carry moves the exponent") << "999999.6" << 3 << true << "1.000e+6";
    // 99.990e+3 rounds to 100.0e+3. Three digits before the point are allowed, so the exponent
    // stays and the text has one digit more than before the carry.
    QTest::newRow("eng carry that needs more digits") << "99990" << 1 << true << "100.0e+3";
    // Exponents of four digits, far outside the range of a double, so the text cannot have come
    // through one.
    QTest::newRow("eng huge exponent") << "1.5e6000" << 2 << true << "1.50e+6000";
    QTest::newRow("eng tiny exponent") << "1.5e-6000" << -1 << true << "1.5e-6000";
}

void TestDecimal::notation() {
    QFETCH(QString, typed);
    QFETCH(int, decimals);
    QFETCH(bool, engineering);
    QFETCH(QString, text);
    char out[dec::TextCapacity];
    // The text runs from out to the returned end, and the comparison below takes its length from
    // the two.
    const char* end = dec::writeScientific(d(typed.toStdString()), decimals, engineering, out);
    QCOMPARE(QString::fromLatin1(out, end - out), text);
}

QTEST_GUILESS_MAIN(TestDecimal)
#include "test_decimal.moc"
