#include "app/bus_warmup.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace orvane;

namespace {

QStringList warnings;

void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        warnings << text;
    }
}

} // namespace

class TestBusWarmup : public QObject {
    Q_OBJECT

private slots:
    void busConnectedEarlyServesTheApplication();
};

void TestBusWarmup::busConnectedEarlyServesTheApplication() {
    // Connected on another thread before the application existed, the session bus still
    // delivers to the application's objects, and the application is the toolkit's main thread:
    // its timers run and it quits when told.
    QCOMPARE(warnings, QStringList());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QSKIP("no session bus");
    }
    const QString name = QStringLiteral("org.orvane.TestBusWarmup");
    QDBusServiceWatcher watcher(name, bus, QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    {
        QDBusConnection other =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
        QVERIFY(other.registerService(name));
        QTRY_COMPARE(registered.count(), 1);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCOMPARE(QCoreApplication::exec(), 0);
}

int main(int argc, char* argv[]) {
    // Before the application object, as the program makes it; connected before it exists, the
    // case where the bus thread uses the toolkit first.
    BusWarmup warmup;
    warmup.join();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    TestBusWarmup test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_bus_warmup.moc"
