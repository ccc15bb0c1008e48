/*
 * Checks the calculator's scientific functions against expected doubles, with emphasis on signed
 * zeros, poles, overflow and rounding ties. The data rows name a function by its symbol; the test
 * slots look that symbol up in one of two tables, call what they find and pass the result to
 * verifyResult. Poles and undefined results are expected as NaN, overflow as an infinity. Three
 * further tests cover the constant pi, agreement between power, root and square root, and calls
 * from a second thread.
 */
#include "engine/scientific.h"
#include "engine_test_support.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace orvane;
using orvane::test::Inf;
using orvane::test::Nan;
using orvane::test::valueText;

// Lets AngleUnit travel through QVariant as a column of test data. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(orvane::AngleUnit)

namespace {

const double Max = std::numeric_limits<double>::max();
const double MinSubnormal = std::numeric_limits<double>::denorm_min();
// A zero whose sign is left open: either sign passes.
const double AnyZero = 0x1.dead0p-1070;

using OneOperand = std::function<double(double, AngleUnit)>;
using TwoOperands = double (*)(double, double);

// Gives a function without an angle unit the same signature as the trigonometric ones by dropping
// the unit, so that one table can hold both kinds.
OneOperand plain(double (*f)(double)) {
    return [f](double x, AngleUnit) { return f(x); };
}

// The table is built on the first call and shared afterwards. Keys must match the symbols in the
// rows exactly: a lookup that fails yields an empty std::function, which throws when called.
const QHash<QString, OneOperand>& oneOperand() {
    static const QHash<QString, OneOperand> table = {
        {"√x", plain(squareRoot)},
        {"x²", plain(square)},
        {"1/x", plain(reciprocal)},
        {"eˣ", plain(exponential)},
        {"ln", plain(naturalLog)},
        {"10ˣ", plain(powerOfTen)},
        {"log", plain(commonLog)},
        {"x!", plain(factorial)},
        {"sin", sine},
        {"cos", cosine},
        {"tan", tangent},
        {"sin⁻¹", arcSine},
        {"cos⁻¹", arcCosine},
        {"tan⁻¹", arcTangent},
    };
    return table;
}

// The operands go in as y, then x: root(27, 3) is the cube root of 27 and percent(200, 15) is 15%
// of 200. An unknown symbol yields a null pointer here.
const QHash<QString, TwoOperands>& twoOperands() {
    static const QHash<QString, TwoOperands> table = {
        {"yˣ", power}, {"ˣ√y", root}, {"%", percent}, {"Δ%", percentChange}};
    return table;
}

// NaN is tested first because it equals nothing, itself included. AnyZero is a nonzero subnormal
// used as a marker, so rows expecting 0.0 or −0.0 do not match it and go on to the last branch.
void verifyResult(double actual, double expected) {
    if (std::isnan(expected)) {
        QVERIFY2(std::isnan(actual), qPrintable(valueText(actual)));
    } else if (expected == AnyZero) {
        QCOMPARE(actual, 0.0);
    } else {
        // QCOMPARE on two doubles is approximate and would let an error in the last digits pass,
        // so their texts are compared instead.
        QCOMPARE(valueText(actual), valueText(expected));
    }
}

} // namespace

class TestScientific : public QObject {
    Q_OBJECT

private slots:
    void oneOperand_data();
    void oneOperand();
    void twoOperands_data();
    void twoOperands();
    void piIsTheNearestDouble();
    void powerAgreesWithSquareRoot();
    void resultsDoNotDependOnTheCallingThread();
};

