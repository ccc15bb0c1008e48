#include "app/config_location.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace orvane::detail {

namespace {

const QString FileInFolder = QStringLiteral("/Orvane/Orvane.conf");

#if defined(Q_OS_LINUX)
// Makes the folder at `path` and those above it that are missing, byte for byte.
bool makeFolders(const QByteArray& path) {
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? path : path.left(slash);
        if (!part.isEmpty() && ::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash < 0) {
            return true;
        }
    }
}
#endif

} // namespace

ConfigLocation::ConfigLocation() {
#if defined(Q_OS_LINUX)
    QByteArray folder = qgetenv("XDG_CONFIG_HOME");
    if (folder.isEmpty()) {
        const QByteArray home = qgetenv("HOME");
        folder = home.isEmpty() ? QByteArray() : home + "/.config";
    }
    const QString named = QFile::decodeName(folder);
    if (!folder.isEmpty() && QFile::encodeName(named) != folder) {
        if (makeFolders(folder)) {
            folder_ = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        // Without /proc the folder has no name Qt can use: no file rather than a wrong one.
        if (folder_ >= 0 && ::access("/proc/self/fd", X_OK) == 0) {
            filePath_ = QStringLiteral("/proc/self/fd/%1").arg(folder_) + FileInFolder;
        }
        return;
    }
#endif
    filePath_ =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + FileInFolder;
}

ConfigLocation::~ConfigLocation() {
#if defined(Q_OS_LINUX)
    if (folder_ >= 0) {
        ::close(folder_);
    }
#endif
}

} // namespace orvane::detail
