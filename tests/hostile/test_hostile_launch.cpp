// The real app started on settings files that are broken, huge, of the wrong types or not
// files at all: it must come up, stay up, end on SIGTERM and when its window is closed, and
// leave what it found exactly as it was.

#include "hostile_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>

using namespace orvane::test;

namespace {

constexpr uid_t NobodyId = 65534;
constexpr int StaysUpMs = 2000;
// Far above any real start or shutdown: only a hang goes past it. The sanitizer build runs
// several times slower, most of all while it parses an 8 MB file.
#if defined(__SANITIZE_ADDRESS__)
constexpr int HangMs = 20000;
#else
constexpr int HangMs = 5000;
#endif

// What a path is, without reading it: the kind of node, its mode, and where a link points.
QString nodeSummary(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        return QStringLiteral("missing");
    }
    const auto mode = QString::number(st.st_mode & 07777, 8);
    if (S_ISLNK(st.st_mode)) {
        const QString target = QFileInfo(path).symLinkTarget();
        return QStringLiteral("link to %1 (%2)").arg(target, nodeSummary(target));
    }
    if (S_ISDIR(st.st_mode)) {
        return QStringLiteral("folder %1").arg(mode);
    }
    if (S_ISFIFO(st.st_mode)) {
        return QStringLiteral("fifo %1").arg(mode);
    }
    if (S_ISCHR(st.st_mode)) {
        return QStringLiteral("char device %1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    }
    return QStringLiteral("file %1, %2 bytes").arg(mode).arg(st.st_size);
}

// The bytes of a regular file, read without blocking on anything else.
std::optional<QByteArray> regularBytes(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return fileBytes(path);
}

// State of the process's main thread from /proc: its run state and its CPU ticks so far.
struct ThreadSample {
    char state = '?';
    qint64 ticks = -1;
};

ThreadSample sampleMainThread(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray text = f.readAll();
    // The command name may hold spaces; the fields that follow start after its ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return {};
    }
    return {fields[0].at(0), fields[11].toLongLong() + fields[12].toLongLong()};
}

QString commandName(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().trimmed()) : QString();
}

// Milliseconds until the app's UI thread sleeps with its CPU time standing still for 150 ms
// (started, painted, waiting for input), or nothing if that does not happen within limitMs.
std::optional<qint64> msUntilIdle(QProcess& process, const QElapsedTimer& sinceStart,
                                  qint64 limitMs) {
    ThreadSample last;
    int stillSamples = 0;
    while (sinceStart.elapsed() < limitMs && process.state() == QProcess::Running) {
        const qint64 pid = process.processId();
        const ThreadSample now = sampleMainThread(pid);
        const bool isApp = commandName(pid) == u"orvane";
        if (isApp && now.state == 'S' && now.ticks == last.ticks) {
            if (++stillSamples == 3) {
                return sinceStart.elapsed();
            }
        } else {
            stillSamples = 0;
        }
        last = now;
        process.waitForFinished(50);
    }
    return std::nullopt;
}

bool sanitizerSpoke(const QByteArray& err) {
    return err.contains("Sanitizer") || err.contains("runtime error:");
}

} // namespace

// Owns a started process and ends it, if it still runs, when it goes out of scope.
struct KillOnExit {
    void operator()(QProcess* process) const {
        process->kill();
        process->waitForFinished();
        delete process;
    }
};
using RunningProcess = std::unique_ptr<QProcess, KillOnExit>;

class TestHostileLaunch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void startsStaysUpAndKeepsFile_data();
    void startsStaysUpAndKeepsFile();

private:
    // A fresh home for one start: HOME, the XDG folders and the app's settings file in it.
    struct Home {
        std::unique_ptr<QTemporaryDir> dir;
        QString config;
        QString appFolder;
        QString file;
        QString orgFile; // the organisation-wide file Qt also reads at start
        QProcessEnvironment env;
    };
    Home makeHome(bool forNobody) const;
    // Starts `program` in `home`, as nobody when asked.
    RunningProcess start(const QString& program, const QStringList& args, const Home& home,
                         bool asNobody) const;

    qint64 usualStartMs_ = 0;
    bool canRunAsNobody_ = false;
};

