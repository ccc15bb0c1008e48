/*
 * Exercises the settings store against real files: parsing of stored text, typed reads and writes,
 * the shared instance with its asynchronous load, and what happens to the file when a write is
 * blocked, cut short or raced by another process. Cases inside this process open a store with
 * openFile() or ask for the shared one through obtainShared(), then compare values or raw file
 * bytes. Cases that need a second process go through startWriter(), which runs the prefs_writer
 * program and speaks a line protocol with it: "written" after start, "flushed" after a flush
 * command. The shared store outlives a single case, so cleanup() points it at a fresh path after
 * each one. On Unix, WriteBlocker makes a folder unwritable for the writer for a while.
 */
#include "app/preferences_store.h"
#include "app/settings.h"
#include "app/shared_store.h"
#include "app/theme.h"
#include "app_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <limits>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

using orvane::AngleUnit;
using orvane::PreferencesStore;
using orvane::Settings;

// The data tables keep these optionals in QVariant columns, which needs the types known to Qt's
// meta-type system. The macro has to stand outside any namespace, hence its place above the
// unnamed one.
Q_DECLARE_METATYPE(std::optional<std::int64_t>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// A file that cannot be opened gives a marker text instead of an empty array, so a comparison with
// expected bytes fails visibly and the case is not mistaken for an empty file.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// QVERIFY and QCOMPARE return from the function they stand in, so this must be void, and a failure
// here is recorded in the running test without ending the caller. The old content is dropped, and
// the file is closed on return, so a store opened afterwards sees the whole text.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Whether the file on disk holds the line. A QSettings in this process would not do: Qt
// answers it from what the store's own settings object holds in memory.
bool fileHasLine(const QString& path, const QByteArray& line) {
    // Compares whole lines, so "undoLimit=20" is not found in a file that holds "undoLimit=200".
    // The group above the line is not looked at.
    return readBytes(path).split('\n').contains(line);
}

// Far above any real start or quit of the writer: only a hang goes past it.
constexpr int HangMs = 20000;

// Starts one more write in a writer that takes commands from its input, and waits until every
// write it was given is done.
bool writeAndFlush(QProcess& writer, const QByteArray& write) {
    // The flush command goes in the same batch, right behind the change, so its answer can only
    // come after the change was taken in. The answer says that the attempt is over, not that the
    // file holds the value: callers with a blocked folder get "flushed" too.
    writer.write(write + "\nflush\n");
    // One wake-up may bring only part of a line, so the wait goes on until a newline has arrived.
    // HangMs counts from the last data received, and a writer that has quit ends the wait with
    // false.
    while (!writer.canReadLine()) {
        if (!writer.waitForReadyRead(HangMs)) {
            return false;
        }
    }
    return writer.readLine().trimmed() == "flushed";
}

#ifdef Q_OS_UNIX
bool isFifo(const QString& path) {
    struct stat st {};
    // stat() looks at the file without opening it, which matters because opening a FIFO to read
    // can block. It also follows links, so a link to a FIFO counts as one.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Opening the FIFO for writing and closing it again ends the wait of anyone opening it to read.
void wakeFifoReaders(const QString& path) {
    // With O_NONBLOCK the open fails at once when nobody is reading, where a plain open for
    // writing would itself wait for a reader.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
    }
}
#endif

// Whether root's privileges make a folder or file permission meaningless here.
bool permissionsIgnored(const QString& dir) {
    // Call this after the folder was made read-only: it tries to create a file there, and success
    // means that the permission does not hold for this process. On success the probe file is
    // removed again, so the folder's listing stays as it was.
    QFile probe(QDir(dir).filePath(QStringLiteral("probe")));
    const bool created = probe.open(QIODevice::WriteOnly);
    probe.remove();
    return created;
}

#ifdef Q_OS_UNIX
// A folder whose files cannot be written for a while, and can be read all along: read-only to
// the writer, or on a small filesystem of its own that is full. As root a read-only folder is
// still writable, so there the writer runs as an unprivileged user.
class WriteBlocker {
public:
    // readOnlyFolder takes away the right to create files in the folder; fullFilesystem leaves the
    // rights alone and takes away the space, which stops root as well.
    enum class Kind { readOnlyFolder, fullFilesystem };

    // Only stores the arguments. The order of use is setUp(), then writing the settings file,
    // own(), block(), and starting the writer through launcher(). The file has to exist before
    // block(), since afterwards it may not be possible to create it.
    WriteBlocker(Kind kind, const QString& folder)
        : kind_(kind)
        , folder_(folder) {}
    // The destructor changes permissions and unmounts, so a copy going out of scope would lift the
    // block under the one still in use.
    WriteBlocker(const WriteBlocker&) = delete;
    WriteBlocker& operator=(const WriteBlocker&) = delete;

    ~WriteBlocker() {
        // Lifts a block that a failed check left in place, since a read-only folder would keep the
        // test's temporary folder from being removed.
        unblock();
        // unblock() opens the folder to other users; this narrows it to the owner again.
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#ifdef Q_OS_LINUX
        // A lazy unmount detaches the folder even while a process still has a file open on it. It
        // happens before the temporary folder is deleted, because the blocker is a local of the
        // test function and cleanup() runs after that.
        if (mounted_) {
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
        }
#endif
    }

    // Makes the folder; the reason it cannot be used on this machine with the writer program
    // `writer` otherwise.
    QString setUp(const QString& writer) {
        // An empty result means that the blocker can be used. The callers hand any other text to
        // QSKIP, so a machine without the means skips the case instead of failing it.
        if (!QDir().mkpath(folder_)) {
            return QStringLiteral("cannot make the folder");
        }
        // Other users pass through the test's own folder above it, for a writer run as one.
        const QString parent = QFileInfo(folder_).path();
        // A QTemporaryDir is open to its owner alone, 0700; adding read and search for others
        // makes it 0705, which is enough to reach the folder inside.
        QFile::setPermissions(parent,
                              QFile::permissions(parent) | QFile::ReadOther | QFile::ExeOther);
        // Returns before the look for setpriv: a lack of space holds for root too, so setpriv_
        // stays empty and the writer is started directly.
        if (kind_ == Kind::fullFilesystem) {
#ifdef Q_OS_LINUX
            // 64 KiB is room for at most sixteen of the 4096-byte chunks that block() writes, so
            // filling it takes no time, yet the small settings file fits.
            mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0,
                               "size=64k,mode=0755") == 0;
#endif
            return mounted_ ? QString()
                            : QStringLiteral("cannot mount a small tmpfs here (needs root with "
                                             "CAP_SYS_ADMIN)");
        }
        // An ordinary user is already stopped by a read-only folder and needs no launcher.
        if (::geteuid() == 0) {
            setpriv_ = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv_.isEmpty()) {
                return QStringLiteral("running as root without setpriv: a read-only folder can "
                                      "still be written");
            }
            // Without arguments the writer only prints its usage and exits with 2.
            QProcess probe;
            // launcher() names setpriv itself first, which start() takes as the program, so mid(1)
            // leaves just its options; the writer's path follows as the command to run.
            probe.start(setpriv_, launcher().mid(1) + QStringList{writer});
            // A setpriv that cannot be started, a hang or any other exit code counts as "cannot
            // run here" and leads to a skip.
            if (!probe.waitForFinished(HangMs) || probe.exitStatus() != QProcess::NormalExit ||
                probe.exitCode() != 2) {
                return QStringLiteral("an unprivileged user cannot run the writer from this "
                                      "build folder");
            }
        }
        return {};
    }

    // What the writer is started through so that the block holds for it (nothing, or setpriv
    // with its options).
    QStringList launcher() const {
        // setpriv_ is filled by setUp(), so a call before that gives an empty list even as root.
        if (setpriv_.isEmpty()) {
            return {};
        }
        // For example setpriv --reuid=65534 --regid=65534 --clear-groups. The last option drops
        // the supplementary groups, through which the process could otherwise keep root's group
        // rights.
        return {setpriv_, QStringLiteral("--reuid=%1").arg(WriterUid),
                QStringLiteral("--regid=%1").arg(WriterUid), QStringLiteral("--clear-groups")};
    }

    // Makes the file the writer's own, as the settings file is the user's.
    bool own(const QString& file) const {
        // Without setpriv the writer runs as the same user as the test, which already owns the
        // file. With it, the file was created by root and has to be handed over.
        return setpriv_.isEmpty() ||
               ::chown(QFile::encodeName(file).constData(), WriterUid, WriterUid) == 0;
    }

    // Returns whether the block is really in place, so a test does not go on with a folder that
    // can still be written.
    bool block() {
        if (kind_ == Kind::readOnlyFolder) {
            // The mode becomes 0505: the owner, or the unprivileged writer as "other", can still
            // enter the folder and read the file, but cannot create, rename or delete anything in
            // it.
            return QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther);
        }
        // Fills every block that is left; the settings file keeps the ones it has.
        const int fd = ::open(QFile::encodeName(fillerPath()).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Without the filler file there is no block, so the caller's QVERIFY stops the test here.
        if (fd < 0) {
            return false;
        }
        // The bytes have no meaning; they only have to take up space.
        const QByteArray chunk(4096, 'f');
        // Near the end a write may store just a part of the chunk and return a smaller positive
        // count, so the loop goes on until a call stores nothing.
        while (::write(fd, chunk.constData(), chunk.size()) > 0) {
        }
        // Read before close(), which could change errno. ENOSPC tells a filesystem that is full
        // from a write that stopped for another reason.
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

    // May be called more than once: the tests call it themselves and the destructor calls it
    // again. Removing a filler that is already gone, or was never made, merely fails without
    // effect.
    void unblock() {
        if (kind_ == Kind::readOnlyFolder) {
            // Others get write permission too, because a writer started through setpriv does not
            // own the folder and still has to create files in it.
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::WriteOther |
                                               QFile::ExeOther);
        } else {
            QFile::remove(fillerPath());
        }
    }

