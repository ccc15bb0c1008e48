/*
 * Presses key sequences on a fresh CalculatorEngine and compares the state it exposes afterwards:
 * stack, history length, typed text, last X and angle unit. The tables pair a sequence with its
 * expected outcome, and the test method of the same name replays one row at a time. Stacks are
 * written with X first, so {3, 4} means X is 3 and Y is 4. Numbers are compared as text, because a
 * NaN never equals itself as a double. The tests that need no table press keys step by step and
 * check between them.
 */
#include "engine/calculator_engine.h"
#include "engine/key_labels.h"
#include "engine_test_support.h"

#include <QTest>

#include <cmath>
#include <optional>

using namespace orvane;
using namespace orvane::test;

namespace {

// The size goes along explicitly because a string_view need not end in a zero byte. Taking
// string_view lets a row mix literal digits with the constants of keys.
QStringList labels(std::initializer_list<std::string_view> list) {
    QStringList out;
    for (const std::string_view label : list) {
        out << QString::fromUtf8(label.data(), qsizetype(label.size()));
    }
    return out;
}

QString lastXText(const CalculatorEngine& engine) {
    const std::optional<Number> lastX = engine.lastX();
    return lastX ? valueText(*lastX) : QStringLiteral("none");
}

// The values' texts, every NaN written alike: its sign is not part of the result.
template <typename Range> QString comparable(const Range& values) {
    return valuesText(values).replace(QStringLiteral("-nan"), QStringLiteral("nan"));
}

} // namespace

class TestFunctionKeys : public QObject {
    Q_OBJECT

private slots:
    void keySequences_data();
    void keySequences();
    void everyFunctionKeyDisarmsStoreAndClear();
    void undoLeavesLastXAndAllClearForgetsIt();
    void angleKeyCyclesWithoutTouchingValues();
    void trigonometryFollowsTheAngleUnit_data();
    void trigonometryFollowsTheAngleUnit();
};

