#include "app/preferences_store.h"
#include "app/settings.h"
#include "app_test_support.h"
#include "app/theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>
#include <vector>

using orvane::PreferencesStore;
using orvane::Settings;

Q_DECLARE_METATYPE(std::optional<std::int64_t>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Whether the file on disk holds the line. A QSettings in this process would not do: Qt
// answers it from what the store's own settings object holds in memory.
bool fileHasLine(const QString& path, const QByteArray& line) {
    return readBytes(path).split('\n').contains(line);
}

// Whether root's privileges make a folder or file permission meaningless here.
bool permissionsIgnored(const QString& dir) {
    QFile probe(QDir(dir).filePath(QStringLiteral("probe")));
    const bool created = probe.open(QIODevice::WriteOnly);
    probe.remove();
    return created;
}

} // namespace

class TestPreferencesStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyStoreReadsAbsentAndGivesDefaults();
    void screenSettingsFromStoredText_data();
    void screenSettingsFromStoredText();
    void typedValuesOfNativeStores_data();
    void typedValuesOfNativeStores();

    void writeIsSeenAtOnceAndReachesFileInOrder();
    void writtenTypesReadBackAfterReload();

    void requestsBeforeLoadShareItAndAreAnsweredLater();
    void requestAfterLoadIsAnsweredLater();
    void requestWithDeletedContextGetsNothing();
    void failedLoadDeliversNothingAndKeepsFile_data();
    void failedLoadDeliversNothingAndKeepsFile();

    void failedWriteKeepsOldFile();
    void readOnlyFolderKeepsOldFile();
    void writeCutShortKeepsOldFile();

    void valueWrittenByOneProcessIsReadByTheNext();
    void writeSurvivesSigkillOneSecondLater();
    void sharedStoreUsesPlatformLocation();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Starts prefs_writer and waits until it has started its writes.
    std::unique_ptr<QProcess> startWriter(const QStringList& args,
                                          const QProcessEnvironment& env = {});

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestPreferencesStore::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestPreferencesStore::cleanup() {
    // Back to a fresh shared store for the next case; permissions back so the folder can go.
    PreferencesStore::useFileForShared(path(QStringLiteral("unused.conf")));
    QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir_.reset();
}

void TestPreferencesStore::emptyStoreReadsAbsentAndGivesDefaults() {
    const auto store = PreferencesStore::openFile(path(QStringLiteral("missing.conf")));
    QVERIFY(store);
    QCOMPARE(store->readString(orvane::prefkeys::ThemeMode), std::nullopt);
    QCOMPARE(store->readInt(orvane::prefkeys::DecimalPlaces), std::nullopt);
    QCOMPARE(store->readBool(orvane::prefkeys::ThousandsSep), std::nullopt);

    QCOMPARE(orvane::tmFromString(store->readString(orvane::prefkeys::ThemeMode).value_or("")),
             orvane::ThemeSetting::dark);
    QCOMPARE(orvane::readSettings(*store), Settings{});
    QVERIFY(!QFile::exists(path(QStringLiteral("missing.conf"))));
}

