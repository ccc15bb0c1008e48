/*
 * Follows number entry from the first key to the push. Keys build up a text in the buffer, with
 * mantissa and exponent kept beside it, and the text becomes a number when a key such as ENTER or
 * + ends the entry. One table checks the full entry state after a sequence, a second the buffer
 * after each key and the final stack, and a third that a key which does not apply changes nothing
 * but an armed STO or CLR. Invariants are checked after each key in the first two.
 */
#include "engine/calculator_engine.h"
#include "engine_test_support.h"

#include <QTest>

using namespace orvane;
using namespace orvane::test;

class TestNumberEntry : public QObject {
    Q_OBJECT

private slots:
    void stateAfterKeys_data();
    void stateAfterKeys();
    void bufferAfterEachKey_data();
    void bufferAfterEachKey();
    void keyThatDoesNotApplyOnlyDisarms_data();
    void keyThatDoesNotApplyOnlyDisarms();
    void newEngine();
};

void TestNumberEntry::stateAfterKeys_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<QString>("mantissa");
    QTest::addColumn<QString>("exponent");
    QTest::addColumn<bool>("entering");
    QTest::addColumn<bool>("expMode");

    // Typing -5.25e-3 and backing out of it, key by key.
    struct Step {
        const char* key;
        const char* buffer;
        const char* mantissa;
        const char* exponent;
        bool entering;
        bool expMode;
    };
    // One typing session, listed key by key with the state after it. exponent() stays empty while
    // the buffer shows e0, and leaving exponent entry by backspace clears mantissa(): the buffer
    // reads -5.25 but mantissa() is empty.
    const Step steps[] = {
        {"0", "0", "0", "", true, false},           {"0", "0", "0", "", true, false},
        {"5", "5", "5", "", true, false},           {".", "5.", "5.", "", true, false},
        {"2", "5.2", "5.2", "", true, false},       {"5", "5.25", "5.25", "", true, false},
        {"+/-", "-5.25", "-5.25", "", true, false}, {"EXP", "-5.25e0", "-5.25", "", true, true},
        {"3", "-5.25e3", "-5.25", "3", true, true}, {"+/-", "-5.25e-3", "-5.25", "-3", true, true},
        {"⌫", "-5.25e-", "-5.25", "-", true, true}, {"⌫", "-5.25e0", "-5.25", "", true, true},
        {"⌫", "-5.25", "", "", true, false},        {"⌫", "-5.2", "", "", true, false},
        {"⌫", "-5.", "", "", true, false},
    };
    // The list grows by one key per step and is copied into the row, so row n replays the first n
    // keys on a new engine and the first failing row names the key that broke the state.
    QStringList typed;
    for (const Step& step : steps) {
        typed << QString::fromUtf8(step.key);
        QTest::addRow("typing -5.25e-3: %s", qPrintable(typed.join(u' ')))
            << typed << step.buffer << step.mantissa << step.exponent << step.entering
            << step.expMode;
    }

    QTest::newRow("point first gives 0.") << QStringList{"."} << "0."
                                          << "0."
                                          << "" << true << false;
    // EXP with nothing typed assumes a mantissa of 1. The 0 after e is for display alone; the
    // exponent text is empty.
    QTest::newRow("EXP first gives 1e0") << QStringList{"EXP"} << "1e0"
                                         << "1"
                                         << "" << true << true;
    QTest::newRow("backspace with nothing typed") << QStringList{"⌫"} << ""
                                                  << ""
                                                  << "" << false << false;
    QTest::newRow("zeros stay a single zero") << QStringList{"0", "0", "0"} << "0"
                                              << "0"
                                              << "" << true << false;
    QTest::newRow("digit replaces a lone zero") << QStringList{"0", "0", "7"} << "7"
                                                << "7"
                                                << "" << true << false;
    // The replacement of a lone zero applies to the exact text 0. With a sign it is -0, so the
    // digit is appended and gives -05.
    QTest::newRow("negative zero keeps its zero") << QStringList{"0", "+/-", "5"} << "-05"
                                                  << "-05"
                                                  << "" << true << false;
    QTest::newRow("zero after point is appended") << QStringList{"0", ".", "0"} << "0.0"
                                                  << "0.0"
                                                  << "" << true << false;
    QTest::newRow("second point ignored") << QStringList{"5", ".", "2", "."} << "5.2"
                                          << "5.2"
                                          << "" << true << false;
    QTest::newRow("sign of point-only mantissa") << QStringList{".", "+/-"} << "-0."
                                                 << "-0."
                                                 << "" << true << false;
    QTest::newRow("sign toggled twice") << QStringList{"4", "+/-", "+/-"} << "4"
                                        << "4"
                                        << "" << true << false;
    // These 22 digits are more than the 17 or so that a double can tell apart; the text still
    // keeps them.
    QTest::newRow("long mantissa has no limit")
        << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1",
                       "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2"}
        << "1234567890123456789012"
        << "1234567890123456789012"
        << "" << true << false;
    QTest::newRow("exponent takes three digits")
        << QStringList{"5", "EXP", "1", "2", "3", "4"} << "5e123"
        << "5"
        << "123" << true << true;
    QTest::newRow("exponent minus does not count as a digit")
        << QStringList{"5", "EXP", "+/-", "1", "2", "3", "4"} << "5e-123"
        << "5"
        << "-123" << true << true;
    QTest::newRow("exponent keeps leading zeros")
        << QStringList{"5", "EXP", "0", "0", "7"} << "5e007"
        << "5"
        << "007" << true << true;
    // The placeholder 0 appears for an empty exponent; with a lone minus the text ends in e-.
    QTest::newRow("empty exponent negated shows e-") << QStringList{"5", "EXP", "+/-"} << "5e-"
                                                     << "5"
                                                     << "-" << true << true;
    QTest::newRow("exponent sign toggled back") << QStringList{"5", "EXP", "+/-", "+/-"} << "5e0"
                                                << "5"
                                                << "" << true << true;
    QTest::newRow("exponent sign leaves mantissa sign")
        << QStringList{"5", "+/-", "EXP", "2", "+/-"} << "-5e-2"
        << "-5"
        << "-2" << true << true;
    QTest::newRow("point and EXP ignored in exponent entry")
        << QStringList{"5", "EXP", ".", "EXP", "1"} << "5e1"
        << "5"
        << "1" << true << true;
    // With no exponent digit to delete, backspace removes the e0 as a whole and typing goes on in
    // the mantissa.
    QTest::newRow("backspace on empty exponent returns to mantissa")
        << QStringList{"EXP", "⌫"} << "1"
        << ""
        << "" << true << false;
    QTest::newRow("then backspace removes the mantissa") << QStringList{"EXP", "⌫", "⌫"} << ""
                                                         << ""
                                                         << "" << false << false;
    // Deleting the 5 would leave a bare minus, which is no number, so the entry ends and nothing
    // is pushed.
    QTest::newRow("backspace leaving a lone minus abandons entry")
        << QStringList{"5", "+/-", "⌫"} << ""
        << ""
        << "" << false << false;
    // Backspace shortens the buffer but not mantissa(), which still holds the 0. that the point
    // key gave. The buffer is the text that later keys extend.
    QTest::newRow("backspace back to a lone zero") << QStringList{".", "⌫"} << "0"
                                                   << "0."
                                                   << "" << true << false;
    // The first backspace removes 3, the second leaves exponent entry and empties mantissa(). The
    // sign key then rewrites it from the buffer as -5.
    QTest::newRow("sign after leaving exponent entry copies the mantissa")
        << QStringList{"5", "EXP", "3", "⌫", "⌫", "+/-"} << "-5"
        << "-5"
        << "" << true << false;
    // After backing out, 7 extends the 1 still in the buffer, and EXP takes the whole 17 rather
    // than the earlier 1.
    QTest::newRow("EXP again takes the typed text as mantissa")
        << QStringList{"1", "EXP", "⌫", "7", "EXP"} << "17e0"
        << "17"
        << "" << true << true;
    QTest::newRow("EXP after backing out keeps the mantissa")
        << QStringList{"1", "EXP", "⌫", "EXP", "2"} << "1e2"
        << "1"
        << "2" << true << true;
    QTest::newRow("ENTER ends entry") << QStringList{"5", "EXP", "2", "ENTER"} << ""
                                      << ""
                                      << "" << false << false;
    // The stack is empty, so STO M1 stores nothing and merely uses up the mode; M2 recalls an
    // empty register. Neither touches the typed text.
    QTest::newRow("STO and memory keys leave entry alone")
        << QStringList{"5", "EXP", "2", "STO", "M1", "M2"} << "5e2"
        << "5"
        << "2" << true << true;
}

