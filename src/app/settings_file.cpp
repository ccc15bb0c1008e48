#include "app/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>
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

// The INI text parsed by Qt from a scratch copy, to read its values and write it changed.
class ScratchIni {
public:
    // Nothing when the text cannot be copied or is not valid.
    static std::optional<ScratchIni> parse(const QByteArray& text) {
        ScratchIni ini;
        ini.file_ = scratchCopy(text);
        if (!ini.file_) {
            return std::nullopt;
        }
        ini.settings_ = std::make_unique<QSettings>(ini.file_->fileName(), QSettings::IniFormat);
        if (ini.settings_->status() != QSettings::NoError) {
            return std::nullopt;
        }
        return ini;
    }

    const QSettings& settings() const { return *settings_; }

    // The text with every change set, as Qt writes it. Nothing when Qt's new text did not reach
    // the disk whole: Qt 6.4 renames its new file into place even when the last part of it
    // could not be written.
    std::optional<QByteArray> withChanges(const PendingChanges& changes) {
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            settings_->setValue(it.key(), it->value);
        }
        settings_->sync();
        if (settings_->status() != QSettings::NoError) {
            return std::nullopt;
        }
        auto written = readRegularFile(file_->fileName());
        if (!written || !isWholeIniText(*written, settings_->allKeys().size())) {
            return std::nullopt;
        }
        return written;
    }

private:
    ScratchIni() = default;

    std::unique_ptr<QTemporaryFile> file_;
    std::unique_ptr<QSettings> settings_;
};

// Settles `changes` against the values in the file (null: it could not be read).
void settle(PendingChanges& changes, const QSettings* file) {
    for (auto it = changes.begin(); it != changes.end();) {
        if (!it->before) {
            if (!file) {
                it = changes.erase(it);
                continue;
            }
            it->before = file->value(it.key());
        } else if (file && file->value(it.key()) != *it->before) {
            it = changes.erase(it);
            continue;
        }
        ++it;
    }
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

bool SettingsFile::write(PendingChanges& changes) const {
    // Qt makes the folder of a new settings file; the lock goes there too.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    const bool locked = QDir().mkpath(QFileInfo(path_).absolutePath()) && lock.tryLock(LockWait);
    if (!locked) {
        if (lock.error() == QLockFile::LockFailedError) {
            // Another writer is in the middle of a write that may be older than these changes:
            // what they replace is read once the lock is ours.
            return false;
        }
        // The lock cannot be made (a full disk, a read-only folder). The file is still read
        // for new changes, so that what they replace is known as of now.
        const bool allKnown = std::all_of(changes.cbegin(), changes.cend(),
                                          [](const PendingChange& c) { return c.before; });
        if (allKnown) {
            return false;
        }
    }
    const auto target = linkTarget(path_);
    const auto text = target ? readRegularFile(*target) : std::nullopt;
    auto ini = text ? ScratchIni::parse(*text) : std::nullopt;
    settle(changes, ini ? &ini->settings() : nullptr);
    if (!locked || !ini) {
        return false;
    }
    if (changes.isEmpty()) {
        return true;
    }
    const auto updated = ini->withChanges(changes);
    return updated && replaceWhole(*target, *updated);
}

} // namespace orvane::detail