void TestPreferencesStore::screenSettingsFromStoredText_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<Settings>("expected");

    QTest::newRow("values the app writes") << QByteArray("decimalPlaces=4\nthousandsSep=true\n"
                                                         "hapticEnabled=false\nundoLimit=20\n")
                                           << Settings{.decimalPlaces = 4, .thousandsSep = true, .hapticEnabled = false, .undoLimit = 20};
    QTest::newRow("zero places and zero undo")
        << QByteArray("decimalPlaces=0\nundoLimit=0\n") << Settings{.decimalPlaces = 0, .undoLimit = 0};
    QTest::newRow("automatic as written")
        << QByteArray("decimalPlaces=-1\n") << Settings{};
    QTest::newRow("any negative places is automatic")
        << QByteArray("decimalPlaces=-3\n") << Settings{};
    QTest::newRow("int64 minimum places is automatic")
        << QByteArray("decimalPlaces=-9223372036854775808\n") << Settings{};
    QTest::newRow("places above 20 are 20")
        << QByteArray("decimalPlaces=21\n") << Settings{.decimalPlaces = 20};
    QTest::newRow("places of 20 stay")
        << QByteArray("decimalPlaces=20\n") << Settings{.decimalPlaces = 20};
    QTest::newRow("int64 maximum places is 20") << QByteArray("decimalPlaces=9223372036854775807\n")
                                                << Settings{.decimalPlaces = 20};
    QTest::newRow("beyond int64 is absent")
        << QByteArray("decimalPlaces=99999999999999999999\nundoLimit=99999999999999999999\n")
        << Settings{};
    QTest::newRow("letters are absent") << QByteArray("decimalPlaces=abc\nundoLimit=abc\n")
                                        << Settings{};
    QTest::newRow("fraction is absent") << QByteArray("decimalPlaces=1.5\nundoLimit=2.0\n")
                                        << Settings{};
    QTest::newRow("empty text is absent")
        << QByteArray("decimalPlaces=\nundoLimit=\n") << Settings{};
    QTest::newRow("plus sign and lone minus are absent")
        << QByteArray("decimalPlaces=+2\nundoLimit=-\n") << Settings{};
    QTest::newRow("digits with trailing text are absent")
        << QByteArray("decimalPlaces=2x\nundoLimit=5 5\n") << Settings{};
    QTest::newRow("bool text under an int key is absent")
        << QByteArray("decimalPlaces=true\nundoLimit=false\n") << Settings{};
    QTest::newRow("negative undo limit is absent")
        << QByteArray("undoLimit=-5\n") << Settings{};
    QTest::newRow("large undo limit is kept")
        << QByteArray("undoLimit=1000\n") << Settings{.undoLimit = 1000};
    QTest::newRow("digit under a bool key is absent")
        << QByteArray("thousandsSep=1\nhapticEnabled=0\n") << Settings{};
    QTest::newRow("bool text is case sensitive")
        << QByteArray("thousandsSep=True\nhapticEnabled=FALSE\n") << Settings{};
    QTest::newRow("list under a key is absent")
        << QByteArray("decimalPlaces=2, 4\nthousandsSep=true, false\n") << Settings{};
    QTest::newRow("keys in another group are not ours")
        << QByteArray("[other]\ndecimalPlaces=4\nhapticEnabled=false\n") << Settings{};
}

void TestPreferencesStore::screenSettingsFromStoredText() {
    QFETCH(QByteArray, ini);
    const QString file = path(QStringLiteral("settings.conf"));
    writeBytes(file, ini.startsWith('[') ? ini : "[General]\n" + ini);

    const auto store = PreferencesStore::openFile(file);
    QVERIFY(store);
    QTEST(orvane::readSettings(*store), "expected");
}

void TestPreferencesStore::typedValuesOfNativeStores_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<std::optional<std::int64_t>>("asInt");
    QTest::addColumn<std::optional<bool>>("asBool");
    QTest::addColumn<bool>("isString");

    using I = std::optional<std::int64_t>;
    using B = std::optional<bool>;
    QTest::newRow("int") << QVariant(5) << I(5) << B() << false;
    QTest::newRow("long long") << QVariant(qlonglong(-7)) << I(-7) << B() << false;
    QTest::newRow("unsigned beyond int64")
        << QVariant(qulonglong(std::numeric_limits<std::int64_t>::max()) + 1) << I() << B()
        << false;
    QTest::newRow("real bool") << QVariant(true) << I() << B(true) << false;
    QTest::newRow("double") << QVariant(2.0) << I() << B() << false;
    QTest::newRow("text digits") << QVariant(QStringLiteral("12")) << I(12) << B() << true;
    QTest::newRow("text false") << QVariant(QStringLiteral("false")) << I() << B(false) << true;
    QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("1")}) << I() << B()
                                 << false;
    QTest::newRow("nothing") << QVariant() << I() << B() << false;
}

void TestPreferencesStore::typedValuesOfNativeStores() {
    QFETCH(QVariant, stored);
    QTEST(orvane::detail::intFromStored(stored), "asInt");
    QTEST(orvane::detail::boolFromStored(stored), "asBool");
    QTEST(orvane::detail::stringFromStored(stored).has_value(), "isString");
}

void TestPreferencesStore::writeIsSeenAtOnceAndReachesFileInOrder() {
    const QString file = path(QStringLiteral("settings.conf"));
    const auto store = PreferencesStore::openFile(file);
    QVERIFY(store);

    store->writeInt(orvane::prefkeys::UndoLimit, 5);
    QCOMPARE(store->readInt(orvane::prefkeys::UndoLimit), 5);
    store->writeInt(orvane::prefkeys::UndoLimit, 20);
    QCOMPARE(store->readInt(orvane::prefkeys::UndoLimit), 20);
    // Writing the value already stored still writes it.
    store->writeString(orvane::prefkeys::ThemeMode, QStringLiteral("light"));
    store->writeString(orvane::prefkeys::ThemeMode, QStringLiteral("light"));

    store->flush();
    QVERIFY(fileHasLine(file, "undoLimit=20"));
    QVERIFY(fileHasLine(file, "themeMode=light"));
    // Nothing else is left beside it.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("settings.conf")});
}