private:
    // "nobody" on most systems; any unprivileged id will do.
    static constexpr uid_t WriterUid = 65534;

    // Lies inside the blocked folder, so that on the small filesystem it uses up the same space
    // the settings file would need.
    QString fillerPath() const {
        return QDir(folder_).filePath(QStringLiteral("filler"));
    }

    Kind kind_;
    QString folder_;
    // Path of setpriv, set only when the test runs as root with a read-only folder. Empty means
    // that the writer is started directly and that own() has nothing to do.
    QString setpriv_;
    // True only after a successful mount, so the destructor does not try to unmount a plain
    // folder.
    bool mounted_ = false;
};
#endif
} // namespace

// Qt Test runs the private slots in the order they are declared here, and a slot ending in _data
// supplies the rows of the one it is named after. A new case needs its declaration among the
// slots, otherwise it is not run.
class TestPreferencesStore : public QObject {
    Q_OBJECT

private slots:
    // init() and cleanup() surround each row of a data-driven case, not just each case, so rows
    // cannot see one another's files.
    void init();
    void cleanup();

    void emptyStoreReadsAbsentAndGivesDefaults();
    void screenSettingsFromStoredText_data();
    void screenSettingsFromStoredText();
    void typedValuesOfNativeStores_data();
    void typedValuesOfNativeStores();

    void writeIsSeenAtOnceAndReachesFileInOrder();
    void writeThroughLinkChangesItsTarget_data();
    void writeThroughLinkChangesItsTarget();
    void flushGivesUpAfterItsLimit();
    void writtenTypesReadBackAfterReload();
    void angleUnitReadsBackAsWritten();

    void requestsBeforeLoadShareItAndAreAnsweredLater();
    void requestAfterLoadIsAnsweredLater();
    void requestWithDeletedContextGetsNothing();
    void loadWaitsUntilTheLastHoldGoes();
    void failedLoadDeliversNothingAndKeepsFile_data();
    void failedLoadDeliversNothingAndKeepsFile();

    void failedWriteKeepsOldFile();
    void readOnlyFolderKeepsOldFile();
    void writeCutShortKeepsOldFile_data();
    void writeCutShortKeepsOldFile();

    void valueWrittenByOneProcessIsReadByTheNext();
    void writeSurvivesSigkillOneSecondLater();
    void sharedStoreUsesPlatformLocation();
    void configFolderNotInUtf8IsUsedByItsBytes();

    void twoProcessesWritingInTurnKeepEachOthersChanges();
    void fileReplacedByFifoWhileRunningIsLeftAlone_data();
    void fileReplacedByFifoWhileRunningIsLeftAlone();
    void quitEndsWhileAnotherWriterHoldsTheLock();

    void changeNotWrittenIsWrittenAtNextChance_data();
    void changeNotWrittenIsWrittenAtNextChance();
    void changeNotWrittenKeepsNewerValuesOfOtherWindows_data();
    void changeNotWrittenKeepsNewerValuesOfOtherWindows();

private:
    // Joins the name to the current temporary folder without creating anything; valid only between
    // init() and cleanup().
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Starts prefs_writer and waits until it has started its writes.
    std::unique_ptr<QProcess> startWriter(const QStringList& args,
                                          const QProcessEnvironment& env = {},
                                          const QStringList& launcher = {});

    // Held by pointer so that init() can replace it and cleanup() can delete the folder at a
    // chosen moment.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestPreferencesStore::init() {
    // Assigned fresh for every run of a case, which gives an empty folder under a new name.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestPreferencesStore::cleanup() {
    // Back to a fresh shared store for the next case; permissions back so the folder can go.
    PreferencesStore::useFileForShared(path(QStringLiteral("unused.conf")));
    QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Goes last: both path() and the permission change above still need the folder object.
    dir_.reset();
}

// A file that does not exist is a valid, empty store, not a failed load. Reads report absence as
// nullopt, and the defaults come from the functions that interpret the values.
void TestPreferencesStore::emptyStoreReadsAbsentAndGivesDefaults() {
    const auto store = PreferencesStore::openFile(path(QStringLiteral("missing.conf")));
    QVERIFY(store);
    QCOMPARE(store->readString(orvane::prefkeys::ThemeMode), std::nullopt);
    QCOMPARE(store->readInt(orvane::prefkeys::DecimalPlaces), std::nullopt);
    QCOMPARE(store->readBool(orvane::prefkeys::ThousandsSep), std::nullopt);

    // An absent theme is passed on as empty text, which has to come out as dark.
    QCOMPARE(orvane::tmFromString(store->readString(orvane::prefkeys::ThemeMode).value_or("")),
             orvane::ThemeSetting::dark);
    QCOMPARE(orvane::readSettings(*store), Settings{});
    // Opening and reading alone must not create the file.
    QVERIFY(!QFile::exists(path(QStringLiteral("missing.conf"))));
}

