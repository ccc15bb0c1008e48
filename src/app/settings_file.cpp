#include "app/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

#include <atomic>
#include <chrono>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace orvane::detail {

namespace {

using namespace std::chrono_literals;

// How long a write waits for another window's write to the same file. Shorter than the wait at
// quit, so that a window stuck while it holds the lock never keeps this one from ending.
constexpr auto LockWait = 2s;
// Links followed before the path counts as leading nowhere (a loop).
constexpr int MaxLinks = 32;

// The file the path leads to through any links; it need not exist yet.
std::optional<QString> linkTarget(const QString& path) {
    QFileInfo info(path);
    for (int links = 0; info.isSymbolicLink(); ++links) {
        if (links == MaxLinks) {
            return std::nullopt;
        }
        info.setFile(info.symLinkTarget());
    }
    return info.absoluteFilePath();
}

// The bytes of the file at `path` as they are now: empty when there is none, nothing when it is
// not a regular file or cannot be read. Never waits: opening a FIFO for reading would wait for a
// writer for ever, and a device is not settings.
std::optional<QByteArray> readRegularFile(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        return errno == ENOENT ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    // It may have been swapped since: opened without waiting, and checked again once open.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        return QByteArray();
    }
    if (!info.isFile()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
#endif
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

// Whether INI text holds exactly `keys` values, whole: one "key=value" line each besides section
// headers, and a last line that is not cut off.
bool isWholeIniText(const QByteArray& text, qsizetype keys) {
    if (text.isEmpty()) {
        return keys == 0;
    }
    if (!text.endsWith('\n')) {
        return false;
    }
    qsizetype lines = 0;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('[')) {
            ++lines;
        }
    }
    return lines == keys;
}

// Qt parses and writes INI text only as a file. It is given a copy under a name never used before
// in this process: Qt keeps what it parsed under a file name and trusts it for as long as that
// file's size and timestamp look the same.
std::unique_ptr<QTemporaryFile> scratchCopy(const QByteArray& text) {
    static std::atomic<quint64> serial = 0;
    auto file = std::make_unique<QTemporaryFile>(
        QDir::tempPath() + QStringLiteral("/orvane-settings-%1-XXXXXX.conf").arg(serial++));
    if (!file->open() || file->write(text) != text.size() || !file->flush()) {
        return nullptr;
    }
    file->close();
    return file;
}

std::optional<QHash<QString, QVariant>> iniValues(const QByteArray& text) {
    QHash<QString, QVariant> values;
    if (text.isEmpty()) {
        return values;
    }
    auto scratch = scratchCopy(text);
    if (!scratch) {
        return std::nullopt;
    }
    const QSettings settings(scratch->fileName(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return std::nullopt;
    }
    // Qt has read the text whole; a process that ends during the long part, the parsing,
    // leaves no copy behind.
    scratch.reset();
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        values.insert(key, settings.value(key));
    }
    return values;
}

// The INI text with `key` set to `value`, as Qt writes it. Nothing when the text is not valid,
// or when Qt's new text did not reach the disk whole: Qt 6.4 renames its new file into place even
// when the last part of it could not be written.
std::optional<QByteArray> iniWithValue(const QByteArray& text, const QString& key,
                                       const QVariant& value) {
    const auto scratch = scratchCopy(text);
    if (!scratch) {
        return std::nullopt;
    }
    qsizetype keys = 0;
    {
        QSettings settings(scratch->fileName(), QSettings::IniFormat);
        if (settings.status() != QSettings::NoError) {
            return std::nullopt;
        }
        settings.setValue(key, value);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            return std::nullopt;
        }
        keys = settings.allKeys().size();
    }
    auto written = readRegularFile(scratch->fileName());
    if (!written || !isWholeIniText(*written, keys)) {
        return std::nullopt;
    }
    return written;
}

// Puts `bytes` in place of the file at `path` in one step, or leaves the file as it was.
bool replaceWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
    }
    return file.commit();
}

} // namespace

SettingsFile::SettingsFile(const QString& path)
    : path_(QFileInfo(path).absoluteFilePath()) {}

std::optional<QHash<QString, QVariant>> SettingsFile::load() const {
    const auto target = linkTarget(path_);
    if (!target) {
        return std::nullopt;
    }
    const auto text = readRegularFile(*target);
    if (!text) {
        return std::nullopt;
    }
    return iniValues(*text);
}

bool SettingsFile::write(const QString& key, const QVariant& value) const {
    // Qt makes the folder of a new settings file; the lock goes there too.
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
        return false;
    }
    QLockFile lock(path_ + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWait)) {
        return false;
    }
    const auto target = linkTarget(path_);
    if (!target) {
        return false;
    }
    const auto text = readRegularFile(*target);
    if (!text) {
        return false;
    }
    const auto updated = iniWithValue(*text, key, value);
    return updated && replaceWhole(*target, *updated);
}

} // namespace orvane::detail
