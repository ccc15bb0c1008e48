/*
 * Tests the key table and the label helpers in the keys namespace, then checks the table against
 * the engine. One test compares the classification of labels with an expectation worked out
 * beforehand, one collects the table's fields in sets and maps to find duplicates and layout gaps,
 * and the last presses each key on an engine and compares the result with that of an unknown
 * label. Labels are UTF-8 and are handed to the engine as they stand in the table.
 */
#include "engine/calculator_engine.h"
#include "engine/key_labels.h"
#include "engine_test_support.h"

#include <QtTest>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace keys = orvane::keys;
using orvane::CalculatorEngine;

namespace {

QString show(std::string_view label) {
    return QString::fromUtf8(label.data(), qsizetype(label.size()));
}

// Adds the armed modes, last X and angle unit to stateText(), so that one string comparison
// reveals a key that changes just one of these.
QString engineState(const CalculatorEngine& engine) {
    const auto lastX = engine.lastX();
    return orvane::test::stateText(engine) +
           QStringLiteral(" sto %1 clr %2 lastx %3 unit %4")
               .arg(engine.storeMode())
               .arg(engine.clearMode())
               .arg(lastX ? QString::number(lastX->binaryValue()) : "-")
               .arg(int(engine.angleUnit()));
}

} // namespace

class TestKeyLabels : public QObject {
    Q_OBJECT

private slots:
    void classification_data();
    void classification();
    void everyRowOfTheTableIsWhole();
    void everyKeyOfTheTableReachesTheEngine();
};

void TestKeyLabels::classification_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("isOperator");
    QTest::addColumn<int>("memoryIndex"); // -1: not a memory key

    for (const std::string_view label : keys::All) {
        const QString text = QString::fromUtf8(label.data(), qsizetype(label.size()));
        const bool op = label == keys::Add || label == keys::Subtract || label == keys::Multiply ||
                        label == keys::Divide || label == keys::Power || label == keys::Root;
        // The first register gives index 0: "M1" is '1' - '1' = 0 and "M6" gives 5. The size is in
        // bytes, so a two-byte sign such as ÷ passes the first test and fails on 'M'.
        const int memory = label.size() == 2 && label[0] == 'M' ? label[1] - '1' : -1;
        QTest::newRow(qPrintable(text)) << text << op << memory;
    }
    // Look-alikes that the keyboard or a careless caller might send.
    for (const char* label : {"-", "*", "/", "x", "m1", "M0", "M7", "M1 ", "", "++"}) {
        QTest::newRow(label[0] != '\0' ? label : "empty")
            << QString::fromLatin1(label) << false << -1;
    }
}

void TestKeyLabels::classification() {
    QFETCH(QString, label);
    QFETCH(bool, isOperator);
    QFETCH(int, memoryIndex);

    const std::string utf8 = label.toStdString();
    QCOMPARE(keys::isOperator(utf8), isOperator);
    const std::optional<std::size_t> index = keys::memoryIndex(utf8);
    QCOMPARE(index ? int(*index) : -1, memoryIndex);
}

