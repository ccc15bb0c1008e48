/*
 * Presses keys on a CalculatorEngine by label and checks the stack, the undo history and the typed
 * number afterwards. Table rows pair key sequences with expected results, and each row gets a
 * fresh engine. Separate tests cover AC, operators that lack a second value and a roll of a very
 * deep stack. Stacks are compared as text with the top value, X, first. A snapshot is a history
 * entry holding the stack from before a key, and UNDO returns to the newest one.
 */
#include "engine/calculator_engine.h"
#include "engine_test_support.h"

#include <QTest>

using namespace orvane;
using namespace orvane::test;

// Qt Test runs the private slots in the order declared here. A slot ending in _data is no test
// itself: it fills the table for its namesake, which then runs once per row.
class TestStackCommands : public QObject {
    Q_OBJECT

private slots:
    void enteredValue_data();
    void enteredValue();
    void stackAfterKeys_data();
    void stackAfterKeys();
    void snapshotIsStackBeforeKey_data();
    void snapshotIsStackBeforeKey();
    void operatorWithoutOperandsSnapshotsUnchangedStack();
    void allClearEmptiesEverything();
    void rollOnDeepStack();
};

// Expected stacks start at the top, so 9 ENTER 3 ENTER 4 − reads {-1, 9}. Digits, EXP and a sign
// change while typing add no snapshot, nor do ENTER, DROP or +/- on an empty stack, or SWAP and
// ROLL with one value. Operators add one even when they have too few values.
void TestStackCommands::stackAfterKeys_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<double>>("stack");
    QTest::addColumn<int>("snapshots");
    QTest::addColumn<QString>("buffer");

    // The operator enters the typed 4 and subtracts under a single snapshot, so with the one from
    // ENTER there are 2.
    QTest::newRow("subtraction takes the earlier value first")
        << QStringList{"3", "ENTER", "4", "−"} << QList<double>{-1} << 2 << "";
    QTest::newRow("division takes the earlier value first")
        << QStringList{"8", "ENTER", "2", "÷"} << QList<double>{4} << 2 << "";
    QTest::newRow("duplicate and multiply")
        << QStringList{"7", "ENTER", "ENTER", "×"} << QList<double>{49} << 3 << "";
    // While a number is being typed, +/- edits it and saves nothing. IEEE division of 2 by -0
    // would give negative infinity, but a zero divisor of either sign is expected to give NaN
    // here.
    QTest::newRow("negative zero divisor gives NaN")
        << QStringList{"2", "ENTER", "0", "+/-", "÷"} << QList<double>{Nan} << 2 << "";
    QTest::newRow("zero divisor gives NaN")
        << QStringList{"2", "ENTER", "0", "÷"} << QList<double>{Nan} << 2 << "";
    QTest::newRow("zero over zero gives NaN")
        << QStringList{"0", "ENTER", "0", "÷"} << QList<double>{Nan} << 2 << "";
    QTest::newRow("infinite divisor gives the IEEE quotient")
        << QStringList{"2", "ENTER", "EXP", "9", "9", "9", "÷"} << QList<double>{0} << 2 << "";
    // The keys leave an exponent without digits, which is no complete number. It is taken as 0, so
    // the division gives NaN.
    QTest::newRow("unconvertible divisor counts as zero")
        << QStringList{"6", "ENTER", "2", "EXP", "+/-", "÷"} << QList<double>{Nan} << 2 << "";
    QTest::newRow("NaN propagates")
        << QStringList{"1", "ENTER", "0", "÷", "5", "+"} << QList<double>{Nan} << 3 << "";
    QTest::newRow("overflow gives infinity")
        << QStringList{"EXP", "3", "0", "0", "ENTER", "ENTER", "×"} << QList<double>{Inf} << 3
        << "";
    QTest::newRow("values below Y move up")
        << QStringList{"9", "ENTER", "3", "ENTER", "4", "−"} << QList<double>{-1, 9} << 3 << "";
    // The typed 5 is pushed first, which leaves + with a single value, so 5 stays. The one
    // snapshot is of the empty stack.
    QTest::newRow("operator after a typed number on an empty stack")
        << QStringList{"5", "+"} << QList<double>{5} << 1 << "";
    QTest::newRow("operator with one value")
        << QStringList{"5", "ENTER", "+"} << QList<double>{5} << 2 << "";
    QTest::newRow("operator on an empty stack") << QStringList{"×"} << QList<double>{} << 1 << "";
    QTest::newRow("ENTER pushes the typed value once")
        << QStringList{"5", "ENTER"} << QList<double>{5} << 1 << "";
    QTest::newRow("ENTER with nothing typed duplicates X")
        << QStringList{"5", "ENTER", "ENTER"} << QList<double>{5, 5} << 2 << "";
    QTest::newRow("ENTER on an empty stack") << QStringList{"ENTER"} << QList<double>{} << 0 << "";
    QTest::newRow("DROP removes X")
        << QStringList{"1", "ENTER", "2", "ENTER", "DROP"} << QList<double>{1} << 3 << "";
    QTest::newRow("DROP abandons the typed number")
        << QStringList{"1", "ENTER", "2", "DROP"} << QList<double>{1} << 1 << "";
    QTest::newRow("DROP on an empty stack") << QStringList{"DROP"} << QList<double>{} << 0 << "";
    QTest::newRow("CLR abandons the typed number")
        << QStringList{"1", "ENTER", "2", "CLR"} << QList<double>{1} << 1 << "";
    QTest::newRow("SWAP exchanges X and Y")
        << QStringList{"1", "ENTER", "2", "ENTER", "SWAP"} << QList<double>{1, 2} << 3 << "";
    // SWAP is ignored while a number is being typed: 2 stays above 1, the buffer keeps 3, and both
    // snapshots come from ENTER.
    QTest::newRow("SWAP while typing")
        << QStringList{"1", "ENTER", "2", "ENTER", "3", "SWAP"} << QList<double>{2, 1} << 2 << "3";
    QTest::newRow("SWAP with one value")
        << QStringList{"1", "ENTER", "SWAP"} << QList<double>{1} << 1 << "";
    QTest::newRow("ROLL brings the deepest value to level 1")
        << QStringList{"3", "ENTER", "2", "ENTER", "1", "ENTER", "ROLL"} << QList<double>{3, 1, 2}
        << 4 << "";
    QTest::newRow("ROLL of two values is SWAP")
        << QStringList{"1", "ENTER", "2", "ENTER", "ROLL"} << QList<double>{1, 2} << 3 << "";
    QTest::newRow("ROLL while typing")
        << QStringList{"1", "ENTER", "2", "ENTER", "3", "ROLL"} << QList<double>{2, 1} << 2 << "3";
    QTest::newRow("ROLL with one value")
        << QStringList{"1", "ENTER", "ROLL"} << QList<double>{1} << 1 << "";
    QTest::newRow("sign of X") << QStringList{"4", "ENTER", "+/-"} << QList<double>{-4} << 2 << "";
    QTest::newRow("sign of a zero X gives negative zero")
        << QStringList{"0", "ENTER", "+/-"} << QList<double>{-0.0} << 2 << "";
    QTest::newRow("sign of NaN flips only its sign bit")
        << QStringList{"1", "ENTER", "0", "÷", "+/-"} << QList<double>{flippedSign(Nan)} << 3 << "";
    QTest::newRow("sign on an empty stack") << QStringList{"+/-"} << QList<double>{} << 0 << "";
    QTest::newRow("AC empties stack and history")
        << QStringList{"1", "ENTER", "2", "ENTER", "3", "AC"} << QList<double>{} << 0 << "";
    QTest::newRow("UNDO after AC does nothing")
        << QStringList{"1", "ENTER", "2", "ENTER", "AC", "UNDO"} << QList<double>{} << 0 << "";
}

