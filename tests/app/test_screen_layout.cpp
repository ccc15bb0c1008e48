/*
 * Checks how screenLayout splits a height between a panel of rows, a divider and a keypad. Each
 * data row gives a height and the four numbers expected; rows go from the panel only when the
 * keypad would fall below its least height.
 */
#include "app/screen_layout.h"

#include <QtTest>

using namespace orvane;

Q_DECLARE_METATYPE(orvane::ScreenLayout)

namespace {

constexpr int RowHeight = 48;
constexpr int Divider = 1;
constexpr int KeypadLeast = 228;

} // namespace

class TestScreenLayout : public QObject {
    Q_OBJECT

private slots:
    void panelGivesUpRowsBeforeTheKeypad_data();
    void panelGivesUpRowsBeforeTheKeypad();
};

void TestScreenLayout::panelGivesUpRowsBeforeTheKeypad_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<ScreenLayout>("expected");

    QTest::newRow("the 360x640 window: four rows, the keypad takes the rest")
        << 640 << ScreenLayout{4, 192, 193, 447};
    QTest::newRow("the 280x480 window") << 480 << ScreenLayout{4, 192, 193, 287};
    QTest::newRow("four rows and the least keypad") << 421 << ScreenLayout{4, 192, 193, 228};
    // Four rows need 4 * 48 + 1 + 228 = 421. At 420 the fourth row goes and its space passes to
    // the keypad: 420 - 145 = 275.
    QTest::newRow("a pixel less: three rows") << 420 << ScreenLayout{3, 144, 145, 275};
    QTest::newRow("three rows and the least keypad") << 373 << ScreenLayout{3, 144, 145, 228};
    QTest::newRow("a pixel less: two rows") << 372 << ScreenLayout{2, 96, 97, 275};
    QTest::newRow("the least screen") << 325 << ScreenLayout{2, 96, 97, 228};
    QTest::newRow("shorter: laid out as the least one, to scroll")
        << 256 << ScreenLayout{2, 96, 97, 228};
    QTest::newRow("no height") << 0 << ScreenLayout{2, 96, 97, 228};
}

void TestScreenLayout::panelGivesUpRowsBeforeTheKeypad() {
    QFETCH(int, height);
    QFETCH(ScreenLayout, expected);
    // 325 is 2 * 48 + 1 + 228, two rows with the least keypad, and holds whatever height was
    // fetched.
    QCOMPARE(minimumScreenHeight(KeypadLeast, RowHeight, Divider), 325);
    const ScreenLayout at = screenLayout(height, KeypadLeast, RowHeight, Divider);
    QCOMPARE(at.panelRows, expected.panelRows);
    QCOMPARE(at.panelHeight, expected.panelHeight);
    QCOMPARE(at.keypadTop, expected.keypadTop);
    QCOMPARE(at.keypadHeight, expected.keypadHeight);
}

QTEST_GUILESS_MAIN(TestScreenLayout)
#include "test_screen_layout.moc"