void TestNumberEntry::stateAfterKeys() {
    QFETCH(QStringList, keys);
    CalculatorEngine engine;
    for (const QString& key : keys) {
        engine.onButton(key.toStdString());
        // Checking after each key means that a state broken for one step cannot hide behind a good
        // end state.
        const std::string broken = invariantViolation(engine);
        QVERIFY2(broken.empty(), broken.c_str());
    }
    QTEST(QString::fromStdString(engine.buffer()), "buffer");
    QTEST(QString::fromStdString(engine.mantissa()), "mantissa");
    QTEST(QString::fromStdString(engine.exponent()), "exponent");
    QTEST(engine.entering(), "entering");
    QTEST(engine.expMode(), "expMode");
    // A row with ENTER presses it once, which makes one value and one snapshot. The other keys in
    // the table push nothing, so both counts stay 0.
    const std::size_t pushed = keys.contains(QStringLiteral("ENTER")) ? 1 : 0;
    QCOMPARE(engine.stackDepth(), pushed);
    QCOMPARE(engine.historyLength(), pushed);
}

void TestNumberEntry::bufferAfterEachKey_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("buffers");
    QTest::addColumn<QList<double>>("stack");

    // The fourth digit leaves 1e123 as it is, but the sign key still works on the full exponent.
    QTest::newRow("fourth exponent digit ignored, negative exponent pushed")
        << QStringList{"EXP", "1", "2", "3", "4", "+/-", "ENTER"}
        << QStringList{"1e0", "1e1", "1e12", "1e123", "1e123", "1e-123", ""}
        << QList<double>{1e-123};
    // An entry of 2e- has no exponent digits and is pushed as 0, not as 2.
    QTest::newRow("exponent of a lone minus pushes 0")
        << QStringList{"2", "EXP", "+/-", "ENTER"} << QStringList{"2", "2e0", "2e-", ""}
        << QList<double>{0.0};
    // Two backspaces take 0.5e1 to 0.5e0 and then to 0.5. From there sign and digit act on the
    // mantissa again: -0.5, then -0.57.
    QTest::newRow("points in the wrong place ignored")
        << QStringList{".", "5", ".", "EXP", ".", "1", "⌫", "⌫", "+/-", "7", "ENTER"}
        << QStringList{"0.",    "0.5", "0.5",  "0.5e0", "0.5e0", "0.5e1",
                       "0.5e0", "0.5", "-0.5", "-0.57", ""}
        << QList<double>{-0.57};
    QTest::newRow("leading zeros of a negative number")
        << QStringList{"0", "+/-", "0", "7", "ENTER"} << QStringList{"0", "-0", "-00", "-007", ""}
        << QList<double>{-7.0};
    QTest::newRow("backspace to a lone minus abandons entry")
        << QStringList{"5", "+/-", "⌫"} << QStringList{"5", "-5", ""} << QList<double>{};
    QTest::newRow("backspace ends exponent entry")
        << QStringList{"EXP", "⌫"} << QStringList{"1e0", "1"} << QList<double>{};
    // 12.5e999 is beyond the double range, which ends near 1.8e308; typing allows it and the push
    // yields infinity.
    QTest::newRow("exponent 999 overflows to infinity")
        << QStringList{"1", "2", ".", "5", "EXP", "9", "9", "9", "ENTER"}
        << QStringList{"1", "12", "12.", "12.5", "12.5e0", "12.5e9", "12.5e99", "12.5e999", ""}
        << QList<double>{Inf};
    QTest::newRow("negative mantissa overflows to minus infinity")
        << QStringList{"5", "+/-", "EXP", "9", "9", "9", "ENTER"}
        << QStringList{"5", "-5", "-5e0", "-5e9", "-5e99", "-5e999", ""} << QList<double>{-Inf};
    // The smallest positive double is about 4.9e-324, so 5e-999 becomes 0. In the next row the
    // typed minus survives as -0.
    QTest::newRow("exponent -999 underflows to zero")
        << QStringList{"5", "EXP", "+/-", "9", "9", "9", "ENTER"}
        << QStringList{"5", "5e0", "5e-", "5e-9", "5e-99", "5e-999", ""} << QList<double>{0.0};
    QTest::newRow("negative mantissa underflows to negative zero")
        << QStringList{"5", "+/-", "EXP", "+/-", "9", "9", "9", "ENTER"}
        << QStringList{"5", "-5", "-5e0", "-5e-", "-5e-9", "-5e-99", "-5e-999", ""}
        << QList<double>{-0.0};
    // 1e-310 lies under the smallest normal double, about 2.2e-308, but is still representable
    // with fewer digits and must not be flushed to 0.
    QTest::newRow("subnormal stays nonzero")
        << QStringList{"1", "EXP", "+/-", "3", "1", "0", "ENTER"}
        << QStringList{"1", "1e0", "1e-", "1e-3", "1e-31", "1e-310", ""} << QList<double>{1e-310};
    QTest::newRow("typed negative zero")
        << QStringList{"0", "+/-", "ENTER"} << QStringList{"0", "-0", ""} << QList<double>{-0.0};
    QTest::newRow("point at the end of the mantissa")
        << QStringList{"1", "2", ".", "ENTER"} << QStringList{"1", "12", "12.", ""}
        << QList<double>{12.0};
    QTest::newRow("point before the exponent")
        << QStringList{"4", ".", "EXP", "2", "ENTER"} << QStringList{"4", "4.", "4.e0", "4.e2", ""}
        << QList<double>{400.0};
    QTest::newRow("EXP alone pushes 1")
        << QStringList{"EXP", "ENTER"} << QStringList{"1e0", ""} << QList<double>{1.0};
    QTest::newRow("operator pushes the typed value first")
        << QStringList{"5", "ENTER", "3", "+"} << QStringList{"5", "", "3", ""}
        << QList<double>{8.0};
}