void TestStackCommands::stackAfterKeys() {
    QFETCH(QStringList, keys);
    QFETCH(QList<double>, stack);
    QFETCH(int, snapshots);

    CalculatorEngine engine;
    press(engine, keys);

    // NaN is unequal even to itself, so comparing the lists value by value would fail the rows
    // that expect it.
    QCOMPARE(valuesText(engine.stack()), valuesText(stack));
    QCOMPARE(engine.historyLength(), std::size_t(snapshots));
    QTEST(QString::fromStdString(engine.buffer()), "buffer");
    const std::string broken = invariantViolation(engine);
    QVERIFY2(broken.empty(), broken.c_str());
}

void TestStackCommands::snapshotIsStackBeforeKey_data() {
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("key");

    const QStringList three{"1", "ENTER", "2", "ENTER", "3", "ENTER"};
    const QStringList typing{"1", "ENTER", "2", "ENTER", "3"};
    QTest::newRow("ENTER of a typed value") << typing << "ENTER";
    QTest::newRow("ENTER duplicating X") << three << "ENTER";
    QTest::newRow("DROP") << three << "DROP";
    QTest::newRow("SWAP") << three << "SWAP";
    QTest::newRow("ROLL") << three << "ROLL";
    QTest::newRow("sign of X") << three << "+/-";
    QTest::newRow("operator") << three << "×";
    // The result is -1 above 1, since 2 − 3 = -1, yet the snapshot must be 2 above 1: the typed 3
    // was not on the stack when the key was pressed.
    QTest::newRow("operator after typing, without the typed value") << typing << "−";
    QTest::newRow("recall") << QStringList{"1", "ENTER", "STO", "M4", "2", "ENTER"} << "M4";
}

void TestStackCommands::snapshotIsStackBeforeKey() {
    QFETCH(QStringList, setup);
    QFETCH(QString, key);

    CalculatorEngine engine;
    press(engine, setup);
    const QString before = valuesText(engine.stack());
    const std::size_t length = engine.historyLength();

    engine.onButton(key.toStdString());

    QCOMPARE(engine.historyLength(), length + 1);
    // Entries count from 0 with the newest last, so the old length is the index of the entry just
    // added.
    QCOMPARE(valuesText(engine.historyEntry(length)), before);
    // If the key changed nothing, the check after UNDO would pass even when UNDO did nothing.
    QVERIFY(valuesText(engine.stack()) != before);
    engine.onButton("UNDO");
    QCOMPARE(valuesText(engine.stack()), before);
    QCOMPARE(engine.historyLength(), length);
}

