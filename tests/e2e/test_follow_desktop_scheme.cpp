// The real orvane binary with "system" stored, on a session bus where a stand-in desktop
// portal owns org.freedesktop.portal.Desktop: the window's page must follow every switch of
// the desktop's colour scheme while the app runs. Nothing else in the app's session touches
// D-Bus first (no accessibility bridge), as for a user without a screen reader.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>

#include <csignal>
#endif

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");

// The portal's color-scheme values.
constexpr uint NoPreference = 0;
constexpr uint PreferDark = 1;
constexpr uint PreferLight = 2;

constexpr QRgb DarkPage = 0xFF1A1A1A;
constexpr QRgb LightPage = 0xFFF2F2F7;

// Far above a real start or theme change: only a fault goes past it.
constexpr int WaitMs = 15000;

} // namespace

// The desktop portal's Settings interface, as far as the app uses it.
class StandInPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme_ = NoPreference;
    int reads_ = 0;

public slots:
    // Like the real portal, the value comes wrapped in a second variant.
    QDBusVariant Read(const QString& ns, const QString& key) {
        if (ns != AppearanceNamespace || key != ColorSchemeKey) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        ++reads_;
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme_)));
    }
};

class TestFollowDesktopScheme : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void followsEverySwitch_data();
    void followsEverySwitch();

private:
    void switchDesktop(uint scheme);
    std::unique_ptr<QProcess> startApp(const QTemporaryDir& home) const;
    // The app's visible window, or 0 while it has none.
    WId findWindow(qint64 pid) const;

    QString xdotool_;
    StandInPortal portal_;
};

void TestFollowDesktopScheme::initTestCase() {
    xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool_.isEmpty()) {
        QSKIP("xdotool is not installed");
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "no session bus");
    QVERIFY(bus.registerObject(PortalPath, &portal_, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(PortalService));
}

void TestFollowDesktopScheme::cleanupTestCase() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(PortalService);
    bus.unregisterObject(PortalPath);
}

void TestFollowDesktopScheme::switchDesktop(uint scheme) {
    portal_.scheme_ = scheme;
    QDBusMessage signal =
        QDBusMessage::createSignal(PortalPath, SettingsInterface, QStringLiteral("SettingChanged"));
    signal << AppearanceNamespace << ColorSchemeKey << QVariant::fromValue(QDBusVariant(scheme));
    QVERIFY(QDBusConnection::sessionBus().send(signal));
}

std::unique_ptr<QProcess> TestFollowDesktopScheme::startApp(const QTemporaryDir& home) const {
    const QDir root(home.path());
    for (const char* sub : {"config/Orvane", "data", "cache", "runtime"}) {
        root.mkpath(QLatin1StringView(sub));
    }
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile settings(root.filePath(QStringLiteral("config/Orvane/Orvane.conf")));
    if (!settings.open(QIODevice::WriteOnly) ||
        settings.write("[General]\nthemeMode=system\n") < 0) {
        return nullptr;
    }
    settings.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The accessibility bridge would register Qt's D-Bus types before the app does anything.
    env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    env.remove(QStringLiteral("QDBUS_DEBUG"));

    auto app = std::make_unique<QProcess>();
    app->setProcessEnvironment(env);
    app->setProcessChannelMode(QProcess::ForwardedOutputChannel);
#ifdef Q_OS_LINUX
    // The app goes with the test, also when the test is killed.
    app->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    app->start(QStringLiteral(ORVANE_BINARY), {});
    if (!app->waitForStarted(WaitMs)) {
        return nullptr;
    }
    return app;
}

WId TestFollowDesktopScheme::findWindow(qint64 pid) const {
    QProcess search;
    search.start(xdotool_,
                 {QStringLiteral("search"), QStringLiteral("--all"),
                  QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
                  QStringLiteral("--name"), QStringLiteral("^Orvane$")});
    if (!search.waitForFinished(WaitMs)) {
        search.kill();
        search.waitForFinished();
        return 0;
    }
    return search.readAllStandardOutput().split('\n').constFirst().toULongLong();
}

namespace {

// The page colour at the bottom middle of the window, below the keypad.
QRgb pageColour(WId window) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    if (shot.isNull()) {
        return 0;
    }
    return shot.pixel(shot.width() / 2, shot.height() - 1);
}

QRgb pageFor(uint scheme) {
    return scheme == PreferDark ? DarkPage : LightPage;
}

} // namespace

void TestFollowDesktopScheme::followsEverySwitch_data() {
    QTest::addColumn<uint>("atStart");
    QTest::addColumn<QList<uint>>("switches");
    QTest::newRow("light desktop at start")
        << PreferLight << QList<uint>{PreferDark, NoPreference, PreferDark, PreferLight};
    QTest::newRow("dark desktop at start")
        << PreferDark << QList<uint>{PreferLight, PreferDark, NoPreference, PreferDark};
}

void TestFollowDesktopScheme::followsEverySwitch() {
    QFETCH(uint, atStart);
    QFETCH(QList<uint>, switches);
    portal_.scheme_ = atStart;
    portal_.reads_ = 0;

    const QTemporaryDir home;
    QVERIFY(home.isValid());
    const std::unique_ptr<QProcess> app = startApp(home);
    QVERIFY2(app, "orvane did not start");
    const auto stop = qScopeGuard([&] {
        if (app->state() != QProcess::NotRunning) {
            app->kill();
            app->waitForFinished();
        }
        if (QTest::currentTestFailed()) {
            qInfo("orvane's messages:\n%s", app->readAllStandardError().constData());
        }
    });

    WId window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = findWindow(app->processId())) != 0, WaitMs);
    // The app asks only after it has subscribed to changes, so from here on none is lost.
    QTRY_COMPARE_WITH_TIMEOUT(portal_.reads_, 1, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(pageColour(window), pageFor(atStart), WaitMs);

    for (const uint scheme : switches) {
        switchDesktop(scheme);
        QTRY_COMPARE_WITH_TIMEOUT(pageColour(window), pageFor(scheme), WaitMs);
    }
    QCOMPARE(portal_.reads_, 1); // changes come by signal, not by asking again

    QCOMPARE(app->state(), QProcess::Running);
    app->terminate();
    QVERIFY2(app->waitForFinished(WaitMs), "orvane did not end on SIGTERM");
    const QByteArray err = app->readAllStandardError();
    QVERIFY2(!err.contains("Sanitizer") && !err.contains("runtime error:"), err.constData());
}

QTEST_MAIN(TestFollowDesktopScheme)
#include "test_follow_desktop_scheme.moc"
