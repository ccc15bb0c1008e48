/*
 * Checks registers, STO and CLR, and the undo history by pressing key labels on a new engine and
 * reading back its state. The first table covers what a sequence leaves in stack, registers,
 * modes, buffer and history; the others count snapshots under one limit or under limits changed on
 * the way. Registers and modes lie outside the snapshots, so UNDO restores neither. ENTER serves
 * as the unit of history in the limit tests, since each press there adds one stack value and takes
 * one snapshot.
 */
#include "engine/calculator_engine.h"
#include "engine_test_support.h"

#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {

QStringList registersText(const CalculatorEngine& engine) {
    QStringList texts;
    for (const auto& reg : engine.memory()) {
        texts << (reg ? valueText(*reg) : QStringLiteral("-"));
    }
    return texts;
}

// Starts from one value and presses ENTER: each press is one stack-changing key.
void duplicateTimes(CalculatorEngine& engine, int count) {
    // With a number typed, the first ENTER pushes it and the later ones copy X, so count presses
    // raise the depth by count.
    for (int i = 0; i < count; ++i) {
        engine.onButton("ENTER");
    }
}

} // namespace

class TestMemoryUndo : public QObject {
    Q_OBJECT

private slots:
    void memoryAndModes_data();
    void memoryAndModes();
    void historyBound_data();
    void historyBound();
    void limitChanges_data();
    void limitChanges();
    void canUndo();
};

