/*
 * Checks where a remembered window rectangle ends up on the screens that exist now, and how large
 * a first window may be. Each table row gives the input and the wanted result: place() passes the
 * stored rectangle, a minimum of 280 x 480 and the screen list to placeWindow(), and
 * firstSizeFitsTheScreen() passes a wish of 360 x 640 to fitToScreen(). An empty optional means
 * that there is no place to restore.
 */
#include "app/window_placement.h"

#include <QtTest>

#include <optional>

using orvane::fitToScreen;
using orvane::placeWindow;

// Makes the type known to Qt's meta-type system, through which table columns are stored and
// fetched.
Q_DECLARE_METATYPE(std::optional<QRect>)

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void place_data();
    void place();
    void firstSizeFitsTheScreen_data();
    void firstSizeFitsTheScreen();
};

void TestWindowPlacement::place_data() {
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<std::optional<QRect>>("placed");

    const QRect wide(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    const QRect small(0, 0, 1024, 768);
    const QSize window(360, 640);
    QTest::newRow("where it was") << QRect(QPoint(100, 50), window) << QList<QRect>{wide}
                                  << std::optional<QRect>(QRect(QPoint(100, 50), window));
    QTest::newRow("on the second screen")
        << QRect(QPoint(2000, 100), window) << QList<QRect>{wide, right}
        << std::optional<QRect>(QRect(QPoint(2000, 100), window));
    // The stored place is off the remaining screen, so the window is centred: (1920 - 360) / 2 =
    // 780 and (1080 - 640) / 2 = 220.
    QTest::newRow("second screen gone: centred on the primary one")
        << QRect(QPoint(2000, 100), window) << QList<QRect>{wide}
        << std::optional<QRect>(QRect(QPoint(780, 220), window));
    // The window covers 124 x 268 of the first screen and 236 x 100 of the second, and is expected
    // on the first, where it has more area. There it is pushed back to the edges: 1024 - 360 = 664
    // and 768 - 640 = 128.
    QTest::newRow("screen got smaller: moved inside")
        << QRect(QPoint(900, 500), window) << QList<QRect>{small, QRect(1024, 0, 800, 600)}
        << std::optional<QRect>(QRect(QPoint(664, 128), window));
    QTest::newRow("larger than the screen now: clamped")
        << QRect(0, 0, 1200, 1000) << QList<QRect>{small}
        << std::optional<QRect>(QRect(0, 0, 1024, 768));
    // The limit is the screen's own corner, here y = 30, and not the origin.
    QTest::newRow("partly above and left of the screen")
        << QRect(QPoint(-100, -40), window) << QList<QRect>{QRect(0, 30, 1920, 1050)}
        << std::optional<QRect>(QRect(QPoint(0, 30), window));
    QTest::newRow("smaller than the minimum: grown to it")
        << QRect(10, 10, 100, 100) << QList<QRect>{wide}
        << std::optional<QRect>(QRect(10, 10, 280, 480));
    QTest::newRow("nothing remembered") << QRect() << QList<QRect>{wide} << std::optional<QRect>();
    QTest::newRow("no screen") << QRect(QPoint(100, 50), window) << QList<QRect>{}
                               << std::optional<QRect>();
}

void TestWindowPlacement::place() {
    QFETCH(QRect, stored);
    QFETCH(QList<QRect>, screens);
    QFETCH(std::optional<QRect>, placed);
    const auto result = placeWindow(stored, QSize(280, 480), screens);
    QCOMPARE(result.has_value(), placed.has_value());
    // Both sides are known to agree about holding a value by now, so the dereference of result is
    // covered as well.
    if (placed) {
        QCOMPARE(*result, *placed);
    }
}

void TestWindowPlacement::firstSizeFitsTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("size");

    QTest::newRow("room enough") << QRect(0, 0, 1920, 1050) << QSize(360, 640);
    // 1024x768 at scale factor 3, less a panel: the whole keypad must still be on screen.
    QTest::newRow("scale 3 on 1024x768") << QRect(0, 0, 341, 246) << QSize(341, 246);
    QTest::newRow("no screen known") << QRect() << QSize(360, 640);
}

void TestWindowPlacement::firstSizeFitsTheScreen() {
    QFETCH(QRect, available);
    QFETCH(QSize, size);
    QCOMPARE(fitToScreen(QSize(360, 640), available), size);
}

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