void TestPreferencesStore::writtenTypesReadBackAfterReload() {
    const QString file = path(QStringLiteral("settings.conf"));
    {
        const auto store = PreferencesStore::openFile(file);
        QVERIFY(store);
        store->writeString(orvane::prefkeys::ThemeMode, QStringLiteral("system"));
        store->writeInt(orvane::prefkeys::DecimalPlaces, -1);
        store->writeInt(orvane::prefkeys::UndoLimit, 0);
        store->writeBool(orvane::prefkeys::ThousandsSep, true);
        store->writeBool(orvane::prefkeys::HapticEnabled, false);
        // A text that looks like another type stays a text.
        store->writeString(QStringLiteral("note"), QStringLiteral("true, 12"));
    }
    // Read from a copy, so that the text on disk is parsed afresh.
    const QString copy = path(QStringLiteral("copy.conf"));
    QVERIFY(QFile::copy(file, copy));
    const auto store = PreferencesStore::openFile(copy);
    QVERIFY(store);
    QCOMPARE(store->readString(orvane::prefkeys::ThemeMode), QStringLiteral("system"));
    QCOMPARE(store->readInt(orvane::prefkeys::DecimalPlaces), -1);
    QCOMPARE(store->readInt(orvane::prefkeys::UndoLimit), 0);
    QCOMPARE(store->readBool(orvane::prefkeys::ThousandsSep), true);
    QCOMPARE(store->readBool(orvane::prefkeys::HapticEnabled), false);
    QCOMPARE(store->readString(QStringLiteral("note")), QStringLiteral("true, 12"));
    QCOMPARE(store->readInt(orvane::prefkeys::ThemeMode), std::nullopt);
}

void TestPreferencesStore::requestsBeforeLoadShareItAndAreAnsweredLater() {
    const QString file = path(QStringLiteral("settings.conf"));
    writeBytes(file, "[General]\nthemeMode=light\nundoLimit=5\n");
    PreferencesStore::useFileForShared(file);
    const int loadsBefore = PreferencesStore::sharedLoadsStarted();

    QObject root;
    QObject screen;
    std::vector<QString> order;
    PreferencesStore* first = nullptr;
    PreferencesStore* second = nullptr;
    PreferencesStore::obtainShared(&root, [&](PreferencesStore& store) {
        order.push_back(QStringLiteral("root"));
        first = &store;
        QCOMPARE(store.readString(orvane::prefkeys::ThemeMode), QStringLiteral("light"));
    });
    QVERIFY(order.empty());
    PreferencesStore::obtainShared(&screen, [&](PreferencesStore& store) {
        order.push_back(QStringLiteral("screen"));
        second = &store;
        QCOMPARE(orvane::readSettings(store).undoLimit, 5);
    });
    QVERIFY(order.empty());

    QTRY_COMPARE(order.size(), std::size_t(2));
    QCOMPARE(order, (std::vector<QString>{QStringLiteral("root"), QStringLiteral("screen")}));
    QVERIFY(first);
    QCOMPARE(first, second);
    QCOMPARE(PreferencesStore::sharedLoadsStarted(), loadsBefore + 1);
}

void TestPreferencesStore::requestAfterLoadIsAnsweredLater() {
    PreferencesStore::useFileForShared(path(QStringLiteral("settings.conf")));
    QObject context;
    PreferencesStore* loaded = nullptr;
    PreferencesStore::obtainShared(&context, [&](PreferencesStore& store) { loaded = &store; });
    QTRY_VERIFY(loaded);
    const int loads = PreferencesStore::sharedLoadsStarted();

    // A write made through one delivery is seen by the next, on the same instance.
    loaded->writeInt(orvane::prefkeys::DecimalPlaces, 8);
    int calls = 0;
    PreferencesStore::obtainShared(&context, [&](PreferencesStore& store) {
        ++calls;
        QCOMPARE(&store, loaded);
        QCOMPARE(store.readInt(orvane::prefkeys::DecimalPlaces), 8);
    });
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);
    QCOMPARE(PreferencesStore::sharedLoadsStarted(), loads);
}

