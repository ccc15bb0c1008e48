/*
 * Checks how SystemAppearance reports whether the desktop prefers dark, from the unset state
 * before start() to the answer that arrives later through the event loop. The portal cases launch
 * a private dbus-daemon, export a fake Settings object on it and point each SystemAppearance at
 * that bus. Where the portal is absent, unreachable or answers with an error, the result has to
 * match the application palette that was current when the object was constructed. Palette, bus
 * connection and fake portal are shared by the whole process, so each case sets what it needs and
 * the scopes and cleanup() undo it.
 */
#include "app/system_appearance.h"
#include "app/theme.h"

#include <QApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#if defined(ORVANE_HAVE_DBUS) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#define ORVANE_TEST_PORTAL 1
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>

#include <memory>
#endif

using orvane::SystemAppearance;

namespace {

// Sets the application palette for one test and puts the old one back afterwards.
class PaletteScope {
public:
    // The initializer reads the current palette before the body replaces it, so old_ holds what
    // was there before this scope.
    explicit PaletteScope(const QPalette& palette)
        : old_(QGuiApplication::palette()) {
        QGuiApplication::setPalette(palette);
    }
    ~PaletteScope() { QGuiApplication::setPalette(old_); }
    // A copy would put the old palette back a second time, possibly over one installed since.
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;

private:
    QPalette old_;
};

} // namespace

#ifdef ORVANE_TEST_PORTAL

namespace {

// The object at PortalPath stays registered for the whole run, while this name is claimed per
// test; that lets a case run with no portal present.
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

// A stand-in for the desktop portal's Settings interface.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Answer given by Read(): the tests expect 1 to mean dark, and both 2 and 0 to mean not dark.
    uint scheme_ = 0;
    bool failRead_ = false;
    // Refused calls count too, since Read() increments this before it checks anything.
    int reads_ = 0;

public slots:
    // Like the real portal, the value comes wrapped in a second variant.
    QDBusVariant Read(const QString& ns, const QString& key) {
        ++reads_;
        if (failRead_ || ns != u"org.freedesktop.appearance" || key != u"color-scheme") {
            // Once an error reply is sent, QtDBus ignores the slot's return value, so the empty
            // variant below never reaches the caller.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme_)));
    }
};

#endif

class TestSystemAppearance : public QObject {
    Q_OBJECT

private slots:
    void unknownUntilStarted();
    void fallbackFollowsPaletteAtConstruction_data();
    void fallbackFollowsPaletteAtConstruction();

#ifdef ORVANE_TEST_PORTAL
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void readsPortalScheme_data();
    void readsPortalScheme();
    void settingChangedSwitchesLive();
    void otherSettingsAreIgnored();
    void withoutPortalFallsBack_data();
    void withoutPortalFallsBack();
    void noBusFallsBack();

private:
    bool registerPortal();
    void emitSettingChanged(const QString& ns, const QString& key, uint value);

    std::unique_ptr<QProcess> daemon_;
    QString address_;
    // QDBusConnection has no default constructor, so a name must be given here; initTestCase()
    // replaces this with the live connection.
    QDBusConnection portalBus_{QString()};
    FakePortal portal_;
#endif
};

void TestSystemAppearance::unknownUntilStarted() {
    SystemAppearance appearance;
    QSignalSpy changed(&appearance, &SystemAppearance::prefersDarkChanged);
    QCOMPARE(appearance.prefersDark(), std::nullopt);
    // Runs the event loop briefly, so that an answer queued by the constructor would show up in
    // the checks below.
    QTest::qWait(20);
    QCOMPARE(appearance.prefersDark(), std::nullopt);
    QCOMPARE(changed.count(), 0);
}

void TestSystemAppearance::fallbackFollowsPaletteAtConstruction_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark platform palette") << true;
    QTest::newRow("light platform palette") << false;
}

