// Taking the engine's state and putting it back, and the exact value text it is kept in.

#include "engine/calculator_engine.h"
#include "engine_test_support.h"

#include <QTest>

#include <limits>

using namespace orvane;
using namespace orvane::test;

namespace {

QStringList stackText(const ValueStack& stack) {
    QStringList texts;
    for (const Number held : stack) {
        const double v = held.binaryValue();
        texts << valueText(v);
    }
    return texts;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds; the
// two slots without one run once.
class TestEngineState : public QObject {
    Q_OBJECT

private slots:
    void exactTextReadsBackBitForBit_data();
    void exactTextReadsBackBitForBit();
    void exactTextRejectsOtherTexts_data();
    void exactTextRejectsOtherTexts();
    void restoreGivesBackWhatStateTook();
    void restoreKeepsNewestSnapshotsWithinLimit_data();
    void restoreKeepsNewestSnapshotsWithinLimit();
    void restoreEndsTypingAndArmedModes();
};

void TestEngineState::exactTextReadsBackBitForBit_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    using L = std::numeric_limits<double>;
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "-0";
    QTest::newRow("one tenth") << 0.1 << "0.1";
    QTest::newRow("one third") << 1.0 / 3 << "0.3333333333333333";
    QTest::newRow("largest") << L::max() << "1.7976931348623157e+308";
    QTest::newRow("most negative") << -L::max() << "-1.7976931348623157e+308";
    QTest::newRow("smallest normal") << L::min() << "2.2250738585072014e-308";
    // The expected text is the shortest that reads back to the same double: the smallest subnormal
    // is about 4.94e-324, and "5e-324" is already enough to pick it out.
    QTest::newRow("smallest subnormal") << L::denorm_min() << "5e-324";
    QTest::newRow("negative subnormal") << -3 * L::denorm_min() << "-1.5e-323";
    // Just above 2^53 neighbouring doubles lie 2 apart, so this is the next one after 2^53.
    QTest::newRow("2^53 + 2") << 9007199254740994.0 << "9007199254740994";
    QTest::newRow("infinity") << Inf << "inf";
    QTest::newRow("negative infinity") << -Inf << "-inf";
}

void TestEngineState::exactTextReadsBackBitForBit() {
    QFETCH(double, value);
    QFETCH(QString, text);
    char out[number::TextCapacity];
    const std::string written(out, number::writeExact(value, out));
    QCOMPARE(QString::fromStdString(written), text);
    const auto read = number::readExact(written, NumberModel::binary);
    QVERIFY(read);
    // Comparing bits tells -0 from 0, and avoids the tolerance that QCOMPARE applies to doubles.
    QCOMPARE(bits(*read), bits(value));
}

void TestEngineState::exactTextRejectsOtherTexts_data() {
    QTest::addColumn<QString>("text");
    // Refused are loose forms that other number readers may take, such as a leading space, a plus
    // sign or hexadecimal, and also 1e999, which overflows. The last entry is a 1 after the UTF-8
    // bytes of U+2212, the minus sign; its literal is split because the hex escape would otherwise
    // take in the digit 1.
    for (const char* text : {"", " 1", "1 ", "+1", "1x", "0x10", "infinity", "Inf", "NaN", "nan(1)",
                             "1e", "--1", "1e999", "1,5",
                             "\xe2\x88\x92"
                             "1"}) {
        QTest::newRow(text) << QString::fromUtf8(text);
    }
}

void TestEngineState::exactTextRejectsOtherTexts() {
    QFETCH(QString, text);
    QVERIFY(!number::readExact(text.toStdString(), NumberModel::binary));
}

void TestEngineState::restoreGivesBackWhatStateTook() {
    CalculatorEngine source;
    // Leaves 12 above 9: 7 + 2 = 9, then 3 × 4 = 12, with 4 as LASTx. Four of these keys change
    // the stack, which gives the history something to compare.
    press(source, {"7", "STO", "M2", "ENTER", "2", "+", "3", "ENTER", "4", "×"});
    CalculatorEngine engine;
    engine.restore(source.state());
    QCOMPARE(stackText(engine.stack()), stackText(source.stack()));
    QCOMPARE(engine.memory(), source.memory());
    // Without this, two empty LASTx values would pass the next comparison.
    QVERIFY(source.lastX());
    QCOMPARE(engine.lastX(), source.lastX());
    QCOMPARE(engine.historyLength(), source.historyLength());
    for (std::size_t i = 0; i < engine.historyLength(); ++i) {
        QCOMPARE(stackText(engine.historyEntry(i)), stackText(source.historyEntry(i)));
    }
    // The restored history is the engine's own: UNDO walks it back as it would have.
    press(engine, {"UNDO", "UNDO"});
    // Both go back over × and the second ENTER, to a lone 9.
    press(source, {"UNDO", "UNDO"});
    QCOMPARE(stackText(engine.stack()), stackText(source.stack()));
}

void TestEngineState::restoreKeepsNewestSnapshotsWithinLimit_data() {
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("kept");
    // The smaller of 12 and the limit is kept, except that a limit of 0 keeps all 12.
    QTest::newRow("fewer than the limit") << qint64(20) << 12;
    QTest::newRow("more than the limit") << qint64(5) << 5;
    QTest::newRow("no limit") << qint64(0) << 12;
}

void TestEngineState::restoreKeepsNewestSnapshotsWithinLimit() {
    QFETCH(qint64, limit);
    QFETCH(int, kept);
    EngineState saved;
    for (int i = 0; i < 12; ++i) {
        saved.history.emplace_back();
        // Each snapshot holds its own index, oldest first, so the value on top tells which one
        // survived.
        saved.history.back().push(i);
    }
    CalculatorEngine engine;
    // The limit has to be in force before restore(), which trims by it: with 5, snapshots 7 to 11
    // remain.
    engine.setUndoLimit(limit);
    engine.restore(saved);
    QCOMPARE(engine.historyLength(), std::size_t(kept));
    // The newest are kept: the last one is the snapshot 11.
    QCOMPARE(engine.historyEntry(engine.historyLength() - 1).top(), 11.0);
}

void TestEngineState::restoreEndsTypingAndArmedModes() {
    CalculatorEngine engine;
    // STO does not end typing, so an open entry and an armed mode exist together when restore() is
    // called.
    press(engine, {"5", "STO"});
    EngineState saved;
    saved.stack.push(1.5);
    engine.restore(saved);
    QVERIFY(!engine.entering());
    QVERIFY(!engine.storeMode());
    // The unfinished 5 must be dropped, not pushed onto the restored stack.
    QCOMPARE(stackText(engine.stack()), QStringList{"1.5"});
}

QTEST_GUILESS_MAIN(TestEngineState)
#include "test_engine_state.moc"