void TestNumberEntry::bufferAfterEachKey() {
    QFETCH(QStringList, keys);
    QFETCH(QStringList, buffers);
    QFETCH(QList<double>, stack);
    // The loop below indexes buffers by key, so a row with unequal lists has to stop here.
    QCOMPARE(buffers.size(), keys.size());

    CalculatorEngine engine;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        engine.onButton(keys[i].toStdString());
        // The loop runs inside one data row, so the message has to name the key itself. The three
        // texts go into one arg() call, which does not search inserted text for further markers.
        QVERIFY2(
            QString::fromStdString(engine.buffer()) == buffers[i],
            qPrintable(QStringLiteral("after key %1 ('%2'): buffer '%3', expected '%4'")
                           .arg(i + 1)
                           .arg(keys[i], QString::fromStdString(engine.buffer()), buffers[i])));
        const std::string broken = invariantViolation(engine);
        QVERIFY2(broken.empty(), broken.c_str());
    }
    // Compared as text, which keeps 0 and -0 apart for the underflow and negative zero rows.
    QCOMPARE(valuesText(engine.stack()), valuesText(stack));
}

// setup is pressed first, then arm puts STO or CLR in force, then key is the one under test. Rows
// that leave a number in the buffer arm STO, since CLR would abandon the entry instead of arming.
void TestNumberEntry::keyThatDoesNotApplyOnlyDisarms_data() {
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("arm");
    QTest::addColumn<QString>("key");

    // The two lists differ in whether a number is being typed. With the 3 in the buffer, SWAP and
    // ROLL do nothing even though two values are stacked.
    const QStringList twoValues{"1", "ENTER", "2", "ENTER"};
    const QStringList typing{"1", "ENTER", "2", "ENTER", "3"};

    QTest::newRow("backspace with nothing typed, STO armed") << twoValues << "STO"
                                                             << "⌫";
    QTest::newRow("backspace with nothing typed, CLR armed") << twoValues << "CLR"
                                                             << "⌫";
    QTest::newRow("point in exponent entry") << QStringList{"5", "EXP"} << "STO"
                                             << ".";
    QTest::newRow("EXP in exponent entry") << QStringList{"5", "EXP"} << "STO"
                                           << "EXP";
    QTest::newRow("second point") << QStringList{"5", "."} << "STO"
                                  << ".";
    QTest::newRow("fourth exponent digit") << QStringList{"5", "EXP", "1", "2", "3"} << "STO"
                                           << "4";
    QTest::newRow("fourth digit of a negative exponent")
        << QStringList{"EXP", "+/-", "1", "2", "3"} << "STO"
        << "9";
    QTest::newRow("SWAP while typing") << typing << "STO"
                                       << "SWAP";
    QTest::newRow("ROLL while typing") << typing << "STO"
                                       << "ROLL";
    QTest::newRow("ENTER on an empty stack") << QStringList{} << "CLR"
                                             << "ENTER";
    QTest::newRow("DROP on an empty stack") << QStringList{} << "STO"
                                            << "DROP";
    QTest::newRow("sign on an empty stack") << QStringList{} << "CLR"
                                            << "+/-";
    QTest::newRow("SWAP with one value") << QStringList{"1", "ENTER"} << "CLR"
                                         << "SWAP";
    QTest::newRow("ROLL with one value") << QStringList{"1", "ENTER"} << "STO"
                                         << "ROLL";
    QTest::newRow("empty label") << twoValues << "CLR"
                                 << "";
    QTest::newRow("empty label while typing") << typing << "STO"
                                              << "";
    // The operator keys carry signs of their own such as ÷, so ASCII look-alikes are unknown
    // labels, as are other letter case and stray spaces.
    QTest::newRow("ASCII minus") << twoValues << "CLR"
                                 << "-";
    QTest::newRow("ASCII star") << twoValues << "STO"
                                << "*";
    QTest::newRow("ASCII slash") << twoValues << "CLR"
                                 << "/";
    QTest::newRow("letter x") << twoValues << "STO"
                              << "x";
    QTest::newRow("seventh register") << twoValues << "STO"
                                      << "M7";
    QTest::newRow("lower-case sto") << twoValues << "CLR"
                                    << "sto";
    QTest::newRow("lower-case memory key") << twoValues << "STO"
                                           << "m1";
    QTest::newRow("lower-case undo") << typing << "STO"
                                     << "undo";
    QTest::newRow("label with a trailing space") << twoValues << "CLR"
                                                 << "ENTER ";
    QTest::newRow("two digits in one label") << typing << "STO"
                                             << "12";
}