// Each row pairs the text of a settings file with the Settings it must give. Fields that
// "expected" does not name keep their defaults, so a row also checks that nothing else changed.
void TestPreferencesStore::screenSettingsFromStoredText_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<Settings>("expected");

    QTest::newRow("values the app writes")
        << QByteArray("decimalPlaces=4\nthousandsSep=true\n"
                      "hapticEnabled=false\nundoLimit=20\n")
        << Settings{
               .decimalPlaces = 4, .thousandsSep = true, .hapticEnabled = false, .undoLimit = 20};
    QTest::newRow("zero places and zero undo") << QByteArray("decimalPlaces=0\nundoLimit=0\n")
                                               << Settings{.decimalPlaces = 0, .undoLimit = 0};
    // Automatic is the default too, so the stored form -1 and a missing key give equal Settings.
    QTest::newRow("automatic as written") << QByteArray("decimalPlaces=-1\n") << Settings{};
    QTest::newRow("any negative places is automatic")
        << QByteArray("decimalPlaces=-3\n") << Settings{};
    // The smallest int64 is still a number and must count as negative. Cut down to 32 bits before
    // the range check it would turn into 0, which means zero places.
    QTest::newRow("int64 minimum places is automatic")
        << QByteArray("decimalPlaces=-9223372036854775808\n") << Settings{};
    // Places are limited to 20 rather than dropped: 21 gives 20, while the next row shows that 20
    // itself passes unchanged.
    QTest::newRow("places above 20 are 20")
        << QByteArray("decimalPlaces=21\n") << Settings{.decimalPlaces = 20};
    QTest::newRow("places of 20 stay")
        << QByteArray("decimalPlaces=20\n") << Settings{.decimalPlaces = 20};
    // The counterpart at the upper end: cut down to 32 bits this value would be -1 and read as
    // automatic instead of 20.
    QTest::newRow("int64 maximum places is 20")
        << QByteArray("decimalPlaces=9223372036854775807\n") << Settings{.decimalPlaces = 20};
    // Twenty nines are above 9223372036854775807, so the text is no int64 at all. It is treated as
    // absent, not limited to 20 as a large number in range would be.
    QTest::newRow("beyond int64 is absent")
        << QByteArray("decimalPlaces=99999999999999999999\nundoLimit=99999999999999999999\n")
        << Settings{};
    QTest::newRow("letters are absent")
        << QByteArray("decimalPlaces=abc\nundoLimit=abc\n") << Settings{};
    // Even 2.0, a whole number by value, is refused: an integer is accepted only as an optional
    // minus and digits.
    QTest::newRow("fraction is absent")
        << QByteArray("decimalPlaces=1.5\nundoLimit=2.0\n") << Settings{};
    QTest::newRow("empty text is absent")
        << QByteArray("decimalPlaces=\nundoLimit=\n") << Settings{};
    QTest::newRow("plus sign and lone minus are absent")
        << QByteArray("decimalPlaces=+2\nundoLimit=-\n") << Settings{};
    QTest::newRow("digits with trailing text are absent")
        << QByteArray("decimalPlaces=2x\nundoLimit=5 5\n") << Settings{};
    QTest::newRow("bool text under an int key is absent")
        << QByteArray("decimalPlaces=true\nundoLimit=false\n") << Settings{};
    // Unlike the places, where a negative number has a meaning, a negative undo limit falls back
    // to the default.
    QTest::newRow("negative undo limit is absent") << QByteArray("undoLimit=-5\n") << Settings{};
    // The undo limit has no upper bound at this size, in contrast to the 20 of the decimal places.
    QTest::newRow("large undo limit is kept")
        << QByteArray("undoLimit=1000\n") << Settings{.undoLimit = 1000};
    // Bools are stored as the words true and false; 1 and 0 are not taken for them.
    QTest::newRow("digit under a bool key is absent")
        << QByteArray("thousandsSep=1\nhapticEnabled=0\n") << Settings{};
    QTest::newRow("bool text is case sensitive")
        << QByteArray("thousandsSep=True\nhapticEnabled=FALSE\n") << Settings{};
    // QSettings splits an unquoted value at its commas, so "2, 4" arrives as a list of two texts
    // and not as one text. Taking the first element would wrongly give 2.
    QTest::newRow("list under a key is absent")
        << QByteArray("decimalPlaces=2, 4\nthousandsSep=true, false\n") << Settings{};
    // A key below another header is stored as other/decimalPlaces, so a lookup of the plain name
    // must miss it.
    QTest::newRow("keys in another group are not ours")
        << QByteArray("[other]\ndecimalPlaces=4\nhapticEnabled=false\n") << Settings{};
    QTest::newRow("angle unit radians")
        << QByteArray("angleUnit=radians\n") << Settings{.angleUnit = AngleUnit::radians};
    QTest::newRow("angle unit gradians")
        << QByteArray("angleUnit=gradians\n") << Settings{.angleUnit = AngleUnit::gradians};
    QTest::newRow("angle unit degrees as written")
        << QByteArray("angleUnit=degrees\n") << Settings{};
    QTest::newRow("angle unit text is case sensitive")
        << QByteArray("angleUnit=Radians\n") << Settings{};
    // For the named choices an unknown text is no error: it gives the default, here degrees, as
    // does a missing key.
    QTest::newRow("unknown angle unit is degrees") << QByteArray("angleUnit=turns\n") << Settings{};
    QTest::newRow("empty angle unit is degrees") << QByteArray("angleUnit=\n") << Settings{};
    QTest::newRow("scientific notation") << QByteArray("notation=scientific\n")
                                         << Settings{.notation = orvane::Notation::scientific};
    QTest::newRow("engineering notation") << QByteArray("notation=engineering\n")
                                          << Settings{.notation = orvane::Notation::engineering};
    QTest::newRow("notation text is case sensitive")
        << QByteArray("notation=Scientific\n") << Settings{};
    QTest::newRow("unknown notation is standard") << QByteArray("notation=sci\n") << Settings{};
    QTest::newRow("decimal numbers") << QByteArray("numberModel=decimal\n")
                                     << Settings{.numberModel = orvane::NumberModel::decimal};
    QTest::newRow("binary numbers as written") << QByteArray("numberModel=binary\n") << Settings{};
    QTest::newRow("number model text is case sensitive")
        << QByteArray("numberModel=Decimal\n") << Settings{};
    QTest::newRow("unknown number model is binary")
        << QByteArray("numberModel=decimal128\n") << Settings{};
    // The enum is stored by name, so a number does not select a unit by its position.
    QTest::newRow("number under the angle key is degrees")
        << QByteArray("angleUnit=1\n") << Settings{};
}

void TestPreferencesStore::screenSettingsFromStoredText() {
    QFETCH(QByteArray, ini);
    const QString file = path(QStringLiteral("settings.conf"));
    // The rows give bare keys, which get the [General] header that QSettings uses for keys without
    // a group. A row that starts with its own header is written as it is.
    writeBytes(file, ini.startsWith('[') ? ini : "[General]\n" + ini);

    const auto store = PreferencesStore::openFile(file);
    QVERIFY(store);
    // QTEST compares with the column named in its second argument, so "expected" needs no QFETCH.
    QTEST(orvane::readSettings(*store), "expected");
}