void TestMemoryUndo::memoryAndModes_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<double>>("stack");
    QTest::addColumn<QStringList>("registers");
    QTest::addColumn<bool>("storeMode");
    QTest::addColumn<bool>("clearMode");
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<int>("snapshots");

    const QStringList none{"-", "-", "-", "-", "-", "-"};

    QTest::newRow("STO into a register")
        << QStringList{"5", "ENTER", "STO", "M2"} << QList<double>{5}
        << QStringList{"-", "5", "-", "-", "-", "-"} << false << false << "" << 1;
    // Two snapshots, both from ENTER: storing and arming leave the stack alone and take none.
    QTest::newRow("STO replaces the stored value")
        << QStringList{"1", "ENTER", "STO", "M1", "2", "ENTER", "STO", "M1"} << QList<double>{2, 1}
        << QStringList{"2", "-", "-", "-", "-", "-"} << false << false << "" << 2;
    // Nothing is on the stack after DROP, so the second STO M1 finds no X. The old 5 survives and
    // the mode is still used up.
    QTest::newRow("STO with an empty stack keeps the register and disarms")
        << QStringList{"5", "ENTER", "STO", "M1", "DROP", "STO", "M1"} << QList<double>{}
        << QStringList{"5", "-", "-", "-", "-", "-"} << false << false << "" << 2;
    QTest::newRow("STO twice disarms, so the memory key recalls")
        << QStringList{"5", "ENTER", "STO", "M1", "STO", "STO", "M1"} << QList<double>{5, 5}
        << QStringList{"5", "-", "-", "-", "-", "-"} << false << false << "" << 2;
    // X is the stacked 5, not the 6 in the buffer, which stays open for more digits.
    QTest::newRow("STO while typing stores X and typing goes on")
        << QStringList{"5", "ENTER", "6", "STO", "M1"} << QList<double>{5}
        << QStringList{"5", "-", "-", "-", "-", "-"} << false << false << "6" << 1;
    // 1 ÷ 0 gives NaN rather than infinity. Both values are compared as text, which tells -0 from
    // 0 where == does not.
    QTest::newRow("STO keeps NaN and negative zero")
        << QStringList{"0", "+/-", "ENTER", "STO", "M1", "1", "ENTER", "0", "÷", "STO", "M6"}
        << QList<double>{Nan, -0.0} << QStringList{"-0", "-", "-", "-", "-", "nan"} << false
        << false << "" << 3;
    QTest::newRow("CLR empties a register")
        << QStringList{"5", "ENTER", "STO", "M2", "CLR", "M2"} << QList<double>{5} << none << false
        << false << "" << 1;
    QTest::newRow("recall of an emptied register does nothing")
        << QStringList{"5", "ENTER", "STO", "M2", "CLR", "M2", "M2"} << QList<double>{5} << none
        << false << false << "" << 1;
    QTest::newRow("recall of an empty register takes no snapshot")
        << QStringList{"M3"} << QList<double>{} << none << false << false << "" << 0;
    QTest::newRow("recall pushes and keeps the register")
        << QStringList{"4", "ENTER", "STO", "M5", "M5"} << QList<double>{4, 4}
        << QStringList{"-", "-", "-", "-", "4", "-"} << false << false << "" << 2;
    // The recalled 7 is pushed at once while 2 stays in the buffer; ENTER then puts 2 on top.
    // Snapshots: ENTER, DROP, recall, ENTER.
    QTest::newRow("recall while typing goes beneath the typed number")
        << QStringList{"7", "ENTER", "STO", "M1", "DROP", "2", "M1", "ENTER"} << QList<double>{2, 7}
        << QStringList{"7", "-", "-", "-", "-", "-"} << false << false << "" << 4;
    QTest::newRow("UNDO removes a recalled value")
        << QStringList{"5", "ENTER", "STO", "M1", "M1", "UNDO"} << QList<double>{5}
        << QStringList{"5", "-", "-", "-", "-", "-"} << false << false << "" << 1;
    // UNDO goes back to the empty stack before the first ENTER, yet M1 stays cleared.
    QTest::newRow("UNDO does not bring back a register")
        << QStringList{"5", "ENTER", "STO", "M1", "CLR", "M1", "UNDO"} << QList<double>{} << none
        << false << false << "" << 0;
    // M1 comes after the mode is gone and so acts as a recall of an empty register, which changes
    // nothing.
    QTest::newRow("a digit disarms STO and is typed")
        << QStringList{"5", "ENTER", "STO", "3", "M1"} << QList<double>{5} << none << false << false
        << "3" << 1;
    QTest::newRow("ENTER disarms STO") << QStringList{"5", "ENTER", "STO", "ENTER", "M1"}
                                       << QList<double>{5, 5} << none << false << false << "" << 2;
    QTest::newRow("UNDO keeps STO armed") << QStringList{"5", "ENTER", "6", "ENTER", "STO", "UNDO"}
                                          << QList<double>{5} << none << true << false << "" << 1;
    QTest::newRow("UNDO keeps CLR armed") << QStringList{"5", "ENTER", "6", "ENTER", "CLR", "UNDO"}
                                          << QList<double>{5} << none << false << true << "" << 1;
    QTest::newRow("STO after CLR arms STO")
        << QStringList{"CLR", "STO"} << QList<double>{} << none << true << false << "" << 0;
    QTest::newRow("CLR after STO arms CLR")
        << QStringList{"STO", "CLR"} << QList<double>{} << none << false << true << "" << 0;
    // Unlike STO, whose second press disarms, CLR is no toggle.
    QTest::newRow("CLR twice stays armed")
        << QStringList{"CLR", "CLR"} << QList<double>{} << none << false << true << "" << 0;
    // The digit disarms STO, and CLR then finds an entry in progress: it drops the 5 and stays
    // unarmed.
    QTest::newRow("CLR while typing abandons it and arms nothing")
        << QStringList{"STO", "5", "CLR"} << QList<double>{} << none << false << false << "" << 0;
    QTest::newRow("STO while typing, then CLR abandons the typing")
        << QStringList{"5", "STO", "CLR"} << QList<double>{} << none << false << false << "" << 0;
    QTest::newRow("UNDO while typing abandons the typing only")
        << QStringList{"1", "ENTER", "2", "ENTER", "3", "UNDO"} << QList<double>{2, 1} << none
        << false << false << "" << 2;
    // The first UNDO discards the typed 3 and keeps both snapshots; the second takes the stack
    // from {2, 1} to {1}.
    QTest::newRow("second UNDO restores the newest snapshot")
        << QStringList{"1", "ENTER", "2", "ENTER", "3", "UNDO", "UNDO"} << QList<double>{1} << none
        << false << false << "" << 1;
    // History goes as well, so the UNDO after AC has nothing to restore.
    QTest::newRow("AC empties every register")
        << QStringList{"1", "ENTER", "STO", "M1", "STO", "M4", "AC", "UNDO"} << QList<double>{}
        << none << false << false << "" << 0;
}

void TestMemoryUndo::memoryAndModes() {
    QFETCH(QStringList, keys);
    QFETCH(QList<double>, stack);
    QFETCH(int, snapshots);

    CalculatorEngine engine;
    press(engine, keys);

    QCOMPARE(valuesText(engine.stack()), valuesText(stack));
    QTEST(registersText(engine), "registers");
    QTEST(engine.storeMode(), "storeMode");
    QTEST(engine.clearMode(), "clearMode");
    QTEST(QString::fromStdString(engine.buffer()), "buffer");
    QCOMPARE(engine.historyLength(), std::size_t(snapshots));
    // The lookup by label has to agree with the array read through memory(): label M1 is entry 0,
    // M6 entry 5.
    for (int i = 0; i < 6; ++i) {
        std::string label = "M";
        label += std::to_string(i + 1); // two steps: g++ 12 -O3 warns falsely on "M" + string
        const auto value = engine.memoryValue(label);
        QCOMPARE(value ? valueText(*value) : QStringLiteral("-"), registersText(engine)[i]);
    }
    QVERIFY(!engine.memoryValue("M7").has_value());
    const std::string broken = invariantViolation(engine);
    QVERIFY2(broken.empty(), broken.c_str());
}