// The two palettes are always opposites. With dark = true the object is built under the dark
// palette and then runs under the light one, so only a value taken at construction gives true.
void TestSystemAppearance::fallbackFollowsPaletteAtConstruction() {
    QFETCH(bool, dark);
    std::unique_ptr<SystemAppearance> appearance;
    {
        PaletteScope platform(orvane::fusionPalette(dark));
        appearance = std::make_unique<SystemAppearance>();
    }
    // The app installs its own palette afterwards; the platform's is what counts.
    PaletteScope own(orvane::fusionPalette(!dark));
#ifdef ORVANE_TEST_PORTAL
    // No bus at this address, so the portal cannot answer.
    appearance->setBusAddressForTesting(QStringLiteral("unix:path=/nonexistent/orvane-bus"));
#endif
    QSignalSpy changed(appearance.get(), &SystemAppearance::prefersDarkChanged);
    appearance->start();
    QCOMPARE(changed.count(), 0); // never during start()
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // Qt may know the scheme itself here; the fallback only shows where it does not.
    QTRY_VERIFY(appearance->prefersDark().has_value());
#else
    QTRY_COMPARE(appearance->prefersDark(), dark);
    // Going from no value to the first value counts as a change, even when that value is false.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), dark);
#endif
}

#ifdef ORVANE_TEST_PORTAL

void TestSystemAppearance::initTestCase() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        return; // the cases that need a bus skip themselves
    }
    daemon_ = std::make_unique<QProcess>();
    // With --nofork the daemon stays our direct child, so terminate() in cleanupTestCase() reaches
    // it.
    daemon_->start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address")});
    QVERIFY(daemon_->waitForStarted(5000));
    // Output may arrive in pieces; the loop waits for a complete line so the address is never cut
    // short.
    while (!daemon_->canReadLine()) {
        QVERIFY2(daemon_->waitForReadyRead(5000), "dbus-daemon printed no address");
    }
    address_ = QString::fromUtf8(daemon_->readLine().trimmed());
    QVERIFY(!address_.isEmpty());

    portalBus_ = QDBusConnection::connectToBus(address_, QStringLiteral("fake-portal"));
    QVERIFY(portalBus_.isConnected());
    QVERIFY(portalBus_.registerObject(PortalPath, &portal_, QDBusConnection::ExportAllSlots));
}

void TestSystemAppearance::cleanupTestCase() {
    if (daemon_) {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        daemon_->terminate();
        daemon_->waitForFinished(5000);
    }
}

// Runs before every data row, so settings made by one row do not leak into the next. A new test
// that needs no bus must be added to this list, or it is skipped where dbus-daemon is missing.
void TestSystemAppearance::init() {
    // Held as a QByteArray so that the comparisons below look at the text and not at pointers.
    const QByteArray test = QTest::currentTestFunction();
    const bool needsBus = test != "unknownUntilStarted" &&
                          test != "fallbackFollowsPaletteAtConstruction" &&
                          test != "noBusFallsBack";
    if (needsBus && address_.isEmpty()) {
        QSKIP("dbus-daemon is not installed");
    }
    portal_.scheme_ = 0;
    portal_.failRead_ = false;
    portal_.reads_ = 0;
}

// Gives the service name back after each row; otherwise the "no portal service" rows would still
// find the portal of an earlier test.
void TestSystemAppearance::cleanup() {
    if (portalBus_.isConnected()) {
        portalBus_.unregisterService(PortalService);
    }
}

bool TestSystemAppearance::registerPortal() {
    return portalBus_.registerService(PortalService);
}

// The value has one variant layer here, against two in Read(). The uint parameter also fixes the
// D-Bus type, so plain literals at the call sites go out unsigned.
void TestSystemAppearance::emitSettingChanged(const QString& ns, const QString& key, uint value) {
    QDBusMessage signal =
        QDBusMessage::createSignal(PortalPath, SettingsInterface, QStringLiteral("SettingChanged"));
    signal << ns << key << QVariant::fromValue(QDBusVariant(value));
    QVERIFY(portalBus_.send(signal));
}

// Each row's palette contradicts the expected result: scheme 1 comes with a light palette and must
// give true. A fallback answer therefore cannot pass for a portal answer.
void TestSystemAppearance::readsPortalScheme_data() {
    QTest::addColumn<uint>("scheme");
    QTest::addColumn<bool>("fallbackDark");
    QTest::addColumn<bool>("expected");
    QTest::newRow("prefer dark") << 1u << false << true;
    QTest::newRow("prefer light") << 2u << true << false;
    QTest::newRow("no preference is light") << 0u << true << false;
}