// The snapshots column counts history entries. A key that first pushes a typed number and then
// acts takes one entry for both steps: 9 and the square root leave 1, not 2.
void TestFunctionKeys::keySequences_data() {
    namespace k = keys;
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<double>>("stack");
    QTest::addColumn<int>("snapshots");
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<QString>("lastX");

    // One-operand functions.
    QTest::newRow("function of a typed number: one snapshot, entry ends")
        << labels({"9", k::SquareRoot}) << QList<double>{3} << 1 << ""
        << "9";
    // The two ENTERs and the root take one snapshot each. Only X changes: 9 becomes 3 and 4 stays
    // beneath.
    QTest::newRow("function of X: one snapshot, X replaced")
        << labels({"4", k::Enter, "9", k::Enter, k::SquareRoot}) << QList<double>{3, 4} << 3 << ""
        << "9";
    // With nothing to work on, a one-operand function skips the snapshot too, unlike Power on an
    // empty stack further down.
    QTest::newRow("function on an empty stack does nothing")
        << labels({k::Square}) << QList<double>{} << 0 << ""
        << "none";
    QTest::newRow("domain error gives NaN and still sets LASTx")
        << labels({"4", k::ChangeSign, k::SquareRoot}) << QList<double>{Nan} << 1 << ""
        << "-4";
    QTest::newRow("pole of 1/x gives NaN")
        << labels({"0", k::Reciprocal}) << QList<double>{Nan} << 1 << ""
        << "0";
    QTest::newRow("logarithm of zero is NaN")
        << labels({"0", k::NaturalLog}) << QList<double>{Nan} << 1 << ""
        << "0";
    // e to the 1000 lies above the largest double, about 1.8e308, and is expected as infinity,
    // whereas the poles above give NaN.
    QTest::newRow("overflow gives infinity")
        << labels({"1", "0", "0", "0", k::Exponential}) << QList<double>{Inf} << 1 << ""
        << "1000";
    QTest::newRow("factorial of an integer")
        << labels({"5", k::Factorial}) << QList<double>{120} << 1 << ""
        << "5";
    QTest::newRow("factorial of a negative integer is NaN")
        << labels({"3", k::ChangeSign, k::Factorial}) << QList<double>{Nan} << 1 << ""
        << "-3";
    QTest::newRow("exponentials and logarithms are exact at powers of ten")
        << labels({"3", k::PowerOfTen, k::CommonLog}) << QList<double>{3} << 2 << ""
        << "1000";

    // Two operands, as the four operators.
    QTest::newRow("Y to the power X")
        << labels({"2", k::Enter, "1", "0", k::Power}) << QList<double>{1024} << 2 << ""
        << "10";
    // std::pow(-8, 1.0 / 3) returns NaN, so getting -2 takes separate treatment of odd degrees.
    QTest::newRow("odd root of a negative Y is real")
        << labels({"8", k::ChangeSign, k::Enter, "3", k::Root}) << QList<double>{-2} << 2 << ""
        << "3";
    QTest::newRow("even root of a negative Y is NaN")
        << labels({"8", k::ChangeSign, k::Enter, "2", k::Root}) << QList<double>{Nan} << 2 << ""
        << "2";
    // std::pow would return infinity for 0 to the -1; the engine's rule is NaN, the same as for
    // 1/x at 0.
    QTest::newRow("zero to a negative power is NaN")
        << labels({"0", k::Enter, "1", k::ChangeSign, k::Power}) << QList<double>{Nan} << 2 << ""
        << "-1";
    QTest::newRow("power with one value: snapshot taken, nothing else")
        << labels({"5", k::Enter, k::Power}) << QList<double>{5} << 2 << ""
        << "none";
    QTest::newRow("power on an empty stack: snapshot taken")
        << labels({k::Power}) << QList<double>{} << 1 << ""
        << "none";

    // Percent keys: Y stays.
    QTest::newRow("percent keeps Y below the share")
        << labels({"2", "0", "0", k::Enter, "1", "5", k::Percent}) << QList<double>{30, 200} << 2
        << ""
        << "15";
    // 15 percent of 200 is 30 with 200 still beneath, so the following + has both terms: 30 + 200
    // = 230. LASTx is then the 30 that + took as X.
    QTest::newRow("percent then add gives the total")
        << labels({"2", "0", "0", k::Enter, "1", "5", k::Percent, k::Add}) << QList<double>{230}
        << 3 << ""
        << "30";
    QTest::newRow("percent change from Y to X")
        << labels({"8", "0", k::Enter, "1", "0", "0", k::PercentChange}) << QList<double>{25, 80}
        << 2 << ""
        << "100";
    QTest::newRow("percent change from zero is NaN")
        << labels({"0", k::Enter, "5", k::PercentChange}) << QList<double>{Nan, 0} << 2 << ""
        << "5";
    QTest::newRow("percent with one value: snapshot taken, nothing else")
        << labels({"5", k::Percent}) << QList<double>{5} << 1 << ""
        << "none";

    // Values pushed.
    QTest::newRow("pi pushes the double nearest pi")
        << labels({k::Pi}) << QList<double>{pi} << 1 << ""
        << "none";
    QTest::newRow("pi after a typed number: one snapshot in all")
        << labels({"2", k::Pi}) << QList<double>{pi, 2} << 1 << ""
        << "none";
    // With no last X to push, the key does not even end the entry: 7 remains in the buffer and the
    // stack stays empty.
    QTest::newRow("LASTx before any operator does nothing, typed number stays")
        << labels({"7", k::LastX}) << QList<double>{} << 0 << "7"
        << "none";
    QTest::newRow("LASTx pushes what the operator consumed")
        << labels({"6", k::Enter, "3", k::Divide, k::LastX}) << QList<double>{3, 2} << 3 << ""
        << "3";
    QTest::newRow("LASTx after a typed number: one snapshot in all")
        << labels({"6", k::Enter, "3", k::Divide, "5", k::LastX}) << QList<double>{3, 5, 2} << 3
        << ""
        << "3";
    // 3 + 4 = 7 leaves 4 as last X; recalled and multiplied it gives 7 * 4 = 28, that is (3 + 4) *
    // 4.
    QTest::newRow("LASTx with X times: the classic square of a sum")
        << labels({"3", k::Enter, "4", k::Add, k::LastX, k::Multiply}) << QList<double>{28} << 4
        << ""
        << "4";
    QTest::newRow("a function that finds too few values leaves LASTx")
        << labels({"2", k::Enter, "3", k::Add, k::Power}) << QList<double>{5} << 3 << ""
        << "3";
    // Six snapshots: ENTER, +, the sign of a stacked 5, ENTER, SWAP and DROP. SWAP counts although
    // both values are -5.
    QTest::newRow("change sign and stack keys leave LASTx")
        << labels({"2", k::Enter, "3", k::Add, k::ChangeSign, k::Enter, k::Swap, k::Drop})
        << QList<double>{-5} << 6 << ""
        << "3";
    // STO and its register key take no snapshot, so the three come from ENTER, the root and the
    // recall.
    QTest::newRow("a register recall leaves LASTx")
        << labels({"2", k::Enter, k::Store, k::M1, k::SquareRoot, k::M1})
        << QList<double>{2, std::sqrt(2.0)} << 3 << ""
        << "2";
}

void TestFunctionKeys::keySequences() {
    QFETCH(QStringList, keys);
    QFETCH(QList<double>, stack);
    QFETCH(int, snapshots);
    QFETCH(QString, buffer);
    QFETCH(QString, lastX);

    CalculatorEngine engine;
    press(engine, keys);
    QCOMPARE(comparable(engine.stack()), comparable(stack));
    QCOMPARE(int(engine.historyLength()), snapshots);
    QCOMPARE(QString::fromStdString(engine.buffer()), buffer);
    QCOMPARE(lastXText(engine), lastX);
}