void TestScientific::oneOperand_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<AngleUnit>("unit");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");

    // The unit defaults to radians, which the functions wrapped by plain() ignore.
    const auto row = [](const char* name, const char* function, double x, double expected,
                        AngleUnit unit = AngleUnit::radians) {
        QTest::newRow(name) << QString::fromUtf8(function) << unit << x << expected;
    };
    constexpr AngleUnit Deg = AngleUnit::degrees;
    constexpr AngleUnit Grad = AngleUnit::gradians;

    row("√4", "√x", 4, 2);
    row("√2", "√x", 2, 0x1.6a09e667f3bcdp+0);
    row("√−0 is −0", "√x", -0.0, -0.0);
    row("√ of a negative", "√x", -1, Nan);
    row("√−∞", "√x", -Inf, Nan);
    row("√∞", "√x", Inf, Inf);
    row("√ of the least subnormal", "√x", MinSubnormal, 0x1p-537);
    row("x² of −0", "x²", -0.0, 0.0);
    row("x² overflows", "x²", 1e200, Inf);
    row("x² underflows", "x²", -1e-200, 0.0);
    row("x² of NaN", "x²", Nan, Nan);
    row("1/4", "1/x", 4, 0.25);
    row("1/3", "1/x", 3, 0x1.5555555555555p-2);
    // IEEE division would give an infinity here; a pole is expected as NaN instead, which keeps it
    // apart from overflow.
    row("1/0 is a pole", "1/x", 0.0, Nan);
    row("1/−0 is a pole", "1/x", -0.0, Nan);
    row("1/−∞", "1/x", -Inf, -0.0);
    row("1/max is subnormal", "1/x", Max, 0x1p-1024);

    row("e⁰", "eˣ", 0, 1);
    row("e¹", "eˣ", 1, 0x1.5bf0a8b145769p+1);
    row("e^−∞", "eˣ", -Inf, 0);
    row("e^∞", "eˣ", Inf, Inf);
    row("eˣ of NaN", "eˣ", Nan, Nan);
    row("eˣ just below overflow", "eˣ", 709.782712893384, 0x1.fffffffffff2ap+1023);
    row("eˣ just above overflow", "eˣ", 709.7827128933841, Inf);
    // e^-745 is about 2.8e-324, more than half of the least subnormal 4.9e-324, so it rounds up to
    // it. e^-746 is about 1.0e-324 and rounds to zero.
    row("eˣ to the least subnormal", "eˣ", -745, MinSubnormal);
    row("eˣ below half the least subnormal", "eˣ", -746, 0);
    row("ln 1 is +0", "ln", 1, 0.0);
    row("ln of the double nearest e", "ln", 0x1.5bf0a8b145769p+1, 1);
    row("ln 0 is a pole", "ln", 0.0, Nan);
    row("ln −0 is a pole", "ln", -0.0, Nan);
    row("ln of a negative", "ln", -1, Nan);
    row("ln ∞", "ln", Inf, Inf);
    row("ln of the least subnormal", "ln", MinSubnormal, -744.4400719213812);
    row("10³", "10ˣ", 3, 1000);
    row("10⁻¹", "10ˣ", -1, 0.1);
    // 10^22 is the largest power of ten that a double holds exactly; 10^23 has to be rounded.
    row("10²² exactly", "10ˣ", 22, 1e22);
    row("10²³ rounded", "10ˣ", 23, 1e23);
    row("10^0.5 is √10", "10ˣ", 0.5, std::sqrt(10.0));
    row("10³⁰⁹ overflows", "10ˣ", 309, Inf);
    row("10⁻³²³ is subnormal", "10ˣ", -323, 1e-323);
    row("10⁻³²⁴ underflows", "10ˣ", -324, 0);
    row("log 1000", "log", 1000, 3);
    row("log 10²²", "log", 1e22, 22);
    row("log of the double nearest 0.1", "log", 0.1, -1);
    row("log 0 is a pole", "log", 0.0, Nan);
    row("log of a negative", "log", -10, Nan);

    // Multiplying 30 by a rounded π/180 and taking the sine in doubles gives 0.49999999999999994,
    // so these rows demand more care with the angle than that.
    row("sin 30°", "sin", 30, 0.5, Deg);
    row("sin −30°", "sin", -30, -0.5, Deg);
    row("sin 150°", "sin", 150, 0.5, Deg);
    row("sin 390°", "sin", 390, 0.5, Deg);
    row("sin 90°", "sin", 90, 1, Deg);
    row("sin 270°", "sin", 270, -1, Deg);
    row("sin 180°", "sin", 180, AnyZero, Deg);
    row("sin −0°", "sin", -0.0, -0.0, Deg);
    // 10^22 leaves 280 when divided by 360, and sin 280° is −sin 80°, about −0.9848. A reduction
    // with a rounded period would lose the angle altogether.
    row("sin 10²²° reduced exactly", "sin", 1e22, -0.984807753012208, Deg);
    row("sin ∞°", "sin", Inf, Nan, Deg);
    row("cos 60°", "cos", 60, 0.5, Deg);
    row("cos 90°", "cos", 90, AnyZero, Deg);
    row("cos 180°", "cos", 180, -1, Deg);
    row("tan 45°", "tan", 45, 1, Deg);
    row("tan 135°", "tan", 135, -1, Deg);
    row("tan 180°", "tan", 180, AnyZero, Deg);
    row("tan 90° is a pole", "tan", 90, Nan, Deg);
    row("tan −90° is a pole", "tan", -90, Nan, Deg);
    row("tan 270° is a pole", "tan", 270, Nan, Deg);
    row("tan 450° is a pole", "tan", 450, Nan, Deg);
    row("sin⁻¹ 0.5 = 30°", "sin⁻¹", 0.5, 30, Deg);
    row("sin⁻¹ −1 = −90°", "sin⁻¹", -1, -90, Deg);
    row("sin⁻¹ −0", "sin⁻¹", -0.0, -0.0, Deg);
    row("sin⁻¹ beyond 1", "sin⁻¹", 0x1.0000000000001p+0, Nan, Deg);
    row("cos⁻¹ 0.5 = 60°", "cos⁻¹", 0.5, 60, Deg);
    row("cos⁻¹ −1 = 180°", "cos⁻¹", -1, 180, Deg);
    row("cos⁻¹ 0 = 90°", "cos⁻¹", 0, 90, Deg);
    row("cos⁻¹ beyond −1", "cos⁻¹", -0x1.0000000000001p+0, Nan, Deg);
    row("tan⁻¹ 1 = 45°", "tan⁻¹", 1, 45, Deg);
    row("tan⁻¹ −∞ = −90°", "tan⁻¹", -Inf, -90, Deg);
    row("sin 100 grad", "sin", 100, 1, Grad);
    row("cos 200 grad", "cos", 200, -1, Grad);
    row("tan 50 grad", "tan", 50, 1, Grad);
    row("tan 100 grad is a pole", "tan", 100, Nan, Grad);
    row("tan 300 grad is a pole", "tan", 300, Nan, Grad);
    row("sin⁻¹ 0.5 in grad", "sin⁻¹", 0.5, 33.333333333333336, Grad);
    row("tan⁻¹ 1 = 50 grad", "tan⁻¹", 1, 50, Grad);
    // The double pi falls short of π by about 1.22e-16, and the sine has to show that difference
    // instead of snapping to zero.
    row("sin of the double nearest π", "sin", pi, 1.2246467991473532e-16);
    row("cos of the double nearest π", "cos", pi, -1);
    row("tan of the double nearest π/4", "tan", pi / 4, 0x1.fffffffffffffp-1);
    row("sin of a tiny angle", "sin", 1e-300, 1e-300);
    row("sin 10²² rad", "sin", 1e22, -0.8522008497671888);
    row("sin⁻¹ 1 rad", "sin⁻¹", 1, pi / 2);
    row("cos⁻¹ −1 rad", "cos⁻¹", -1, pi);
    row("tan⁻¹ ∞ rad", "tan⁻¹", Inf, pi / 2);

    row("0!", "x!", 0, 1);
    row("−0!", "x!", -0.0, 1);
    row("5!", "x!", 5, 120);
    row("20!", "x!", 20, 2432902008176640000.0);
    // 170! is about 7.3e306 and 171 times that passes the largest double, about 1.8e308.
    row("170! is finite", "x!", 170, 7.257415615307999e+306);
    row("170.5! is finite", "x!", 170.5, 9.4833675668248e+307);
    row("171! overflows", "x!", 171, Inf);
    row("0.5! = √π/2", "x!", 0.5, 0.886226925452758);
    row("−0.5! = √π", "x!", -0.5, 1.772453850905516);
    row("x! of a tiny x", "x!", 1e-300, 1);
    // Near zero x! is about 1 − 0.577x. For x = −2^-52 the excess over 1 is 0.577 of the spacing
    // between doubles, so it rounds up to the next one.
    row("x! of −2⁻⁵²", "x!", -0x1p-52, 0x1.0000000000001p+0);
    // Close to −1 the result is about 2^52 − 0.577, or 4503599627370495.42. Doubles just below
    // 2^52 are 0.5 apart, which gives the .5.
    row("x! next to −1", "x!", -1 + 0x1p-52, 4503599627370495.5);
    // The sign of x! flips at each negative integer, so −200.5 and −201.5 underflow to zeros of
    // opposite sign.
    row("x! underflows to +0", "x!", -200.5, 0.0);
    row("x! underflows to −0", "x!", -201.5, -0.0);
    row("−1! is a pole", "x!", -1, Nan);
    row("−2! is a pole", "x!", -2, Nan);
    row("x! of a huge negative integer", "x!", -1e300, Nan);
    row("∞!", "x!", Inf, Inf);
    row("−∞!", "x!", -Inf, Nan);
    row("NaN!", "x!", Nan, Nan);
}