void TestPreferencesStore::requestWithDeletedContextGetsNothing() {
    PreferencesStore::useFileForShared(path(QStringLiteral("settings.conf")));
    auto gone = std::make_unique<QObject>();
    QObject kept;
    bool goneCalled = false;
    bool keptCalled = false;
    PreferencesStore::obtainShared(gone.get(), [&](PreferencesStore&) { goneCalled = true; });
    PreferencesStore::obtainShared(&kept, [&](PreferencesStore&) { keptCalled = true; });
    gone.reset();
    QTRY_VERIFY(keptCalled);
    QVERIFY(!goneCalled);

    // Also once loaded: the answer is queued on the context and dropped with it.
    gone = std::make_unique<QObject>();
    keptCalled = false;
    PreferencesStore::obtainShared(gone.get(), [&](PreferencesStore&) { goneCalled = true; });
    PreferencesStore::obtainShared(&kept, [&](PreferencesStore&) { keptCalled = true; });
    gone.reset();
    QTRY_VERIFY(keptCalled);
    QVERIFY(!goneCalled);
}

void TestPreferencesStore::failedLoadDeliversNothingAndKeepsFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder in place of the file") << QStringLiteral("folder");
    QTest::newRow("file that is not valid") << QStringLiteral("invalid");
    QTest::newRow("file without read permission") << QStringLiteral("unreadable");
}

void TestPreferencesStore::failedLoadDeliversNothingAndKeepsFile() {
    QFETCH(QString, kind);
    // Qt shares what it parsed of a file between the settings objects of one process, so the
    // shared store and openFile() each get a file of their own.
    const QString sharedFile = path(QStringLiteral("shared.conf"));
    const QString openedFile = path(QStringLiteral("opened.conf"));
    QByteArray before;
    for (const QString& file : {sharedFile, openedFile}) {
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(file));
        } else if (kind == u"invalid") {
            before = "[General]\nthemeMode=light\n[broken\nundoLimit=5\n";
            writeBytes(file, before);
        } else {
            before = "[General]\nthemeMode=light\n";
            writeBytes(file, before);
            QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
            QFile probe(file);
            if (probe.open(QIODevice::ReadOnly)) {
                QSKIP("running as root: a file without permissions can still be read");
            }
        }
    }

    QVERIFY(!PreferencesStore::openFile(openedFile));

    PreferencesStore::useFileForShared(sharedFile);
    QObject context;
    bool called = false;
    PreferencesStore::obtainShared(&context, [&](PreferencesStore&) { called = true; });
    // Nothing tells when a failed load is over; this is far longer than a load takes.
    QTest::qWait(300);
    QVERIFY(!called);
    PreferencesStore::obtainShared(&context, [&](PreferencesStore&) { called = true; });
    QTest::qWait(50);
    QVERIFY(!called);

    if (kind == u"folder") {
        QVERIFY(QFileInfo(sharedFile).isDir());
    } else {
        QFile::setPermissions(sharedFile, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(readBytes(sharedFile), before);
    }
}

void TestPreferencesStore::failedWriteKeepsOldFile() {
    // Qt writes a settings file through a temporary file beside it, named after it with seven
    // more characters: with the longest file name allowed that cannot be created, even as root.
    const QString file = path(QString(250, u'p') + QStringLiteral(".conf"));
    const QByteArray before = "[General]\nthemeMode=light\nundoLimit=5\n";
    writeBytes(file, before);

    const auto store = PreferencesStore::openFile(file);
    QVERIFY(store);
    store->writeInt(orvane::prefkeys::UndoLimit, 20);
    store->writeString(orvane::prefkeys::ThemeMode, QStringLiteral("dark"));
    store->flush();

    QCOMPARE(readBytes(file), before);
    // The value stays in effect for this run.
    QCOMPARE(store->readInt(orvane::prefkeys::UndoLimit), 20);
}