// An INI file gives back text, but the native backends of QSettings, such as property lists or the
// Windows registry, can give back typed values. These rows feed such values straight to the
// conversion functions.
void TestPreferencesStore::typedValuesOfNativeStores_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<std::optional<std::int64_t>>("asInt");
    QTest::addColumn<std::optional<bool>>("asBool");
    QTest::addColumn<bool>("isString");

    using I = std::optional<std::int64_t>;
    using B = std::optional<bool>;
    // Each row lists the stored value, then what it must give as an integer, as a bool, and
    // whether it counts as text. An empty I() or B() means absent.
    QTest::newRow("int") << QVariant(5) << I(5) << B() << false;
    QTest::newRow("long long") << QVariant(qlonglong(-7)) << I(-7) << B() << false;
    // The largest int64 plus one, 9223372036854775808: it fits the unsigned type but must not wrap
    // round to a negative number.
    QTest::newRow("unsigned beyond int64")
        << QVariant(qulonglong(std::numeric_limits<std::int64_t>::max()) + 1) << I() << B()
        << false;
    // QVariant would convert true to 1 on request; a stored bool must still not pass for an
    // integer.
    QTest::newRow("real bool") << QVariant(true) << I() << B(true) << false;
    QTest::newRow("double") << QVariant(2.0) << I() << B() << false;
    // Digits held as text count both as an integer and as a string, since text is the form an INI
    // file delivers.
    QTest::newRow("text digits") << QVariant(QStringLiteral("12")) << I(12) << B() << true;
    QTest::newRow("text false") << QVariant(QStringLiteral("false")) << I() << B(false) << true;
    // QVariant can turn a list with a single text into that text, so a list of one element is the
    // case where only the type itself shows the difference.
    QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("1")}) << I() << B()
                                 << false;
    QTest::newRow("nothing") << QVariant() << I() << B() << false;
}

// Needs no file or store: the three conversions get the same value one after the other.
void TestPreferencesStore::typedValuesOfNativeStores() {
    QFETCH(QVariant, stored);
    QTEST(orvane::detail::intFromStored(stored), "asInt");
    QTEST(orvane::detail::boolFromStored(stored), "asBool");
    QTEST(orvane::detail::stringFromStored(stored).has_value(), "isString");
}

// Covers two promises at once: a read right after a write gives the new value without a flush, and
// several writes to one key leave the last of them in the file.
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

    // The result is not looked at here, because the lines read from the file below prove the same
    // thing.
    store->flush();
    // 5 was written before 20; finding 5 here would mean that the order of the writes was lost.
    QVERIFY(fileHasLine(file, "undoLimit=20"));
    QVERIFY(fileHasLine(file, "themeMode=light"));
    // Nothing else is left beside it.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("settings.conf")});
}

// In the first two rows settings.conf points straight to dotfiles/orvane.conf. In the last it
// points to middle.conf, which in turn points to that file.
void TestPreferencesStore::writeThroughLinkChangesItsTarget_data() {
    QTest::addColumn<QString>("linkText"); // what the link holds, relative to its folder
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<bool>("viaSecondLink");
    QTest::newRow("absolute link") << QStringLiteral("dotfiles/orvane.conf") << true << false;
    QTest::newRow("relative link") << QStringLiteral("dotfiles/orvane.conf") << false << false;
    QTest::newRow("link to a link") << QStringLiteral("middle.conf") << false << true;
}

void TestPreferencesStore::writeThroughLinkChangesItsTarget() {
    QFETCH(QString, linkText);
    QFETCH(bool, absolute);
    QFETCH(bool, viaSecondLink);
    const QString target = path(QStringLiteral("dotfiles/orvane.conf"));
    // The link's target lies in a subfolder, which has to exist before the file can be written
    // there.
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    writeBytes(target, "[General]\nthemeMode=light\n");
    if (viaSecondLink) {
        QVERIFY(QFile::link(target, path(QStringLiteral("middle.conf"))));
    }
    const QString file = path(QStringLiteral("settings.conf"));
    // A relative link is resolved from the folder the link lies in. That is the test folder
    // itself, so both forms of the text lead to the same file.
    QVERIFY(QFile::link(absolute ? path(linkText) : linkText, file));

    const auto store = PreferencesStore::openFile(file);
    QVERIFY(store);
    QCOMPARE(store->readString(orvane::prefkeys::ThemeMode), QStringLiteral("light"));
    store->writeInt(orvane::prefkeys::UndoLimit, 20);
    QVERIFY(store->flush());

    QVERIFY(fileHasLine(target, "themeMode=light"));
    QVERIFY(fileHasLine(target, "undoLimit=20"));
    // Saving by renaming a new file onto settings.conf would replace the link with a regular file
    // and leave the target with its old text; the lines above and below rule out both halves of
    // that.
    QVERIFY(QFileInfo(file).isSymLink());
    QCOMPARE(QFileInfo(file).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    // The lock is gone again, and nothing was left beside the file or its target.
    QStringList expected{QStringLiteral("settings.conf")};
    // entryList() sorts by name, so middle.conf has to stand before settings.conf in the expected
    // list.
    if (viaSecondLink) {
        expected.prepend(QStringLiteral("middle.conf"));
    }
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::System | QDir::Hidden), expected);
    QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("orvane.conf")});
}

void TestPreferencesStore::flushGivesUpAfterItsLimit() {
    const QString file = path(QStringLiteral("settings.conf"));
    writeBytes(file, "[General]\nundoLimit=5\n");
    const auto store = PreferencesStore::openFile(file);
    QVERIFY(store);

    // Another window is in the middle of a write: this one waits for its lock.
    QLockFile other(file + QStringLiteral(".lock"));
    // The store uses the settings file's path with ".lock" added. Another QLockFile object on that
    // path shuts it out, even within one process.
    QVERIFY(other.tryLock());
    store->writeInt(orvane::prefkeys::UndoLimit, 20);
    // The time limit bounds the wait for the lock. Running out of it returns false but keeps the
    // change pending, which the second flush depends on.
    QVERIFY(!store->flush(std::chrono::milliseconds(50)));
    QVERIFY(fileHasLine(file, "undoLimit=5"));

    // Once that window is done, the write goes ahead on the file as that window left it.
    writeBytes(file, "[General]\nundoLimit=5\nthemeMode=system\n");
    // Released only after the file was changed, so the store cannot slip its write in before the
    // other window's text is there.
    other.unlock();
    QVERIFY(store->flush());
    QVERIFY(fileHasLine(file, "undoLimit=20"));
    // This line was not in the file when the store opened it. It survives only if the write starts
    // from the file's current content rather than from what was loaded at the start.
    QVERIFY(fileHasLine(file, "themeMode=system"));
}