void TestHostileLaunch::initTestCase() {
    canRunAsNobody_ = ::geteuid() == 0 && !QStandardPaths::findExecutable("setpriv").isEmpty();

    // The usual start, on an empty store, to put the hostile ones beside.
    const Home home = makeHome(false);
    const auto app = start(QStringLiteral(ORVANE_BINARY), {}, home, false);
    QVERIFY(app);
    QElapsedTimer clock;
    clock.start();
    const auto idle = msUntilIdle(*app, clock, 4 * HangMs);
    QVERIFY2(idle, "the app did not settle on an empty store");
    usualStartMs_ = *idle;
    qInfo("usual start on an empty store: %lld ms", usualStartMs_);
}

TestHostileLaunch::Home TestHostileLaunch::makeHome(bool forNobody) const {
    Home home;
    home.dir = std::make_unique<QTemporaryDir>();
    const QDir root(home.dir->path());
    home.config = root.filePath(QStringLiteral("config"));
    home.appFolder = QDir(home.config).filePath(QStringLiteral("Orvane"));
    home.file = QDir(home.appFolder).filePath(QStringLiteral("Orvane.conf"));
    home.orgFile = QDir(home.config).filePath(QStringLiteral("Orvane.conf"));
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    for (const QString& sub : {home.appFolder, root.filePath(QStringLiteral("data")),
                               root.filePath(QStringLiteral("cache")), runtime}) {
        QDir().mkpath(sub);
    }
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (forNobody) {
        // The other user may pass through and keep its caches here, and nothing more.
        ::chmod(QFile::encodeName(home.dir->path()).constData(), 0755);
        for (const char* sub : {"data", "cache", "runtime"}) {
            const QByteArray path = QFile::encodeName(root.filePath(QLatin1StringView(sub)));
            ::chown(path.constData(), NobodyId, NobodyId);
        }
    }

    home.env = QProcessEnvironment::systemEnvironment();
    home.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    home.env.insert(QStringLiteral("HOME"), home.dir->path());
    home.env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.config);
    home.env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    home.env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    home.env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return home;
}

RunningProcess TestHostileLaunch::start(const QString& program, const QStringList& args,
                                        const Home& home, bool asNobody) const {
    RunningProcess process(new QProcess);
    process->setProcessEnvironment(home.env);
    if (asNobody) {
        process->start(QStringLiteral("setpriv"),
                       QStringList{QStringLiteral("--reuid=%1").arg(NobodyId),
                                   QStringLiteral("--regid=%1").arg(NobodyId),
                                   QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                   program} +
                           args);
    } else {
        process->start(program, args);
    }
    if (!process->waitForStarted(HangMs)) {
        return nullptr;
    }
    return process;
}

void TestHostileLaunch::startsStaysUpAndKeepsFile_data() {
    QTest::addColumn<QString>("kind");
    // Rows named like the kinds of hostile_files.h make their file from there.
    for (const char* kind : {"empty store",
                             "random bytes",
                             "random bytes without a line break",
                             "8 MB of random bytes",
                             "8 MB of settings lines",
                             "text everywhere",
                             "decimals everywhere",
                             "lists everywhere",
                             "empty values",
                             "variant blobs",
                             "byte arrays and other Qt forms",
                             "numbers out of range",
                             "1e30 places",
                             "20-digit numbers",
                             "int64 extremes",
                             "folder in place of the file",
                             "file without permissions",
                             "read-only config folder",
                             "symlink to a zero device",
                             "symlink to a FIFO",
                             "FIFO as the organisation-wide file",
                             "random bytes in the organisation-wide file"}) {
        QTest::newRow(kind) << QString::fromLatin1(kind);
    }
}