void TestFunctionKeys::everyFunctionKeyDisarmsStoreAndClear() {
    for (const keys::KeyDef& key : keys::Table) {
        // Other panels are left out because not every key disarms: UNDO, for one, leaves STO or
        // CLR armed.
        if (key.place.panel != keys::Panel::functions) {
            continue;
        }
        const QString name = QString::fromUtf8(key.label.data(), qsizetype(key.label.size()));
        CalculatorEngine stored;
        press(stored, {"5", "ENTER", "STO"});
        stored.onButton(key.label);
        QVERIFY2(!stored.storeMode(), qPrintable(name));

        CalculatorEngine cleared;
        // ENTER has to come before CLR: while a number is being typed, CLR abandons it and arms
        // nothing.
        press(cleared, {"5", "ENTER", "CLR"});
        QVERIFY(cleared.clearMode());
        cleared.onButton(key.label);
        QVERIFY2(!cleared.clearMode(), qPrintable(name));
    }
}

void TestFunctionKeys::undoLeavesLastXAndAllClearForgetsIt() {
    CalculatorEngine engine;
    press(engine, labels({"2", keys::Enter, "5", keys::Multiply}));
    QCOMPARE(lastXText(engine), QStringLiteral("5"));
    // The 5 was pushed and multiplied under one snapshot, so a single UNDO goes from 10 back to 2.
    // Last X lies outside the snapshot.
    engine.onButton(keys::Undo);
    QCOMPARE(valuesText(engine.stack()), valuesText(QList<double>{2}));
    QCOMPARE(lastXText(engine), QStringLiteral("5"));

    engine.onButton(keys::AllClear);
    QCOMPARE(lastXText(engine), QStringLiteral("none"));
    press(engine, labels({"1", keys::LastX}));
    QCOMPARE(QString::fromStdString(engine.buffer()), QStringLiteral("1"));
    QVERIFY(engine.stack().empty());
}

void TestFunctionKeys::angleKeyCyclesWithoutTouchingValues() {
    CalculatorEngine engine;
    // The 4 is left in the buffer, so the key is pressed while a number is being typed above a
    // stacked 3.
    press(engine, labels({"3", keys::Enter, "4"}));
    const QString before = stateText(engine);
    QCOMPARE(engine.angleUnit(), AngleUnit::degrees);
    const AngleUnit cycle[] = {AngleUnit::radians, AngleUnit::gradians, AngleUnit::degrees};
    for (const AngleUnit expected : cycle) {
        engine.onButton(keys::AngleUnitKey);
        QCOMPARE(engine.angleUnit(), expected);
        QCOMPARE(stateText(engine), before);
    }
}

void TestFunctionKeys::trigonometryFollowsTheAngleUnit_data() {
    QTest::addColumn<AngleUnit>("unit");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<double>("x");

    QTest::newRow("sin 30 degrees") << AngleUnit::degrees << labels({"3", "0", keys::Sine}) << 0.5;
    QTest::newRow("cos 60 degrees")
        << AngleUnit::degrees << labels({"6", "0", keys::Cosine}) << 0.5;
    QTest::newRow("tan 45 degrees")
        << AngleUnit::degrees << labels({"4", "5", keys::Tangent}) << 1.0;
    // std::tan of pi / 2 rounded to a double is a huge finite number, so NaN here means that the
    // pole is recognised as such.
    QTest::newRow("tan 90 degrees is a pole")
        << AngleUnit::degrees << labels({"9", "0", keys::Tangent}) << Nan;
    QTest::newRow("inverse sine of a half in degrees")
        << AngleUnit::degrees << labels({"0", ".", "5", keys::ArcSine}) << 30.0;
    QTest::newRow("inverse sine beyond 1 is NaN")
        << AngleUnit::degrees << labels({"2", keys::ArcSine}) << Nan;
    QTest::newRow("sin 100 gradians")
        << AngleUnit::gradians << labels({"1", "0", "0", keys::Sine}) << 1.0;
    QTest::newRow("inverse tangent of 1 in gradians")
        << AngleUnit::gradians << labels({"1", keys::ArcTangent}) << 50.0;
    QTest::newRow("inverse cosine of -1 in radians")
        << AngleUnit::radians << labels({"1", keys::ChangeSign, keys::ArcCosine}) << pi;
    // 30 radians has no round sine, about -0.988, so the expected value comes from sine() in the
    // same unit.
    QTest::newRow("sin of 30 in radians")
        << AngleUnit::radians << labels({"3", "0", keys::Sine}) << sine(30, AngleUnit::radians);
}

void TestFunctionKeys::trigonometryFollowsTheAngleUnit() {
    QFETCH(AngleUnit, unit);
    QFETCH(QStringList, keys);
    QFETCH(double, x);

    CalculatorEngine engine;
    // The unit has to be set before the keys, since a function key computes with the unit in force
    // when pressed.
    engine.setAngleUnit(unit);
    press(engine, keys);
    QCOMPARE(comparable(engine.stack()), comparable(QList<double>{x}));
}

QTEST_GUILESS_MAIN(TestFunctionKeys)
#include "test_function_keys.moc"
