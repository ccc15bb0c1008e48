#include "keypad/haptics.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

const QString Service = QStringLiteral("org.sigxcpu.Feedback");
const QString Path = QStringLiteral("/org/sigxcpu/Feedback");

} // namespace

// Stands in for the feedback daemon and records what it is asked.
class FakeFeedbackd : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.sigxcpu.Feedback")

public:
    QList<QVariantList> calls;

public slots:
    uint TriggerFeedback(const QString& appId, const QString& event, const QVariantMap& hints,
                         int timeout) {
        calls.append({appId, event, hints, timeout});
        return static_cast<uint>(calls.size());
    }
};

// Runs against a private session bus of its own, so it never touches a real one.
class TestHapticsFeedbackd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void lightImpactAsksTheDaemonWithoutWaiting();
    void missingDaemonIsGivenUp();

private:
    QProcess daemon_;
    QString address_;
    FakeFeedbackd fake_;
    std::unique_ptr<QDBusConnection> daemonSide_;
};

void TestHapticsFeedbackd::initTestCase() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        QSKIP("dbus-daemon is not installed");
    }
    daemon_.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    QVERIFY(daemon_.waitForStarted());
    QTRY_VERIFY(daemon_.canReadLine());
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());
    // Read by the first QDBusConnection::sessionBus(), which happens in the code under test.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());

    daemonSide_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address_, QStringLiteral("fake-feedbackd")));
    QVERIFY(daemonSide_->isConnected());
    QVERIFY(daemonSide_->registerObject(Path, &fake_, QDBusConnection::ExportAllSlots));
}

void TestHapticsFeedbackd::cleanupTestCase() {
    daemonSide_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-feedbackd"));
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        daemon_.waitForFinished(2000);
    }
}

void TestHapticsFeedbackd::init() {
    fake_.calls.clear();
}

void TestHapticsFeedbackd::cleanup() {
    daemonSide_->unregisterService(Service);
}

void TestHapticsFeedbackd::lightImpactAsksTheDaemonWithoutWaiting() {
    QVERIFY(daemonSide_->registerService(Service));
    const auto haptics = orvane::createPlatformHaptics();

    haptics->lightImpact();
    // The fake answers on this thread, so a blocking call could not have been answered yet.
    QCOMPARE(fake_.calls.size(), 0);
    QTRY_COMPARE(fake_.calls.size(), 1);
    const QVariantList call = fake_.calls.front();
    QCOMPARE(call.at(0).toString(), QStringLiteral("org.orvane.Orvane"));
    QCOMPARE(call.at(1).toString(), QStringLiteral("button-pressed"));
    QVERIFY(call.at(2).toMap().isEmpty());
    QCOMPARE(call.at(3).toInt(), -1);

    haptics->lightImpact();
    haptics->lightImpact();
    QTRY_COMPARE(fake_.calls.size(), 3);
}

void TestHapticsFeedbackd::missingDaemonIsGivenUp() {
    const auto haptics = orvane::createPlatformHaptics();
    haptics->lightImpact(); // nobody owns the name: the bus answers ServiceUnknown
    QTest::qWait(300);

    QVERIFY(daemonSide_->registerService(Service));
    haptics->lightImpact();
    QTest::qWait(300);
    QCOMPARE(fake_.calls.size(), 0);

    // The haptics object can go while a call is still pending.
    auto another = orvane::createPlatformHaptics();
    another->lightImpact();
    another.reset();
    QTRY_COMPARE(fake_.calls.size(), 1);
}

QTEST_GUILESS_MAIN(TestHapticsFeedbackd)
#include "test_haptics_feedbackd.moc"