void TestKeyLabels::everyRowOfTheTableIsWhole() {
    std::set<std::string_view> labels;
    std::set<std::string_view> names;
    std::set<std::string_view> shortcuts;
    std::set<char> typed;
    std::set<orvane::LogicalKey> logical;
    using Cell = std::tuple<keys::Panel, int, int>;
    std::set<Cell> cells;
    std::map<std::pair<keys::Panel, int>, std::pair<int, int>> rows; // row: weight, keys
    for (const keys::KeyDef& key : keys::Table) {
        const QString name = show(key.label);
        QVERIFY2(keys::keyId(key.label) == key.id, qPrintable(name));
        QVERIFY2(labels.insert(key.label).second, qPrintable(name + " twice"));
        // insert().second is false for a repeated element. A name is required, while an empty
        // shortcut stops at the || and does not enter the set, so several keys may go without one.
        QVERIFY2(!key.name.empty() && names.insert(key.name).second, qPrintable(name));
        QVERIFY2(key.shortcut.empty() || shortcuts.insert(key.shortcut).second, qPrintable(name));
        for (const char c : key.typed) {
            QVERIFY2(c > ' ' && c <= '~' && typed.insert(c).second, qPrintable(name));
        }
        for (const orvane::LogicalKey k : key.logical) {
            // LogicalKey::other may recur; the || keeps it out of the set.
            QVERIFY2(k == orvane::LogicalKey::other || logical.insert(k).second, qPrintable(name));
        }
        // Only a key that waits for operands names a count of them.
        if (key.needs == keys::Needs::operands) {
            QVERIFY2(key.operands > 0, qPrintable(name));
        } else {
            QVERIFY2(key.operands == 0 && !key.typedOperand, qPrintable(name));
        }
        QVERIFY2(cells.insert({key.place.panel, key.place.row, key.place.column}).second,
                 qPrintable(name + " shares its cell"));
        // The first key of a row stores its weight with a count of 0; for later keys try_emplace
        // returns the stored entry unchanged, so their weight is compared with the first.
        auto [row, added] =
            rows.try_emplace({key.place.panel, key.place.row}, key.place.rowWeight, 0);
        QVERIFY2(row->second.first == key.place.rowWeight,
                 qPrintable(name + " gives its row another weight"));
        ++row->second.second;
    }
    // On each panel, rows from the top without gaps, each filled from the left without gaps;
    // the function panel's rows weigh as the keypad's, so that both share one row grid.
    std::map<keys::Panel, int> expectedRow;
    for (const auto& [panelRow, weightAndCount] : rows) {
        const auto [panel, row] = panelRow;
        // The map is ordered by panel and then row, and a new panel's counter starts at 0. Rows 0,
        // 1, 3 would fail at 3, where 2 is expected.
        QCOMPARE(row, expectedRow[panel]++);
        QCOMPARE(weightAndCount.first, rows.at({keys::Panel::keypad, row}).first);
        // The cells are distinct, so n keys that cover columns 0 to n - 1 leave no gap: three keys
        // in columns 0, 1 and 3 fail at column 2.
        for (int column = 0; column < weightAndCount.second; ++column) {
            QVERIFY2(cells.count({panel, row, column}) == 1,
                     qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(column)));
        }
    }
    QCOMPARE(expectedRow[keys::Panel::functions], expectedRow[keys::Panel::keypad]);
}

void TestKeyLabels::everyKeyOfTheTableReachesTheEngine() {
    // A key the engine did not handle would act as a label outside the vocabulary, which only
    // disarms STO and CLR. Every key of the table must do something else in one of these states.
    const QList<QStringList> states = {
        {},
        {QStringLiteral("5")},
        {QStringLiteral("5"), QStringLiteral("ENTER"), QStringLiteral("7"),
         QStringLiteral("ENTER")},
        {QStringLiteral("5"), QStringLiteral("ENTER"), QStringLiteral("STO")},
        {QStringLiteral("5"), QStringLiteral("ENTER"), QStringLiteral("7"), QStringLiteral("+")},
    };
    for (const keys::KeyDef& key : keys::Table) {
        bool acted = false;
        // One state in which the key acts is enough. Several are needed since, for example, SWAP
        // wants two values, a register key wants STO armed and LASTx wants an operator pressed
        // before.
        for (const QStringList& setup : states) {
            CalculatorEngine withKey;
            CalculatorEngine withUnknown;
            orvane::test::press(withKey, setup);
            orvane::test::press(withUnknown, setup);
            withKey.onButton(key.label);
            withUnknown.onButton("?");
            acted = acted || engineState(withKey) != engineState(withUnknown);
        }
        QVERIFY2(acted, qPrintable(show(key.label) + " does nothing an unknown label would not"));
    }
}

QTEST_GUILESS_MAIN(TestKeyLabels)
#include "test_key_labels.moc"
