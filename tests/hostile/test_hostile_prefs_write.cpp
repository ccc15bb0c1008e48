// The whole app in this process on hostile settings files: what it takes from them at start,
// and what a later settings change does to them. A change either lands in a whole, valid file
// that still holds everything it held, or leaves the file exactly as it was.

#include "hostile_files.h"

#include "../app/app_test_support.h"

#include "app/calculator_screen.h"
#include "app/orvane_app.h"
#include "app/preferences_store.h"
#include "app/settings.h"
#include "app/theme.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>
#include <optional>

using namespace orvane;
using namespace orvane::test;

namespace {

// What Qt reads from a file, key by key; nothing when it cannot read it. Reads a copy of its
// own, so that no settings object of this process answers from memory.
std::optional<QVariantMap> parsedCopy(const QString& file, const QString& copy) {
    if (!QFile::copy(file, copy)) {
        return std::nullopt;
    }
    QSettings settings(copy, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return std::nullopt;
    }
    QVariantMap values;
    for (const QString& key : settings.allKeys()) {
        values.insert(key, settings.value(key));
    }
    return values;
}

// Qt writes an empty list as "@Invalid()", so a value that read as one comes back as the other.
bool sameStoredValue(const QVariant& a, const QVariant& b) {
    const auto emptyOrInvalid = [](const QVariant& v) {
        return !v.isValid() || (v.canConvert<QVariantList>() && v.toList().isEmpty() &&
                                v.metaType().id() != QMetaType::QString);
    };
    return a == b || (emptyOrInvalid(a) && emptyOrInvalid(b));
}

} // namespace

class TestHostilePrefsWrite : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void changeLandsWholeOrLeavesFile_data();
    void changeLandsWholeOrLeavesFile();
    void brokenOrganisationFileHidesNothing();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<OrvaneApp> app_;
};

void TestHostilePrefsWrite::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestHostilePrefsWrite::cleanup() {
    app_.reset();
    PreferencesStore::useFileForShared(path(QStringLiteral("unused.conf")));
    dir_.reset();
}

void TestHostilePrefsWrite::changeLandsWholeOrLeavesFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<qint64>("places");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<bool>("haptic");
    QTest::addColumn<ThemeSetting>("theme");
    QTest::addColumn<qint64>("undoLimit");

    const auto row = [](const char* kind, bool loads, qint64 places, bool sep, bool haptic,
                        ThemeSetting theme, qint64 undo) {
        QTest::newRow(kind) << QString::fromLatin1(kind) << loads << places << sep << haptic
                            << theme << undo;
    };
    const auto defaults = [&](const char* kind) {
        row(kind, true, -1, false, true, ThemeSetting::dark, 10);
    };
    const auto refused = [&](const char* kind) {
        row(kind, false, -1, false, true, ThemeSetting::dark, 10);
    };
    defaults("empty store");
    // Qt's reader takes most random text as keys of its own; with this seed these two load.
    defaults("random bytes");
    defaults("random bytes without a line break");
    refused("8 MB of random bytes");
    row("8 MB of settings lines", true, 4, true, false, ThemeSetting::light, 20);
    defaults("text everywhere");
    defaults("decimals everywhere");
    defaults("lists everywhere");
    defaults("empty values");
    defaults("variant blobs");
    defaults("byte arrays and other Qt forms");
    row("numbers out of range", true, -1, false, true, ThemeSetting::system, 10);
    row("1e30 places", true, -1, true, true, ThemeSetting::dark, 10);
    row("20-digit numbers", true, -1, true, true, ThemeSetting::dark, 10);
    row("int64 extremes", true, 20, false, false, ThemeSetting::light,
        std::numeric_limits<qint64>::max());
    refused("folder in place of the file");
    refused("file without permissions");
    row("read-only config folder", true, 4, false, true, ThemeSetting::light, 20);
    // As in dotfile setups: the change lands in the file the link leads to, and the link stays.
    row("symlink to a settings file", true, 4, false, true, ThemeSetting::light, 20);
    // Not files to read settings from: refused, so nothing ever waits on them or writes there.
    refused("symlink to a zero device");
    refused("symlink to a FIFO");
}