void TestStackCommands::operatorWithoutOperandsSnapshotsUnchangedStack() {
    CalculatorEngine engine;
    press(engine, {"5", "ENTER"});
    for (const char* op : {"+", "−", "×", "÷"}) {
        engine.onButton(op);
        QCOMPARE(valuesText(engine.stack()), valuesText(QList<double>{5}));
        QCOMPARE(valuesText(engine.historyEntry(engine.historyLength() - 1)),
                 valuesText(QList<double>{5}));
    }
    // ENTER saved one snapshot and the four operators one each, although none of them changed the
    // stack.
    QCOMPARE(engine.historyLength(), std::size_t{5});
    engine.onButton("UNDO");
    QCOMPARE(valuesText(engine.stack()), valuesText(QList<double>{5}));
}

void TestStackCommands::allClearEmptiesEverything() {
    CalculatorEngine engine;
    engine.setUndoLimit(20);
    // CLR abandons the typed 9 EXP 2, and the last STO gets no register, so store mode is still on
    // when AC comes. The two checks below make sure AC has something to clear.
    press(engine,
          {"7", "ENTER", "STO", "M1", "STO", "M6", "8", "ENTER", "9", "EXP", "2", "CLR", "STO"});
    QVERIFY(engine.storeMode());
    QVERIFY(engine.memoryValue("M1").has_value());

    engine.onButton("AC");

    QVERIFY(engine.stack().empty());
    QCOMPARE(engine.historyLength(), std::size_t{0});
    for (const auto& reg : engine.memory()) {
        QVERIFY(!reg.has_value());
    }
    QVERIFY(!engine.storeMode());
    QVERIFY(!engine.clearMode());
    QVERIFY(!engine.canUndo());
    QCOMPARE(engine.undoLimit(), std::int64_t{20});
    QVERIFY(invariantViolation(engine).empty());

    // CLR had already ended the typing before the first AC, so this one is pressed in the middle
    // of a number.
    press(engine, {"4", "AC"});
    QVERIFY(!engine.entering());
    QVERIFY(engine.buffer().empty());
    QVERIFY(engine.stack().empty());
}

void TestStackCommands::rollOnDeepStack() {
    CalculatorEngine engine;
    constexpr int Depth = 100'000;
    // Counting down leaves 1 on top and 100,000 deepest, so after ROLL the stack reads 100,000, 1,
    // 2 and so on to 99,999.
    for (int i = Depth; i >= 1; --i) {
        typeNumber(engine, i);
        engine.onButton("ENTER");
    }
    QCOMPARE(engine.stackDepth(), std::size_t{Depth});
    QCOMPARE(engine.stack().top(), 1.0);

    engine.onButton("ROLL");

    QCOMPARE(engine.stackDepth(), std::size_t{Depth});
    // Braces give a vector of one element here; parentheses would give 100,000 zeros.
    std::vector<double> expected{double(Depth)};
    for (int i = 1; i < Depth; ++i) {
        expected.push_back(i);
    }
    QVERIFY(toVector(engine.stack()) == expected);
    engine.onButton("UNDO");
    QCOMPARE(engine.stack().top(), 1.0);
    QCOMPARE(engine.stack().at(Depth - 1), double(Depth));
}

void TestStackCommands::enteredValue_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("stack");
    QTest::addColumn<int>("snapshots");

    QTest::newRow("on an empty stack") << QStringList{} << "[2.5]" << 1;
    QTest::newRow("above X") << QStringList{"7", "ENTER"} << "[2.5, 7]" << 2;
    QTest::newRow("a typed number is entered first")
        << QStringList{"7", "ENTER", "3"} << "[2.5, 3, 7]" << 3;
    QTest::newRow("an armed STO is disarmed")
        << QStringList{"7", "ENTER", "STO"} << "[2.5, 7]" << 2;
}

void TestStackCommands::enteredValue() {
    QFETCH(QStringList, keys);
    QFETCH(QString, stack);
    QFETCH(int, snapshots);

    CalculatorEngine engine;
    press(engine, keys);
    engine.enterValue(2.5);
    QCOMPARE(valuesText(engine.stack()), stack);
    QCOMPARE(engine.historyLength(), std::size_t(snapshots));
    QVERIFY(!engine.entering());
    QVERIFY(!engine.storeMode());
    // One UNDO takes the paste back, and leaves what was there before it.
    engine.onButton("UNDO");
    // A list of n values has n - 1 commas, which is the depth before 2.5 was added. For [2.5, 3,
    // 7] that is 2: the typed 3, entered on the way, stays on the stack.
    QCOMPARE(engine.stackDepth(), std::size_t(stack.count(u',')));
}

QTEST_GUILESS_MAIN(TestStackCommands)
#include "test_stack_commands.moc"