void TestNumberEntry::keyThatDoesNotApplyOnlyDisarms() {
    QFETCH(QStringList, setup);
    QFETCH(QString, arm);
    QFETCH(QString, key);

    CalculatorEngine engine;
    // No limit, so an unwanted snapshot would lengthen the history instead of replacing an old
    // entry.
    engine.setUndoLimit(0);
    press(engine, setup);
    // Puts X into M3, so that a register holds something when the stack is not empty. The memory
    // key uses up STO, which is why arm comes afterwards; armed earlier, it would be spent here.
    engine.onButton("STO");
    engine.onButton("M3");
    engine.onButton(arm.toStdString());
    QVERIFY(engine.storeMode() || engine.clearMode());
    const QString before = stateText(engine);

    engine.onButton(key.toStdString());

    // before was taken with a mode armed and the key disarms it, so equality covers the rest of
    // the state and the modes are checked on their own.
    QCOMPARE(stateText(engine), before);
    QVERIFY(!engine.storeMode());
    QVERIFY(!engine.clearMode());
}

void TestNumberEntry::newEngine() {
    const CalculatorEngine engine;
    QVERIFY(engine.stack().empty());
    QCOMPARE(engine.historyLength(), std::size_t{0});
    QVERIFY(engine.buffer().empty());
    QVERIFY(!engine.entering());
    QVERIFY(!engine.expMode());
    QVERIFY(!engine.storeMode());
    QVERIFY(!engine.clearMode());
    QVERIFY(!engine.canUndo());
    QCOMPARE(engine.undoLimit(), std::int64_t{10});
    for (const auto& reg : engine.memory()) {
        QVERIFY(!reg.has_value());
    }
    QVERIFY(invariantViolation(engine).empty());
}

QTEST_GUILESS_MAIN(TestNumberEntry)
#include "test_number_entry.moc"