void TestMemoryUndo::historyBound_data() {
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("snapshots");

    QTest::newRow("eleven keys with limit 10 keep ten") << qint64{10} << 11 << 10;
    QTest::newRow("ten keys with limit 10 keep ten") << qint64{10} << 10 << 10;
    QTest::newRow("limit 5") << qint64{5} << 30 << 5;
    QTest::newRow("limit 20") << qint64{20} << 25 << 20;
    QTest::newRow("limit 1") << qint64{1} << 3 << 1;
    QTest::newRow("fewer keys than the limit") << qint64{20} << 7 << 7;
    QTest::newRow("limit 0 keeps every snapshot") << qint64{0} << 500 << 500;
    // The value is read back as set, -1, though it works as no limit: 60 ENTERs keep 60 snapshots.
    QTest::newRow("negative limit counts as 0") << qint64{-1} << 60 << 60;
}

void TestMemoryUndo::historyBound() {
    QFETCH(qint64, limit);
    QFETCH(int, keys);
    QFETCH(int, snapshots);

    CalculatorEngine engine;
    engine.setUndoLimit(limit);
    QCOMPARE(engine.undoLimit(), limit);
    engine.onButton("1");
    duplicateTimes(engine, keys);
    QCOMPARE(engine.stackDepth(), std::size_t(keys));
    QCOMPARE(engine.historyLength(), std::size_t(snapshots));

    // Each UNDO takes one key back; the stacks before the forgotten keys stay out of reach.
    for (int i = 1; i <= snapshots; ++i) {
        engine.onButton("UNDO");
        QCOMPARE(engine.stackDepth(), std::size_t(keys - i));
    }
    QVERIFY(!engine.canUndo());
    // With 11 keys and limit 10, ten UNDOs go from depth 11 to 1. This further one has nothing
    // left and must keep the depth at 1.
    engine.onButton("UNDO");
    QCOMPARE(engine.stackDepth(), std::size_t(keys - snapshots));
}

void TestMemoryUndo::limitChanges_data() {
    // Each step: the limit set first, then ENTERs, then UNDOs, then the history length.
    QTest::addColumn<QList<QList<qint64>>>("steps");

    // A lowered limit bites only through new snapshots, and then by replacing: 20 entries stay 20
    // under limit 5, even after 3 more ENTERs. Once UNDO has emptied the history, 8 ENTERs keep 5.
    QTest::newRow("lowered limit does not shorten the history") << QList<QList<qint64>>{
        {20, 20, 0, 20}, {5, 0, 0, 20}, {5, 3, 0, 20}, {5, 0, 20, 0}, {5, 8, 0, 5}};
    // 5 kept entries plus 4 make 9; 4 more reach the limit of 10, and the oldest are dropped.
    QTest::newRow("raised limit lets the history grow")
        << QList<QList<qint64>>{{5, 10, 0, 5}, {10, 4, 0, 9}, {10, 4, 0, 10}};
    // With limit 0 the 5 entries grow to 15. Limit 10 then holds that length instead of cutting it
    // to 10.
    QTest::newRow("limit 0 after a lower limit, then a limit again")
        << QList<QList<qint64>>{{5, 10, 0, 5}, {0, 10, 0, 15}, {10, 3, 0, 15}};
}

void TestMemoryUndo::limitChanges() {
    QFETCH(QList<QList<qint64>>, steps);

    CalculatorEngine engine;
    engine.onButton("1");
    // Depth follows the stack, not the history: once old snapshots have been dropped it is larger
    // than historyLength().
    std::size_t depth = 0;
    for (const QList<qint64>& step : steps) {
        engine.setUndoLimit(step[0]);
        duplicateTimes(engine, int(step[1]));
        depth += std::size_t(step[1]);
        // Each UNDO takes exactly one key back.
        for (qint64 i = 0; i < step[2]; ++i) {
            engine.onButton("UNDO");
            // QCOMPARE evaluates its arguments once, so the decrement happens once per UNDO.
            QCOMPARE(engine.stackDepth(), --depth);
        }
        QCOMPARE(engine.stackDepth(), depth);
        QCOMPARE(engine.historyLength(), std::size_t(step[3]));
    }
}

void TestMemoryUndo::canUndo() {
    CalculatorEngine engine;
    QVERIFY(!engine.canUndo());
    engine.onButton("5");
    // A number being typed can be undone although no snapshot exists yet.
    QVERIFY(engine.canUndo());
    engine.onButton("UNDO");
    QVERIFY(!engine.canUndo());
    press(engine, {"5", "ENTER"});
    QVERIFY(engine.canUndo());
    engine.onButton("UNDO");
    QVERIFY(!engine.canUndo());
    QVERIFY(engine.stack().empty());
}

QTEST_GUILESS_MAIN(TestMemoryUndo)
#include "test_memory_undo.moc"