void TestPreferencesStore::writtenTypesReadBackAfterReload() {
    const QString file = path(QStringLiteral("settings.conf"));
    {
        // There is no flush in this block: the store going out of scope has to be enough to bring
        // the pending writes into the file, which is copied right afterwards.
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
    // The comma makes this a critical text: written without quotes or escapes it would come back
    // as a list, which readString() does not accept.
    QCOMPARE(store->readString(QStringLiteral("note")), QStringLiteral("true, 12"));
    // "system" is present but is no integer, so the typed read reports it as absent.
    QCOMPARE(store->readInt(orvane::prefkeys::ThemeMode), std::nullopt);
}

void TestPreferencesStore::angleUnitReadsBackAsWritten() {
    // Degrees come last although they are the default. The file then still holds gradians from the
    // round before, so leaving out the write of a default value would be noticed.
    for (const AngleUnit unit : {AngleUnit::radians, AngleUnit::gradians, AngleUnit::degrees}) {
        const QString file = path(QStringLiteral("angle.conf"));
        {
            const auto store = PreferencesStore::openFile(file);
            QVERIFY(store);
            orvane::writeSetting(*store, Settings{.angleUnit = unit}, orvane::Setting::angleUnit);
        }
        const QString copy = path(QStringLiteral("angle-copy.conf"));
        // QFile::copy() refuses to overwrite, so the copy from the previous round has to go first.
        // In the first round there is nothing to remove.
        QFile::remove(copy);
        QVERIFY(QFile::copy(file, copy));
        const auto store = PreferencesStore::openFile(copy);
        QVERIFY(store);
        // Checks the stored text as well as the value read from it, since an unknown text would
        // also be read as degrees.
        QCOMPARE(store->readString(orvane::prefkeys::AngleUnit), orvane::toStoredString(unit));
        QCOMPARE(orvane::readSettings(*store).angleUnit, unit);
    }
}

void TestPreferencesStore::requestsBeforeLoadShareItAndAreAnsweredLater() {
    const QString file = path(QStringLiteral("settings.conf"));
    writeBytes(file, "[General]\nthemeMode=light\nundoLimit=5\n");
    // Must come before the first request, so that the shared store loads this file and starts
    // without anything from earlier cases.
    PreferencesStore::useFileForShared(file);
    // The counter runs on through the whole process, so the test compares differences and not
    // absolute values.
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
    // The callback must not run inside obtainShared(), so a caller can finish its own setup first.
    QVERIFY(order.empty());
    PreferencesStore::obtainShared(&screen, [&](PreferencesStore& store) {
        order.push_back(QStringLiteral("screen"));
        second = &store;
        QCOMPARE(orvane::readSettings(store).undoLimit, 5);
    });
    QVERIFY(order.empty());

    // The answers come through the event loop, which QTRY_COMPARE keeps running until both are in
    // or its time is up.
    QTRY_COMPARE(order.size(), std::size_t(2));
    // Requests are answered in the order they were made.
    QCOMPARE(order, (std::vector<QString>{QStringLiteral("root"), QStringLiteral("screen")}));
    QVERIFY(first);
    QCOMPARE(first, second);
    // Two requests, one load, and above one and the same instance for both.
    QCOMPARE(PreferencesStore::sharedLoadsStarted(), loadsBefore + 1);
}

void TestPreferencesStore::requestAfterLoadIsAnsweredLater() {
    // The file does not exist, and the load still succeeds with an empty store.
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
    // Even with the store already loaded the answer is not given inside the call, so callers see
    // the same order of events in both situations.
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
    // Deleted while its request is still waiting for the load. The callback captures locals of its
    // owner, so in real use calling it now would touch objects that are gone.
    gone.reset();
    QTRY_VERIFY(keptCalled);
    // The request of "gone" was made first and answers come in order, so once "kept" has its
    // answer the other one's turn has passed.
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

// A SharedLoadHold postpones the start of the shared load for as long as it exists. Requests made
// meanwhile are collected and answered after the last hold is gone.
void TestPreferencesStore::loadWaitsUntilTheLastHoldGoes() {
    const QString file = path(QStringLiteral("settings.conf"));
    writeBytes(file, "[General]\nthemeMode=light\n");
    PreferencesStore::useFileForShared(file);
    const int loadsBefore = PreferencesStore::sharedLoadsStarted();

    QObject context;
    std::vector<QString> answered;
    auto first = std::make_unique<orvane::SharedLoadHold>();
    auto second = std::make_unique<orvane::SharedLoadHold>();
    PreferencesStore::obtainShared(&context, [&](PreferencesStore& store) {
        answered.push_back(store.readString(orvane::prefkeys::ThemeMode).value_or(QString()));
    });
    // Gives a load that ignored the holds the chance to start, so the unchanged counter below
    // means something.
    QVERIFY(orvane::test::eventLoopTurn());
    QCOMPARE(PreferencesStore::sharedLoadsStarted(), loadsBefore);

    // One of two holds gone is not enough: the holds are counted, not switched on and off.
    first.reset();
    QVERIFY(orvane::test::eventLoopTurn());
    QCOMPARE(PreferencesStore::sharedLoadsStarted(), loadsBefore);
    QVERIFY(answered.empty());

    // The last hold going starts the one load, for every request taken meanwhile.
    second.reset();
    // No event loop turn lies between the release and this check, so the load is started directly
    // by the release of the last hold.
    QCOMPARE(PreferencesStore::sharedLoadsStarted(), loadsBefore + 1);
    QTRY_COMPARE(answered, std::vector<QString>{QStringLiteral("light")});

    // Once loaded, a hold changes nothing.
    const orvane::SharedLoadHold late;
    // The hold declared above lives until the end of the function, so this answer arrives while it
    // is still in force.
    PreferencesStore::obtainShared(
        &context, [&](PreferencesStore&) { answered.push_back(QStringLiteral("after")); });
    QTRY_COMPARE(answered.size(), std::size_t(2));
    QCOMPARE(PreferencesStore::sharedLoadsStarted(), loadsBefore + 1);
}

// The text in each row selects a branch in the test; "unreadable" is the one handled by its final
// else.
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
    // Stays empty for the folder kind, which has no bytes to compare and is checked by its type at
    // the end.
    QByteArray before;
    for (const QString& file : {sharedFile, openedFile}) {
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(file));
        } else if (kind == u"invalid") {
            // The header "[broken" has no closing bracket, which makes QSettings report a format
            // error. There are good lines before and after it, yet none of them may be delivered.
            before = "[General]\nthemeMode=light\n[broken\nundoLimit=5\n";
            writeBytes(file, before);
        } else {
            before = "[General]\nthemeMode=light\n";
            writeBytes(file, before);
            // An empty set of permissions is mode 0, so not even the owner can open the file.
            QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
            QFile probe(file);
            if (probe.open(QIODevice::ReadOnly)) {
                QSKIP("running as root: a file without permissions can still be read");
            }
        }
    }

    // A failed load shows as a null store here, whereas the shared store reports it by staying
    // silent.
    QVERIFY(!PreferencesStore::openFile(openedFile));

    PreferencesStore::useFileForShared(sharedFile);
    const int started = PreferencesStore::sharedLoadsStarted();
    const int finished = PreferencesStore::sharedLoadsFinished();
    QObject context;
    bool called = false;
    PreferencesStore::obtainShared(&context, [&](PreferencesStore&) { called = true; });
    // A failed load counts as finished too. As no callback will come, this counter is the only
    // sign to wait for.
    QTRY_COMPARE(PreferencesStore::sharedLoadsFinished(), finished + 1);
    // One more turn lets an answer that was queued at the end of the load arrive, so that its
    // absence is a real result.
    QVERIFY(orvane::test::eventLoopTurn());
    QVERIFY(!called);
    // A later request gets nothing either, and tries no second load.
    PreferencesStore::obtainShared(&context, [&](PreferencesStore&) { called = true; });
    QVERIFY(orvane::test::eventLoopTurn());
    QVERIFY(!called);
    QCOMPARE(PreferencesStore::sharedLoadsStarted(), started + 1);

    if (kind == u"folder") {
        QVERIFY(QFileInfo(sharedFile).isDir());
    } else {
        // The unreadable kind needs its read permission back, otherwise readBytes() would return
        // its marker text.
        QFile::setPermissions(sharedFile, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(readBytes(sharedFile), before);
    }
}

// 250 letters and the five characters of ".conf" make 255, the longest file name common
// filesystems allow. Seven more would make 262, so no file of that name can be made.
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

    // Compares the whole content, so a file that was emptied, shortened or partly changed would be
    // noticed as well.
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
    // Read and search permission stay, because the store must still be able to find and read the
    // file; only creating and renaming files in the folder is stopped.
    QVERIFY(QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner));
    // Set up right after the permission change, so the folder becomes writable again on every way
    // out, including the skip and a failed check.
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
    // The file has 5 and the running store 20: a write that failed does not take the new value
    // back from the user.
    QCOMPARE(store->readInt(orvane::prefkeys::UndoLimit), 20);
}

void TestPreferencesStore::writeCutShortKeepsOldFile_data() {
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("settings file") << false;
    // As in dotfile setups: the file in its place is a link to one kept elsewhere.
    QTest::newRow("link to the settings file") << true;
}

