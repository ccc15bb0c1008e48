#include "keypad/haptics.h"

#include <QElapsedTimer>
#include <QtTest>

// Runs with no reachable session bus: the platform haptics must quietly do nothing.
class TestHaptics : public QObject {
    Q_OBJECT

private slots:
    void withoutABusTapsDoNothing();
};

void TestHaptics::withoutABusTapsDoNothing() {
    const auto haptics = orvane::createPlatformHaptics();
    QVERIFY(haptics != nullptr);
    for (int i = 0; i < 3; ++i) {
        haptics->lightImpact();
    }
    QTest::qWait(50);
}

QTEST_GUILESS_MAIN(TestHaptics)
#include "test_haptics.moc"