void TestHostileLaunch::startsStaysUpAndKeepsFile() {
    QFETCH(QString, kind);
    const bool needsOtherUser = ::geteuid() == 0 && (kind == u"file without permissions" ||
                                                     kind == u"read-only config folder");
    if (needsOtherUser && !canRunAsNobody_) {
        QSKIP("running as root without setpriv: permissions would not keep root out");
    }
    const bool asNobody = needsOtherUser;
    Home home = makeHome(asNobody);

    QString watched = home.file; // what must be left as it was
    if (const auto contents = hostileContents(kind)) {
        QVERIFY(writeFileBytes(home.file, *contents));
    } else if (kind == u"folder in place of the file") {
        QVERIFY(QDir().mkpath(home.file));
    } else if (kind == u"symlink to a zero device") {
        QString zero = zeroDeviceIn(home.dir->path());
        if (zero.isEmpty()) {
            zero = QStringLiteral("/dev/zero"); // nothing is written on this path in this test
        }
        QVERIFY(QFile::link(zero, home.file));
    } else if (kind == u"symlink to a FIFO") {
        const QString fifo = home.dir->filePath(QStringLiteral("settings-fifo"));
        QVERIFY(makeFifo(fifo));
        QVERIFY(QFile::link(fifo, home.file));
    } else if (kind == u"FIFO as the organisation-wide file") {
        QVERIFY(writeFileBytes(home.file, "[General]\nundoLimit=20\n"));
        QVERIFY(makeFifo(home.orgFile));
        watched = home.orgFile;
    } else if (kind == u"random bytes in the organisation-wide file") {
        QVERIFY(writeFileBytes(home.file, "[General]\nundoLimit=20\n"));
        QVERIFY(writeFileBytes(home.orgFile, randomBytes(4096, HostileSeed + 4)));
        watched = home.orgFile;
    } else {
        QFAIL("no file for this row");
    }
    if (kind == u"file without permissions") {
        QVERIFY(QFile::setPermissions(home.file, QFileDevice::Permissions()));
    }
    if (kind == u"read-only config folder") {
        QVERIFY(QFile::setPermissions(home.appFolder, QFile::ReadOwner | QFile::ExeOwner |
                                                          QFile::ReadGroup | QFile::ExeGroup |
                                                          QFile::ReadOther | QFile::ExeOther));
    }
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(home.appFolder,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(home.file, QFile::ReadOwner | QFile::WriteOwner);
    });
    const QString nodeBefore = nodeSummary(watched);
    const auto bytesBefore = regularBytes(watched);
    const QString appFileBefore = nodeSummary(home.file);

    {
        const auto app = start(QStringLiteral(ORVANE_BINARY), {}, home, asNobody);
        QVERIFY(app);
        QElapsedTimer clock;
        clock.start();

        const qint64 limit = std::max<qint64>(HangMs, 5 * usualStartMs_);
        const auto idle = msUntilIdle(*app, clock, limit);
        QVERIFY2(idle, qPrintable(QStringLiteral("not settled %1 ms after start (usual: %2 ms)")
                                      .arg(limit)
                                      .arg(usualStartMs_)));
        qInfo("settled after %lld ms (usual %lld ms)", *idle, usualStartMs_);

        if (clock.elapsed() < StaysUpMs) {
            app->waitForFinished(static_cast<int>(StaysUpMs - clock.elapsed()));
        }
        QCOMPARE(app->state(), QProcess::Running);

        app->terminate();
        QVERIFY2(app->waitForFinished(HangMs), "did not end on SIGTERM");
        const bool clean = app->exitStatus() == QProcess::NormalExit && app->exitCode() == 0;
        const bool bySigterm =
            app->exitStatus() == QProcess::CrashExit && app->exitCode() == SIGTERM;
        QVERIFY2(clean || bySigterm, qPrintable(QStringLiteral("ended with status %1, code %2")
                                                    .arg(int(app->exitStatus()))
                                                    .arg(app->exitCode())));
        const QByteArray err = app->readAllStandardError();
        QVERIFY2(!sanitizerSpoke(err), err.constData());
    }

    {
        // Closing the window must end the process: at quit the store waits for its writes.
        const auto app =
            start(QStringLiteral(ORVANE_CLOSE_AFTER), {QStringLiteral("300")}, home, asNobody);
        QVERIFY(app);
        // The quit waits for the load to end, and 8 MB take seconds to parse (over ten
        // under AddressSanitizer): a long wait there is not a hang.
        const bool ended = app->waitForFinished(kind.startsWith(u"8 MB") ? 12 * HangMs : HangMs);
        QVERIFY2(ended, "still running 5 s after its window was closed");
        if (ended) {
            QCOMPARE(app->exitStatus(), QProcess::NormalExit);
            QCOMPARE(app->exitCode(), 0);
            const QByteArray err = app->readAllStandardError();
            QVERIFY2(!sanitizerSpoke(err), err.constData());
        }
    }

    QCOMPARE(nodeSummary(watched), nodeBefore);
    QCOMPARE(nodeSummary(home.file), appFileBefore);
    if (bytesBefore) {
        QFile::setPermissions(home.file, QFile::ReadOwner | QFile::WriteOwner);
        const auto after = regularBytes(watched);
        QVERIFY(after);
        QVERIFY2(*after == *bytesBefore, "the settings file changed");
    }
}

QTEST_GUILESS_MAIN(TestHostileLaunch)
#include "test_hostile_launch.moc"