void TestScientific::oneOperand() {
    QFETCH(QString, function);
    QFETCH(AngleUnit, unit);
    QFETCH(double, x);
    QFETCH(double, expected);
    // The leading :: is needed because the slot has the same name as the table function and would
    // hide it.
    verifyResult(::oneOperand().value(function)(x, unit), expected);
}

void TestScientific::twoOperands_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");

    const auto row = [](const char* name, const char* function, double y, double x,
                        double expected) {
        QTest::newRow(name) << QString::fromUtf8(function) << y << x << expected;
    };
    // r = 2^18 − 1: r³ has 54 bits and is odd, halfway between two doubles; so is (2^27 − 1)².
    constexpr double R = 262143;

    row("2¹⁰", "yˣ", 2, 10, 1024);
    row("10 yˣ 3", "yˣ", 10, 3, 1000);
    row("(−2)³", "yˣ", -2, 3, -8);
    // (2^27 − 1)² is 18014398241046529, midway between two doubles; the one ending in 528 has the
    // even significand.
    row("a half-way square ties to even", "yˣ", 134217727, 2, 18014398241046528.0);
    // R * R * R already rounds to R³ + 1 in doubles. Adding 1 makes another tie, which falls back
    // to the same value, so the expected number is exactly R³ + 1.
    row("a half-way power ties to even", "yˣ", R * R, 1.5, R * R * R + 1);
    row("0 to a negative is a pole", "yˣ", 0.0, -1, Nan);
    row("−0 to a negative odd is a pole", "yˣ", -0.0, -3, Nan);
    row("0 to −∞ is a pole", "yˣ", 0.0, -Inf, Nan);
    row("0⁰", "yˣ", 0.0, 0.0, 1);
    row("NaN⁰", "yˣ", Nan, 0.0, 1);
    row("1^NaN", "yˣ", 1, Nan, 1);
    row("NaN¹", "yˣ", Nan, 1, Nan);
    // The double 1.0 / 3 is not exactly a third, so no real power exists. The root function takes
    // the 3 itself and does give −2 for −8.
    row("a negative to a fraction", "yˣ", -8, 1.0 / 3, Nan);
    row("(−0)³", "yˣ", -0.0, 3, -0.0);
    row("(−0)^0.5", "yˣ", -0.0, 0.5, 0.0);
    row("(−∞)^0.5", "yˣ", -Inf, 0.5, Inf);
    row("(−∞)³", "yˣ", -Inf, 3, -Inf);
    row("(−∞)⁻³", "yˣ", -Inf, -3, -0.0);
    row("(−1)^∞", "yˣ", -1, Inf, 1);
    row("0.5^−∞", "yˣ", 0.5, -Inf, Inf);
    row("2¹⁰²⁴ overflows", "yˣ", 2, 1024, Inf);
    row("(−2)¹⁰²⁵ overflows negative", "yˣ", -2, 1025, -Inf);
    row("2⁻¹⁰⁷⁴", "yˣ", 2, -1074, MinSubnormal);
    // 2^-1075 is exactly half of the least subnormal, and the tie goes to zero.
    row("2⁻¹⁰⁷⁵ ties to even zero", "yˣ", 2, -1075, 0);

    row("∛27", "ˣ√y", 27, 3, 3);
    row("∛−8", "ˣ√y", -8, 3, -2);
    row("−8 by −3", "ˣ√y", -8, -3, -0.5);
    row("∛4", "ˣ√y", 4, 3, 1.5874010519681996);
    // This is 8^(2/3). Rounding 1/1.5 to a double before raising 8 to it could miss the exact 4.
    row("8 by 1.5 is exactly 4", "ˣ√y", 8, 1.5, 4);
    row("4 by 0.5 is 16", "ˣ√y", 4, 0.5, 16);
    row("a half-way root ties to even", "ˣ√y", 134217727, 0.5, 18014398241046528.0);
    row("2 by 2 is √2", "ˣ√y", 2, 2, 0x1.6a09e667f3bcdp+0);
    // The power is 10^10, which turns an excess of 2^-52 into about 2.22e-6; losing that last bit
    // of y would give 1.
    row("close to 1 by a tiny x", "ˣ√y", 1 + 0x1p-52, 1e-10, 1.0000022204485144);
    row("a root overflows", "ˣ√y", 1e300, 0.25, Inf);
    row("a root underflows", "ˣ√y", 1e-300, 0.25, 0);
    row("2 by a tiny x overflows", "ˣ√y", 2, 1e-300, Inf);
    row("x = 0", "ˣ√y", 8, 0.0, Nan);
    row("x = −0", "ˣ√y", 8, -0.0, Nan);
    row("a negative by an even x", "ˣ√y", -8, 2, Nan);
    row("a negative by a fraction", "ˣ√y", -8, 1.5, Nan);
    row("a negative by ∞", "ˣ√y", -5, Inf, Nan);
    row("0 by a negative x is a pole", "ˣ√y", 0.0, -2, Nan);
    row("−0 by an odd x", "ˣ√y", -0.0, 3, -0.0);
    row("−0 by an even x", "ˣ√y", -0.0, 2, 0.0);
    row("−∞ by an odd x", "ˣ√y", -Inf, 3, -Inf);
    row("−∞ by a negative odd x", "ˣ√y", -Inf, -3, -0.0);
    row("∞ by a negative x", "ˣ√y", Inf, -2, 0.0);
    row("by ∞ is y⁰", "ˣ√y", 5, Inf, 1);
    row("NaN by 2", "ˣ√y", Nan, 2, Nan);
    row("1 by NaN", "ˣ√y", 1, Nan, 1);

    row("15% of 200", "%", 200, 15, 30);
    // In doubles 0.1 × 3 is already 0.30000000000000004, so rounding the product before dividing
    // by 100 can spoil the last digit.
    row("3% of 0.1 rounded once", "%", 0.1, 3, 0.003);
    // The product 1e309 does not fit a double although the final 1e307 does.
    row("% does not overflow midway", "%", 1e308, 10, 1e307);
    row("% overflows", "%", 1e308, 1e10, Inf);
    row("half the least subnormal ties to even zero", "%", MinSubnormal, 50, 0);
    // One and a half lies midway between one and two least subnormals, and two is the even
    // multiple.
    row("1.5 least subnormals tie to even", "%", MinSubnormal, 150, 2 * MinSubnormal);
    row("−0 stays", "%", -0.0, 5, -0.0);
    row("∞ × 0", "%", Inf, 0.0, Nan);
    row("200 to 230 is 15%", "Δ%", 200, 230, 15);
    row("100 to 50 is −50%", "Δ%", 100, 50, -50);
    row("3 to 1 rounded once", "Δ%", 3, 1, -66.66666666666667);
    // The difference of −2e308 is out of range, yet divided by 1e308 and scaled by 100 it is only
    // −200.
    row("Δ% does not overflow midway", "Δ%", 1e308, -1e308, -200);
    row("from a tiny y overflows", "Δ%", MinSubnormal, 1, Inf);
    // The difference is +0, and dividing it by −4 gives −0.
    row("no change from a negative", "Δ%", -4, -4, -0.0);
    row("from 0", "Δ%", 0.0, 5, Nan);
    row("from −0", "Δ%", -0.0, 5, Nan);
    row("from ∞", "Δ%", Inf, 5, Nan);
    row("to ∞", "Δ%", 5, Inf, Inf);
    row("from NaN", "Δ%", Nan, 1, Nan);
}