void TestSystemAppearance::readsPortalScheme() {
    QFETCH(uint, scheme);
    QFETCH(bool, fallbackDark);
    QVERIFY(registerPortal());
    portal_.scheme_ = scheme;

    PaletteScope platform(orvane::fusionPalette(fallbackDark));
    SystemAppearance appearance;
    appearance.setBusAddressForTesting(address_);
    QSignalSpy changed(&appearance, &SystemAppearance::prefersDarkChanged);
    appearance.start();
    // The portal object lives in this thread, so its reply needs the event loop, which first turns
    // in the QTRY_VERIFY below.
    QCOMPARE(appearance.prefersDark(), std::nullopt);
    QTRY_VERIFY(appearance.prefersDark().has_value());
    QTEST(*appearance.prefersDark(), "expected");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(portal_.reads_, 1);
}

// The scheme goes 2, 1, 0, giving false, true, false and one signal each, three in all. The 0
// follows a dark state because after a light one it would change nothing visible.
void TestSystemAppearance::settingChangedSwitchesLive() {
    QVERIFY(registerPortal());
    portal_.scheme_ = 2;
    SystemAppearance appearance;
    appearance.setBusAddressForTesting(address_);
    QSignalSpy changed(&appearance, &SystemAppearance::prefersDarkChanged);
    appearance.start();
    QTRY_COMPARE(appearance.prefersDark(), false);

    emitSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                       1);
    QTRY_COMPARE(appearance.prefersDark(), true);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), true);

    emitSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                       0);
    QTRY_COMPARE(appearance.prefersDark(), false);
    QCOMPARE(changed.count(), 3);
}

void TestSystemAppearance::otherSettingsAreIgnored() {
    QVERIFY(registerPortal());
    portal_.scheme_ = 1;
    SystemAppearance appearance;
    appearance.setBusAddressForTesting(address_);
    QSignalSpy changed(&appearance, &SystemAppearance::prefersDarkChanged);
    appearance.start();
    QTRY_COMPARE(appearance.prefersDark(), true);

    emitSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                       2);
    emitSettingChanged(QStringLiteral("org.gnome.desktop.interface"),
                       QStringLiteral("color-scheme"), 2);
    // A change after them shows that both were delivered and passed over.
    emitSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                       1);
    // The preceding 1 repeats the current dark state and emits nothing, so the total is 2: the
    // initial dark and this light. Had an ignored setting been applied, the sequence would be
    // dark, light, dark, light, and the count 4.
    emitSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                       2);
    QTRY_COMPARE(appearance.prefersDark(), false);
    QCOMPARE(changed.count(), 2);
}

void TestSystemAppearance::withoutPortalFallsBack_data() {
    QTest::addColumn<bool>("portalPresent");
    QTest::addColumn<bool>("fallbackDark");
    QTest::newRow("no portal service, dark palette") << false << true;
    QTest::newRow("no portal service, light palette") << false << false;
    QTest::newRow("error reply, dark palette") << true << true;
}

void TestSystemAppearance::withoutPortalFallsBack() {
    QFETCH(bool, portalPresent);
    QFETCH(bool, fallbackDark);
    if (portalPresent) {
        QVERIFY(registerPortal());
        portal_.failRead_ = true;
    }
    std::unique_ptr<SystemAppearance> appearance;
    {
        PaletteScope platform(orvane::fusionPalette(fallbackDark));
        appearance = std::make_unique<SystemAppearance>();
    }
    appearance->setBusAddressForTesting(address_);
    appearance->start();
    QTRY_VERIFY(appearance->prefersDark().has_value());
    QCOMPARE(*appearance->prefersDark(), fallbackDark);
    // Tells the two routes to the fallback apart: with no service Read() is never reached, while
    // the error case reaches it once.
    QCOMPARE(portal_.reads_, portalPresent ? 1 : 0);
}

void TestSystemAppearance::noBusFallsBack() {
    std::unique_ptr<SystemAppearance> appearance;
    {
        PaletteScope platform(orvane::fusionPalette(true));
        appearance = std::make_unique<SystemAppearance>();
    }
    appearance->setBusAddressForTesting(QStringLiteral("unix:path=/nonexistent/orvane-bus"));
    appearance->start();
    // Even a failed connection must not be reported from inside start(); the fallback value
    // appears only once events are processed.
    QCOMPARE(appearance->prefersDark(), std::nullopt);
    QTRY_COMPARE(appearance->prefersDark(), true);
}

#endif

// Creates the application object that the palettes and event loop rely on. The .moc include after
// it is needed because the Q_OBJECT classes are defined in this .cpp.
QTEST_MAIN(TestSystemAppearance)
#include "test_system_appearance.moc"