void TestHostilePrefsWrite::changeLandsWholeOrLeavesFile() {
    QFETCH(QString, kind);
    QFETCH(bool, loads);
    QFETCH(qint64, places);
    QFETCH(bool, separators);
    QFETCH(bool, haptic);
    QFETCH(ThemeSetting, theme);
    QFETCH(qint64, undoLimit);

    const QString folder = path(QStringLiteral("Orvane"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("Orvane.conf"));
    QString special; // the device or FIFO that the settings path leads to
    if (const auto contents = hostileContents(kind)) {
        QVERIFY(writeFileBytes(file, *contents));
    } else if (kind == u"folder in place of the file") {
        QVERIFY(QDir().mkpath(file));
    } else if (kind == u"symlink to a settings file") {
        const QString target = path(QStringLiteral("dotfiles/orvane.conf"));
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        QVERIFY(writeFileBytes(target, allKeysWith("4", "false", "true", "light", "20")));
        QVERIFY(QFile::link(target, file));
    } else if (kind == u"symlink to a zero device") {
        special = zeroDeviceIn(dir_->path());
        if (special.isEmpty()) {
            if (QFileInfo(QStringLiteral("/dev")).isWritable()) {
                QSKIP("a write could replace the machine's /dev/zero, and no device node of "
                      "our own can be made here");
            }
            special = QStringLiteral("/dev/zero");
        }
        QVERIFY(QFile::link(special, file));
    } else if (kind == u"symlink to a FIFO") {
        special = path(QStringLiteral("settings-fifo"));
        QVERIFY(makeFifo(special));
        QVERIFY(QFile::link(special, file));
    } else {
        QFAIL("no file for this row");
    }
    if (kind == u"file without permissions") {
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
        if (QFile probe(file); probe.open(QIODevice::ReadOnly)) {
            QSKIP("running as root: a file without permissions can still be read");
        }
    }
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (special.isEmpty()) {
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        }
    });
    if (kind == u"read-only config folder") {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    const bool regular = special.isEmpty() && QFileInfo(file).isFile();
    const QByteArray before = regular ? fileBytes(file) : QByteArray();
    const auto parsedBefore =
        regular ? parsedCopy(file, path(QStringLiteral("before.conf"))) : std::nullopt;

    PreferencesStore::useFileForShared(file);
    const int loadsFinished = PreferencesStore::sharedLoadsFinished();
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    CalculatorScreen* screen = app_->screen();

    bool delivered = false;
    PreferencesStore::obtainShared(this, [&](PreferencesStore&) { delivered = true; });
    QTRY_COMPARE_WITH_TIMEOUT(PreferencesStore::sharedLoadsFinished(), loadsFinished + 1, 30000);
    if (loads) {
        QTRY_VERIFY(delivered);
    } else {
        QVERIFY(eventLoopTurn());
        QVERIFY(!delivered);
    }
    if (!special.isEmpty() && isFifo(special)) {
        // Waking a reader that is stuck on the FIFO also lets the rest of this case go on.
        QVERIFY(!fifoHasReader(special));
    }
    // Answers come in the order asked; the root and the screen asked before this test did.
    QCOMPARE(screen->settings().decimalPlaces, places);
    QCOMPARE(screen->settings().thousandsSep, separators);
    QCOMPARE(screen->settings().hapticEnabled, haptic);
    QCOMPARE(app_->themeMode(), theme);
    QCOMPARE(screen->engine().undoLimit(), undoLimit);

    screen->changeSetting(Settings{.decimalPlaces = 2}, Setting::decimalPlaces);
    QCOMPARE(screen->settings().decimalPlaces, 2);
    bool flushed = false;
    const int loadsStarted = PreferencesStore::sharedLoadsStarted();
    PreferencesStore::obtainShared(this, [&](PreferencesStore& s) {
        s.flush();
        flushed = true;
    });
    if (loads) {
        QTRY_VERIFY_WITH_TIMEOUT(flushed, 30000);
    } else {
        // A refused store stays refused: no second load, and no answer to write through.
        QVERIFY(eventLoopTurn());
        QVERIFY(!flushed);
        QCOMPARE(PreferencesStore::sharedLoadsStarted(), loadsStarted);
    }

    if (!special.isEmpty()) {
        QVERIFY(QFileInfo(file).isSymLink());
        QCOMPARE(QFileInfo(file).symLinkTarget(), special);
        QVERIFY2(isCharDevice(special) || isFifo(special), "the special file was replaced");
        return;
    }
    if (!regular) {
        QVERIFY(QFileInfo(file).isDir());
        return;
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QFileInfo(file).isSymLink(), kind == u"symlink to a settings file");
    const QByteArray after = fileBytes(file);
    if (after == before) {
        return; // the change was not stored, and nothing was lost
    }
    QVERIFY2(loads, "a file that could not be loaded was written");
    QVERIFY2(after.endsWith('\n'), "the file was cut short");
    const auto parsedAfter = parsedCopy(file, path(QStringLiteral("after.conf")));
    QVERIFY2(parsedAfter, "the file is no longer a valid settings file");
    QCOMPARE(parsedAfter->value(QStringLiteral("decimalPlaces")).toString(), QStringLiteral("2"));
    QVERIFY(parsedBefore);
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(before).operator QString();
    if (utf8.hasError()) {
        return; // Qt does not read text that is not UTF-8 back the same; whole and valid will do
    }
    for (auto it = parsedBefore->cbegin(); it != parsedBefore->cend(); ++it) {
        if (it.key() != u"decimalPlaces") {
            QVERIFY2(sameStoredValue(parsedAfter->value(it.key()), it.value()),
                     qPrintable(it.key()));
        }
    }
    QCOMPARE(parsedAfter->size(),
             parsedBefore->size() +
                 (parsedBefore->contains(QStringLiteral("decimalPlaces")) ? 0 : 1));
}

void TestHostilePrefsWrite::brokenOrganisationFileHidesNothing() {
    // Qt reads the organisation-wide file beside the app's own one at start. A broken one,
    // which the app never uses, must not keep the app's own settings from being read.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(config.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    QVERIFY(QDir().mkpath(config + QStringLiteral("/Orvane")));
    const QString own = config + QStringLiteral("/Orvane/Orvane.conf");
    const QString org = config + QStringLiteral("/Orvane.conf");
    QVERIFY(writeFileBytes(own, "[General]\ndecimalPlaces=4\n"));
    QVERIFY(writeFileBytes(org, "[General]\nthemeMode=light\n[broken\nundoLimit=5\n"));
    const auto remove = qScopeGuard([&] {
        QFile::remove(own);
        QFile::remove(org);
    });

    PreferencesStore::useFileForShared(QString());
    app_ = std::make_unique<OrvaneApp>();
    bool delivered = false;
    PreferencesStore::obtainShared(this, [&](PreferencesStore&) { delivered = true; });
    QTRY_VERIFY(delivered);
    QCOMPARE(app_->screen()->settings().decimalPlaces, 4);
}

QTEST_MAIN(TestHostilePrefsWrite)
#include "test_hostile_prefs_write.moc"