void TestScientific::twoOperands() {
    QFETCH(QString, function);
    QFETCH(double, y);
    QFETCH(double, x);
    QFETCH(double, expected);
    verifyResult(::twoOperands().value(function)(y, x), expected);
}

void TestScientific::piIsTheNearestDouble() {
    // π = 3.14159265358979323846…; the doubles either side are 2^-51 apart.
    QCOMPARE(valueText(pi), QStringLiteral("3.141592653589793"));
    QCOMPARE(valueText(arcCosine(-1, AngleUnit::radians)), valueText(pi));
}

void TestScientific::powerAgreesWithSquareRoot() {
    // The last value is subnormal and 1e300 lies near the upper end, so the agreement is checked
    // beyond the ordinary range.
    for (const double y : {2.0, 3.0, 0.1, 1e300, 7e-310}) {
        QCOMPARE(valueText(power(y, 0.5)), valueText(squareRoot(y)));
        QCOMPARE(valueText(root(y, 2)), valueText(squareRoot(y)));
    }
}

void TestScientific::resultsDoNotDependOnTheCallingThread() {
    // Each thread has MPFR numbers of its own; a second thread gives the same results.
    double inThread = 0;
    // The lambda writes to a local by reference, so the result may be read only after the thread
    // has ended.
    QThread* thread =
        QThread::create([&inThread] { inThread = sine(30, AngleUnit::degrees) + factorial(0.5); });
    thread->start();
    // wait() returns false after ten seconds, and QVERIFY then leaves before the delete:
    // destroying a QThread that still runs aborts the program.
    QVERIFY(thread->wait(10000));
    delete thread;
    QCOMPARE(valueText(inThread), valueText(0.5 + 0.886226925452758));
}

QTEST_GUILESS_MAIN(TestScientific)
#include "test_scientific.moc"