void TestPreferencesStore::writeCutShortKeepsOldFile() {
#ifdef Q_OS_UNIX
    QFETCH(bool, throughLink);
    // As on a full disk: the new text cannot be written whole. Written in place, the file would
    // be cut off; written beside it and then renamed, the old file stays. Over 4 KiB, so that
    // a first block of it could be written.
    const QString file = path(QStringLiteral("settings.conf"));
    const QString target = throughLink ? path(QStringLiteral("kept/settings.conf")) : file;
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    const QByteArray before = "[General]\nthemeMode=light\nnote=" + QByteArray(5000, 'n') + '\n';
    writeBytes(target, before);
    if (throughLink) {
        QVERIFY(QFile::link(target, file));
    }
    // The old text has 10 + 16 + 5 + 5000 + 1 = 5032 bytes, so the limit is 5036. The added line
    // "undoLimit=20" with its newline needs 13 more, 5045 in all: the old content would fit, the
    // new one does not.
    const auto writer =
        startWriter({QStringLiteral("--file-size-limit=%1").arg(before.size() + 4), file,
                     QStringLiteral("quit"), QStringLiteral("int:undoLimit=20")});
    QVERIFY(writer);
    QVERIFY(writer->waitForFinished(HangMs));
    // Going over the file size limit raises a signal that ends a process by default, so a normal
    // exit is a result of its own here.
    QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
    QCOMPARE(readBytes(target), before);
    // A link must still be a link, and a plain file must not have become one.
    QCOMPARE(QFileInfo(file).isSymLink(), throughLink);
#else
    QSKIP("needs a POSIX file size limit");
#endif
}

