#include "keypad/key_rules.h"
#include "keypad/keypad_sizes.h"

#include <QtTest>

#include <numeric>

using namespace orvane;
using namespace orvane::detail;

Q_DECLARE_METATYPE(orvane::detail::RowHeights)

namespace {

// Half rows of 22 (the memory and command rows), full rows of 37: labels of 13 to 26 pixels.
constexpr RowHeights Usual{21, 22, 37, 37, 37, 37, 37};

QString shown(const RowEdges& edges) {
    QStringList heights;
    for (std::size_t r = 0; r < RowCount; ++r) {
        heights << QString::number(edges[r + 1] - edges[r]);
    }
    return heights.join(u' ');
}

} // namespace

class TestKeypadSizes : public QObject {
    Q_OBJECT

private slots:
    void keyMinimumHoldsLabelInsideFace();
    void rowsKeepTheirSharesWhileTheyFit_data();
    void rowsKeepTheirSharesWhileTheyFit();
    void shortRowsKeepTheirMinimum_data();
    void shortRowsKeepTheirMinimum();
};

void TestKeypadSizes::keyMinimumHoldsLabelInsideFace() {
    // The face is the key less its margin on each side; the label needs its line's height and
    // its width plus a little room from the rounded sides.
    QCOMPARE(keyMinimumHeight(30.2, BtnStyle::number), 31 + 2 * 3);
    QCOMPARE(keyMinimumHeight(17.0, BtnStyle::memory), 17 + 2 * 2);
    QCOMPARE(keyMinimumHeight(16.0000001, BtnStyle::action), 16 + 2 * 3);
    QCOMPARE(keyMinimumWidth(40.5, BtnStyle::undo), 41 + 2 * (LabelSideRoom + 3));
    QCOMPARE(keyMinimumWidth(18.0, BtnStyle::memory), 18 + 2 * (LabelSideRoom + 2));
    QCOMPARE(keyMinimumWidth(-1.0, BtnStyle::number), 2 * (LabelSideRoom + 3));
}

void TestKeypadSizes::rowsKeepTheirSharesWhileTheyFit_data() {
    QTest::addColumn<int>("height");
    QTest::newRow("the keypad of the 360x640 window") << 447;
    QTest::newRow("the keypad of the 280x480 window") << 287;
    QTest::newRow("600: two rows of 50 and five of 100") << 600;
    QTest::newRow("where the half rows just fit") << 264;
    QTest::newRow("tall") << 4000;
}

void TestKeypadSizes::rowsKeepTheirSharesWhileTheyFit() {
    QFETCH(int, height);
    const RowEdges edges = rowEdges(height, Usual);
    for (std::size_t r = 0; r <= RowCount; ++r) {
        QCOMPARE(edges[r], rowEdge(height, r));
    }
}

void TestKeypadSizes::shortRowsKeepTheirMinimum_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<RowHeights>("minimums");
    QTest::addColumn<QString>("heights");

    // 250 would give half rows of 21: the command row keeps 22 and the others share the rest.
    QTest::newRow("half rows held") << 250 << Usual << "21 22 41 42 41 42 41";
    QTest::newRow("half rows held, full rows just fit") << 228 << Usual << "21 22 37 37 37 37 37";
    QTest::newRow("a tall row holds, the others share")
        << 300 << RowHeights{10, 10, 200, 10, 10, 10, 10} << "10 10 200 20 20 20 20";
    QTest::newRow("nothing to share: every row at its minimum")
        << 100 << Usual << "21 22 37 37 37 37 37";
    QTest::newRow("no height at all") << 0 << Usual << "21 22 37 37 37 37 37";
}

void TestKeypadSizes::shortRowsKeepTheirMinimum() {
    QFETCH(int, height);
    QFETCH(RowHeights, minimums);
    QFETCH(QString, heights);

    const RowEdges edges = rowEdges(height, minimums);
    QCOMPARE(shown(edges), heights);
    QCOMPARE(edges[0], 0);
    const int least = minimumKeypadHeight(minimums);
    QCOMPARE(least, std::accumulate(minimums.begin(), minimums.end(), 0));
    // Filled exactly where the height allows; below that, the rows run past it.
    QCOMPARE(edges[RowCount], std::max(height, least));
}

QTEST_GUILESS_MAIN(TestKeypadSizes)
#include "test_keypad_sizes.moc"