void TestPreferencesStore::readOnlyFolderKeepsOldFile() {
    const QString sub = path(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(sub));
    const QString file = QDir(sub).filePath(QStringLiteral("settings.conf"));
    const QByteArray before = "[General]\nundoLimit=5\n";
    writeBytes(file, before);
    QVERIFY(QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (permissionsIgnored(sub)) {
        QSKIP("running as root: a read-only folder can still be written");
    }

    const auto store = PreferencesStore::openFile(file);
    QVERIFY(store);
    QCOMPARE(store->readInt(orvane::prefkeys::UndoLimit), 5);
    store->writeInt(orvane::prefkeys::UndoLimit, 20);
    store->flush();
    QCOMPARE(readBytes(file), before);
    QCOMPARE(store->readInt(orvane::prefkeys::UndoLimit), 20);
}

void TestPreferencesStore::writeCutShortKeepsOldFile() {
#ifdef Q_OS_UNIX
    // As on a full disk: the new text cannot be written whole. Written in place, the file would
    // be cut off; written beside it and then renamed, the old file stays.
    const QString file = path(QStringLiteral("settings.conf"));
    const QByteArray before = "[General]\nthemeMode=light\nnote=" + QByteArray(150, 'n') + '\n';
    writeBytes(file, before);
    const auto writer =
        startWriter({QStringLiteral("--file-size-limit=%1").arg(before.size() + 4), file,
                     QStringLiteral("quit"), QStringLiteral("int:undoLimit=20")});
    QVERIFY(writer);
    QVERIFY(writer->waitForFinished(5000));
    QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
    QCOMPARE(readBytes(file), before);
#else
    QSKIP("needs a POSIX file size limit");
#endif
}

std::unique_ptr<QProcess> TestPreferencesStore::startWriter(const QStringList& args,
                                                            const QProcessEnvironment& env) {
    auto process = std::make_unique<QProcess>();
    if (!env.isEmpty()) {
        process->setProcessEnvironment(env);
    }
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(ORVANE_PREFS_WRITER), args);
    if (!process->waitForStarted(5000)) {
        return nullptr;
    }
    while (!process->canReadLine()) {
        if (!process->waitForReadyRead(5000)) {
            process->kill();
            process->waitForFinished();
            return nullptr;
        }
    }
    if (process->readLine().trimmed() != "written") {
        return nullptr;
    }
    return process;
}

void TestPreferencesStore::valueWrittenByOneProcessIsReadByTheNext() {
    const QString file = path(QStringLiteral("settings.conf"));
    const auto writer = startWriter(
        {file, QStringLiteral("quit"), QStringLiteral("str:themeMode=light"),
         QStringLiteral("int:decimalPlaces=2"), QStringLiteral("bool:thousandsSep=true"),
         QStringLiteral("int:decimalPlaces=4")});
    QVERIFY(writer);
    QVERIFY(writer->waitForFinished(5000));
    QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer->exitCode(), 0);

    PreferencesStore::useFileForShared(file);
    QObject context;
    std::optional<Settings> read;
    PreferencesStore::obtainShared(&context,
                                   [&](PreferencesStore& store) { read = orvane::readSettings(store); });
    QTRY_VERIFY(read);
    QCOMPARE(*read, (Settings{.decimalPlaces = 4,
                              .thousandsSep = true,
                              .themeMode = orvane::ThemeSetting::light}));
}

void TestPreferencesStore::writeSurvivesSigkillOneSecondLater() {
    const QString file = path(QStringLiteral("settings.conf"));
    writeBytes(file, "[General]\nundoLimit=5\n");
    const auto writer =
        startWriter({file, QStringLiteral("stay"), QStringLiteral("int:undoLimit=20"),
                     QStringLiteral("bool:hapticEnabled=false")});
    QVERIFY(writer);
    QTest::qWait(1000);
    QCOMPARE(writer->state(), QProcess::Running);
    writer->kill(); // SIGKILL: no handler, no flush at exit
    QVERIFY(writer->waitForFinished(5000));
    QCOMPARE(writer->exitStatus(), QProcess::CrashExit);

    const auto store = PreferencesStore::openFile(file);
    QVERIFY(store);
    QCOMPARE(store->readInt(orvane::prefkeys::UndoLimit), 20);
    QCOMPARE(store->readBool(orvane::prefkeys::HapticEnabled), false);
}

void TestPreferencesStore::sharedStoreUsesPlatformLocation() {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    const auto writer = startWriter(
        {QStringLiteral("-"), QStringLiteral("quit"), QStringLiteral("str:themeMode=system")}, env);
    QVERIFY(writer);
    QVERIFY(writer->waitForFinished(5000));

#if defined(Q_OS_LINUX)
    const QString file = path(QStringLiteral("config/Orvane/Orvane.conf"));
    QVERIFY(fileHasLine(file, "themeMode=system"));
#endif
}

QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "test_preferences_store.moc"