// Returns null when the process does not start, sends no line in time, or sends a first line other
// than "written"; callers have to check the pointer. The arguments are the file, a mode ("quit",
// "stay" or "input") and then any writes in the form type:key=value.
std::unique_ptr<QProcess> TestPreferencesStore::startWriter(const QStringList& args,
                                                            const QProcessEnvironment& env,
                                                            const QStringList& launcher) {
    auto process = std::make_unique<QProcess>();
    // An empty environment means that the writer inherits the one of the test process.
    if (!env.isEmpty()) {
        process->setProcessEnvironment(env);
    }
    // Error output goes straight to the test's own, which keeps standard output free for the
    // protocol lines that are read below.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString writer = QStringLiteral(ORVANE_PREFS_WRITER);
    if (launcher.isEmpty()) {
        process->start(writer, args);
    } else {
        // The launcher's first entry becomes the program, and its options are followed by the
        // writer and the writer's arguments, so the launcher must be one that runs the command
        // given at its end.
        process->start(launcher.front(), launcher.mid(1) + QStringList{writer} + args);
    }
    if (!process->waitForStarted(5000)) {
        return nullptr;
    }
    while (!process->canReadLine()) {
        if (!process->waitForReadyRead(5000)) {
            // Ended and waited for here, so that the QProcess object is not destroyed with its
            // process still running.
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

// Goes the full way between two processes: the writer gets its changes on the command line and
// quits, then the shared store of this process loads the file. The places are written as 2 and
// then as 4, and the later value has to win.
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
    // An optional, so that "no answer yet" can be told from any Settings, including one that is
    // all defaults.
    std::optional<Settings> read;
    PreferencesStore::obtainShared(
        &context, [&](PreferencesStore& store) { read = orvane::readSettings(store); });
    QTRY_VERIFY(read);
    QCOMPARE(*read, (Settings{.decimalPlaces = 4,
                              .thousandsSep = true,
                              .themeMode = orvane::ThemeSetting::light}));
}

void TestPreferencesStore::writeSurvivesSigkillOneSecondLater() {
    const QString file = path(QStringLiteral("settings.conf"));
    writeBytes(file, "[General]\nundoLimit=5\n");
    // In "stay" mode the writer remains running after its writes, so nothing that happens at exit
    // can help them into the file.
    const auto writer =
        startWriter({file, QStringLiteral("stay"), QStringLiteral("int:undoLimit=20"),
                     QStringLiteral("bool:hapticEnabled=false")});
    QVERIFY(writer);
    // The time the store has to write by itself, without a flush or a quit.
    QTest::qWait(1000);
    // Makes sure that it is the kill below that ends the writer, and not an earlier exit that
    // could have saved the changes.
    QCOMPARE(writer->state(), QProcess::Running);
    writer->kill(); // SIGKILL: no handler, no flush at exit
    QVERIFY(writer->waitForFinished(5000));
    // QProcess reports an end by a signal as a crash, so this value is the expected one.
    QCOMPARE(writer->exitStatus(), QProcess::CrashExit);

    const auto store = PreferencesStore::openFile(file);
    QVERIFY(store);
    QCOMPARE(store->readInt(orvane::prefkeys::UndoLimit), 20);
    QCOMPARE(store->readBool(orvane::prefkeys::HapticEnabled), false);
}

void TestPreferencesStore::sharedStoreUsesPlatformLocation() {
    // A given environment replaces the inherited one as a whole, so the change is made on a copy
    // of the system's.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    // "-" in place of a file name makes the writer use the default location. Neither the config
    // folder nor the one inside it exists yet, so the store has to create them.
    const auto writer = startWriter(
        {QStringLiteral("-"), QStringLiteral("quit"), QStringLiteral("str:themeMode=system")}, env);
    QVERIFY(writer);
    QVERIFY(writer->waitForFinished(5000));

#if defined(Q_OS_LINUX)
    const QString file = path(QStringLiteral("config/Orvane/Orvane.conf"));
    QVERIFY(fileHasLine(file, "themeMode=system"));
#endif
}

void TestPreferencesStore::configFolderNotInUtf8IsUsedByItsBytes() {
#if defined(Q_OS_LINUX)
    // Qt's process environment holds only text, so the shell sets the byte 0xFF.
    const QByteArray folder = QFile::encodeName(dir_->path()) + "/conf\xff";
    // The writer and its arguments are appended to this list, so the shell sees the writer as $0
    // and the rest as "$@". printf turns \377 into the single byte 0xFF, and exec puts the writer
    // in the shell's place, so QProcess watches the writer itself.
    const QStringList launcher{
        QStringLiteral("/bin/sh"), QStringLiteral("-c"),
        QStringLiteral("XDG_CONFIG_HOME=\"$(printf '%1/conf\\377')\" exec \"$0\" \"$@\"")
            .arg(dir_->path())};
    // Qt could not remove what it cannot name.
    const auto removeFolder = qScopeGuard([&] {
        ::unlink((folder + "/Orvane/Orvane.conf").constData());
        ::rmdir((folder + "/Orvane").constData());
        ::rmdir(folder.constData());
    });
    // Two separate runs with different keys: only if the second finds the first one's file under
    // the same bytes can both lines be there at the end.
    for (const char* write : {"str:themeMode=system", "int:undoLimit=5"}) {
        const auto writer =
            startWriter({QStringLiteral("-"), QStringLiteral("quit"), QString::fromLatin1(write)},
                        {}, launcher);
        QVERIFY(writer);
        QVERIFY(writer->waitForFinished(HangMs));
        QCOMPARE(writer->exitCode(), 0);
    }

    // The second run read what the first one wrote, and kept it.
    const int fd = ::open((folder + "/Orvane/Orvane.conf").constData(), O_RDONLY | O_CLOEXEC);
    // Opened with the POSIX call because QFile takes its name as text and could not express the
    // byte.
    QVERIFY(fd >= 0);
    QByteArray text(4096, '\0');
    const ssize_t size = ::read(fd, text.data(), text.size());
    ::close(fd);
    QVERIFY(size > 0);
    // The buffer was made larger than the file; without the cut its zero bytes would stick to the
    // last line and could spoil the comparison.
    text.truncate(size);
    QVERIFY2(text.split('\n').contains("themeMode=system"), text.constData());
    QVERIFY2(text.split('\n').contains("undoLimit=5"), text.constData());
    // Nothing went to a folder named with U+FFFD in place of the byte.
    struct stat st {};
    // EF BF BD is U+FFFD in UTF-8, which is what 0xFF turns into when a path is decoded to text
    // and encoded again.
    const QByteArray replaced = QFile::encodeName(dir_->path()) + "/conf\xef\xbf\xbd";
    QCOMPARE(::stat(replaced.constData(), &st), -1);
#else
    QSKIP("file names are text on this platform");
#endif
}

void TestPreferencesStore::twoProcessesWritingInTurnKeepEachOthersChanges() {
    // Two windows, each changing its own setting, in turn. On tmpfs the writes land within the
    // same millisecond, and with one-digit values the file keeps its size: its size and time
    // alone do not show that the other window wrote it.
    QTemporaryDir shm(QStringLiteral("/dev/shm/orvane-prefs-XXXXXX"));
    // The folder may be missing or be of another type, and on a filesystem with finer or slower
    // timestamps the case would prove little.
    if (!shm.isValid() || QStorageInfo(shm.path()).fileSystemType() != "tmpfs") {
        QSKIP("needs a tmpfs folder at /dev/shm, where writes in quick turn share a timestamp");
    }
    const QString file = shm.filePath(QStringLiteral("settings.conf"));
    writeBytes(file, "[General]\ndecimalPlaces=0\nundoLimit=0\n");
    // Both writers are running before the first change, so each has its own view of the file from
    // the start and must notice the other's writes later.
    const auto first = startWriter({file, QStringLiteral("input")});
    const auto second = startWriter({file, QStringLiteral("input")});
    QVERIFY(first);
    QVERIFY(second);

    QByteArray places = "0";
    QByteArray undo = "0";
    int lost = 0;
    // In round 1 the first writer sets decimalPlaces=1 and undoLimit=0 must still be there; then
    // the second sets undoLimit=1 and decimalPlaces=1 must still be there. Taking i % 10 keeps
    // each value at one digit: round 10 writes 0, not 10.
    for (int i = 1; i <= 50; ++i) {
        const QByteArray digit = QByteArray::number(i % 10);
        QVERIFY(writeAndFlush(*first, "int:decimalPlaces=" + digit));
        places = digit;
        // Lost values are counted instead of stopping at the first, so a failure shows how many of
        // the 100 checks went wrong.
        lost += fileHasLine(file, "undoLimit=" + undo) ? 0 : 1;
        QVERIFY(writeAndFlush(*second, "int:undoLimit=" + digit));
        undo = digit;
        lost += fileHasLine(file, "decimalPlaces=" + places) ? 0 : 1;
    }
    QCOMPARE(lost, 0);

    for (QProcess* writer : {first.get(), second.get()}) {
        // The end of its input is what tells a writer in "input" mode to quit.
        writer->closeWriteChannel();
        QVERIFY(writer->waitForFinished(HangMs));
        QCOMPARE(writer->exitCode(), 0);
    }
    // Round 50 writes the digit 0 for both keys.
    QVERIFY(fileHasLine(file, "decimalPlaces=0"));
    QVERIFY(fileHasLine(file, "undoLimit=0"));
}

void TestPreferencesStore::fileReplacedByFifoWhileRunningIsLeftAlone_data() {
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("FIFO in place of the file") << false;
    QTest::newRow("link to a FIFO in place of the file") << true;
}

void TestPreferencesStore::fileReplacedByFifoWhileRunningIsLeftAlone() {
#ifdef Q_OS_UNIX
    QFETCH(bool, throughLink);
    const QString file = path(QStringLiteral("settings.conf"));
    writeBytes(file, "[General]\nundoLimit=5\n");
    // Started while the file is still a regular one, so the writer has loaded it normally before
    // it is swapped.
    const auto writer = startWriter({file, QStringLiteral("input")});
    QVERIFY(writer);
    // With a link the FIFO gets a name of its own and settings.conf points to it; without one it
    // takes the settings file's place.
    const QString fifo = throughLink ? path(QStringLiteral("settings-fifo")) : file;
    // Killed first and waited for last; in between, a reader that hangs on the FIFO is released.
    // This also runs after a successful test, when the writer has already ended.
    const auto stop = qScopeGuard([&] {
        writer->kill();
        wakeFifoReaders(fifo);
        writer->waitForFinished();
    });

    // mkfifo() does not replace an existing file, so the old one has to go first.
    QVERIFY(QFile::remove(file));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    if (throughLink) {
        QVERIFY(QFile::link(fifo, file));
    }
    // A change, then the window is closed.
    writer->write("int:undoLimit=20\n");
    writer->closeWriteChannel();
    // Opening a FIFO for reading waits until someone opens it for writing, which nobody does here.
    // A store that opened it without care would therefore run into this time limit.
    QVERIFY2(writer->waitForFinished(HangMs), "still running after the window was closed");
    QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer->exitCode(), 0);
    // A save by rename would succeed on a FIFO and put a regular file in its place.
    QVERIFY2(isFifo(fifo), "the FIFO was replaced");
    QCOMPARE(QFileInfo(file).isSymLink(), throughLink);
#else
    QSKIP("needs FIFOs");
#endif
}

void TestPreferencesStore::quitEndsWhileAnotherWriterHoldsTheLock() {
    // Another window stuck in the middle of a write: it holds the lock that every writer of the
    // file takes, and never lets go. A change made here is given up, and closing ends the process.
    const QString file = path(QStringLiteral("settings.conf"));
    const QByteArray before = "[General]\nundoLimit=5\n";
    writeBytes(file, before);
    QLockFile other(file + QStringLiteral(".lock"));
    QVERIFY(other.tryLock());

    // The lock is already held when the writer starts, so its "written" line also shows that
    // loading the file does not wait for the lock.
    const auto writer = startWriter({file, QStringLiteral("input")});
    QVERIFY(writer);
    const auto stop = qScopeGuard([&] {
        writer->kill();
        writer->waitForFinished();
    });
    writer->write("int:undoLimit=20\n");
    // The change was sent without a flush, so the attempt to save it may still be waiting for the
    // lock when the quit begins.
    writer->closeWriteChannel();
    QVERIFY2(writer->waitForFinished(HangMs), "still running after the window was closed");
    QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer->exitCode(), 0);
    // The pending change is dropped rather than written past the lock, so the bytes are exactly
    // those from before.
    QCOMPARE(readBytes(file), before);
}

void TestPreferencesStore::changeNotWrittenIsWrittenAtNextChance_data() {
    QTest::addColumn<bool>("fullFilesystem"); // else a read-only folder
    QTest::addColumn<QString>("chance");
    QTest::addColumn<bool>("lands");

    // Gives four rows for each kind of block. In the first three the block is lifted before the
    // chance comes; in the last it stays until the writer has quit, so the change is lost.
    for (const bool full : {false, true}) {
        const char* name = full ? "full filesystem" : "read-only folder";
        QTest::addRow("%s, then the next write", name) << full << QStringLiteral("write") << true;
        QTest::addRow("%s, then a retry", name) << full << QStringLiteral("retry") << true;
        QTest::addRow("%s, then quit", name) << full << QStringLiteral("quit") << true;
        QTest::addRow("%s until quit", name) << full << QStringLiteral("quit") << false;
    }
}

void TestPreferencesStore::changeNotWrittenIsWrittenAtNextChance() {
#ifdef Q_OS_UNIX
    QFETCH(bool, fullFilesystem);
    QFETCH(QString, chance);
    QFETCH(bool, lands);
    WriteBlocker blocker(fullFilesystem ? WriteBlocker::Kind::fullFilesystem
                                        : WriteBlocker::Kind::readOnlyFolder,
                         path(QStringLiteral("config")));
    // Has to come before the file is written, since it makes the folder and may mount a filesystem
    // over it that would hide earlier files.
    if (const QString reason = blocker.setUp(QStringLiteral(ORVANE_PREFS_WRITER));
        !reason.isEmpty()) {
        QSKIP(qPrintable(reason));
    }
    const QString file = path(QStringLiteral("config/settings.conf"));
    const QByteArray before = "[General]\ndecimalPlaces=0\nundoLimit=0\n";
    writeBytes(file, before);
    QVERIFY(blocker.own(file));
    QVERIFY(blocker.block());

    const auto writer = startWriter({file, QStringLiteral("input")}, {}, blocker.launcher());
    QVERIFY(writer);
    const auto stop = qScopeGuard([&] {
        writer->kill();
        writer->waitForFinished();
    });
    // The change is accepted and the attempt finished, but the file stays as it was: from here on
    // the value exists only in the writer's memory.
    QVERIFY(writeAndFlush(*writer, "int:decimalPlaces=2"));
    QCOMPARE(readBytes(file), before);

    if (lands) {
        // For the quit row this is all that changes before the input is closed, so the write at
        // exit has to save the value.
        blocker.unblock();
    }
    if (chance == u"write") {
        writer->write("bool:thousandsSep=true\n");
        // The first file with the new change holds the earlier one too.
        QTRY_VERIFY_WITH_TIMEOUT(fileHasLine(file, "thousandsSep=true"), HangMs);
        // Checked without waiting: had the new change been saved alone, this line could still be
        // missing.
        QVERIFY(fileHasLine(file, "decimalPlaces=2"));
    } else if (chance == u"retry") {
        // Nothing is sent to the writer in this row, so the value can land only if the store tries
        // again by itself.
        QTRY_VERIFY_WITH_TIMEOUT(fileHasLine(file, "decimalPlaces=2"), HangMs);
    }
    writer->closeWriteChannel();
    QVERIFY2(writer->waitForFinished(HangMs), "still running after the window was closed");
    QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer->exitCode(), 0);
    // Already done where the change was to land, and harmless a second time. In the "until quit"
    // rows it lifts the block once the writer is gone.
    blocker.unblock();

    // The next start.
    const auto next = PreferencesStore::openFile(file);
    QVERIFY(next);
    // 2 is the changed value, 0 the one the file had at the start.
    QCOMPARE(next->readInt(orvane::prefkeys::DecimalPlaces), lands ? 2 : 0);
    QCOMPARE(next->readInt(orvane::prefkeys::UndoLimit), 0);
    if (!lands) {
        QCOMPARE(readBytes(file), before);
    }
#else
    QSKIP("needs POSIX permissions");
#endif
}

// Every row starts with both values at 0 and a pending change here of decimalPlaces to 2, then
// lets another window write the file. The later change of a key wins, and keys changed on one side
// only keep that side's value.
void TestPreferencesStore::changeNotWrittenKeepsNewerValuesOfOtherWindows_data() {
    QTest::addColumn<QByteArray>("other");     // the file as another window leaves it meanwhile
    QTest::addColumn<QByteArray>("laterHere"); // a change made here after that, if any
    QTest::addColumn<qint64>("places");
    QTest::addColumn<qint64>("undoLimit");

    QTest::newRow("another key changed there")
        << QByteArray("[General]\ndecimalPlaces=0\nundoLimit=20\n") << QByteArray() << qint64(2)
        << qint64(20);
    // The other window moved the key from 0 to 4 after the change to 2 was made here, so the
    // pending 2 is older and gives way.
    QTest::newRow("the same key changed there later")
        << QByteArray("[General]\ndecimalPlaces=4\nundoLimit=0\n") << QByteArray() << qint64(4)
        << qint64(0);
    // The same start, but 8 is set here after the other window's 4, which makes this side the
    // later one again.
    QTest::newRow("the same key changed here again after that")
        << QByteArray("[General]\ndecimalPlaces=4\nundoLimit=0\n")
        << QByteArray("int:decimalPlaces=8") << qint64(8) << qint64(0);
    // A key rewritten with the value it already had looks no different from one left alone, so the
    // pending 2 is still written.
    QTest::newRow("the key set there to the value it had")
        << QByteArray("[General]\ndecimalPlaces=0\nundoLimit=0\n") << QByteArray() << qint64(2)
        << qint64(0);
}

void TestPreferencesStore::changeNotWrittenKeepsNewerValuesOfOtherWindows() {
#ifdef Q_OS_UNIX
    QFETCH(QByteArray, other);
    QFETCH(QByteArray, laterHere);
    QFETCH(qint64, places);
    QFETCH(qint64, undoLimit);
    // Only the read-only folder is used: it stops the writer, which needs new files in the folder,
    // while the test can still overwrite the existing file in place.
    WriteBlocker blocker(WriteBlocker::Kind::readOnlyFolder, path(QStringLiteral("config")));
    if (const QString reason = blocker.setUp(QStringLiteral(ORVANE_PREFS_WRITER));
        !reason.isEmpty()) {
        QSKIP(qPrintable(reason));
    }
    const QString file = path(QStringLiteral("config/settings.conf"));
    writeBytes(file, "[General]\ndecimalPlaces=0\nundoLimit=0\n");
    QVERIFY(blocker.own(file));
    QVERIFY(blocker.block());
    const auto writer = startWriter({file, QStringLiteral("input")}, {}, blocker.launcher());
    QVERIFY(writer);
    const auto stop = qScopeGuard([&] {
        writer->kill();
        writer->waitForFinished();
    });
    // Makes the change that stays pending in the writer, as the folder cannot be written.
    QVERIFY(writeAndFlush(*writer, "int:decimalPlaces=2"));

    // The other window can write where this one cannot; its file replaces this one's view.
    writeBytes(file, other);
    // Sent while the block still holds, so this newer value joins the pending changes and does not
    // reach the file yet.
    if (!laterHere.isEmpty()) {
        QVERIFY(writeAndFlush(*writer, laterHere));
    }
    blocker.unblock();
    // A write to an unrelated key gives the store its next chance, at which the pending changes
    // are weighed against the other window's file.
    QVERIFY(writeAndFlush(*writer, "bool:hapticEnabled=false"));
    writer->closeWriteChannel();
    QVERIFY(writer->waitForFinished(HangMs));
    QCOMPARE(writer->exitCode(), 0);

    const auto next = PreferencesStore::openFile(file);
    QVERIFY(next);
    // Read with a new store from the file on disk, so what counts is the saved result and not the
    // writer's own view.
    QCOMPARE(next->readInt(orvane::prefkeys::DecimalPlaces), places);
    QCOMPARE(next->readInt(orvane::prefkeys::UndoLimit), undoLimit);
    QCOMPARE(next->readBool(orvane::prefkeys::HapticEnabled), false);
#else
    QSKIP("needs POSIX permissions");
#endif
}

// Runs the cases with a QCoreApplication: the queued answers need an event loop but no display.
// The moc include below it is needed because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_GUILESS_MAIN(TestPreferencesStore)
#include "test_preferences_store.moc"
