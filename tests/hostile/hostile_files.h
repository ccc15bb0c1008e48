#pragma once

// Settings files that nobody would write by hand, shared by the tests that start the app on
// them. Every random one is seeded, so a failing row can be made again byte for byte.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace orvane::test {

inline constexpr quint32 HostileSeed = 20261215;
inline constexpr qsizetype EightMegabytes = 8 * 1024 * 1024;

inline QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator rng(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) {
        c = static_cast<char>(rng.bounded(256));
    }
    return bytes;
}

// About `size` bytes of lines Qt reads without complaint: the five real keys with good values,
// then many made-up keys, some in sections of their own.
inline QByteArray manyIniLines(qsizetype size, quint32 seed) {
    QRandomGenerator rng(seed);
    QByteArray text = "[General]\ndecimalPlaces=4\nthousandsSep=true\nhapticEnabled=false\n"
                      "themeMode=light\nundoLimit=20\n";
    text.reserve(size + 128);
    int section = 0;
    for (int i = 0; text.size() < size; ++i) {
        if (i % 5000 == 4999) {
            text += "[section" + QByteArray::number(++section) + "]\n";
        }
        text +=
            "key" + QByteArray::number(i) + '=' + QByteArray::number(rng.generate64(), 36) + '\n';
    }
    return text;
}

// A settings file with `values` under every one of the five keys.
inline QByteArray allKeysWith(const QByteArray& decimalPlaces, const QByteArray& thousandsSep,
                              const QByteArray& hapticEnabled, const QByteArray& themeMode,
                              const QByteArray& undoLimit) {
    return "[General]\ndecimalPlaces=" + decimalPlaces + "\nthousandsSep=" + thousandsSep +
           "\nhapticEnabled=" + hapticEnabled + "\nthemeMode=" + themeMode +
           "\nundoLimit=" + undoLimit + '\n';
}

inline QByteArray sameValueEverywhere(const QByteArray& value) {
    return allKeysWith(value, value, value, value, value);
}

// The contents of a regular settings file, by the name of its data row; nothing for the rows
// whose file is not a regular file.
inline std::optional<QByteArray> hostileContents(const QString& kind) {
    if (kind == u"empty store") {
        return QByteArray();
    }
    if (kind == u"random bytes") {
        return randomBytes(64 * 1024, HostileSeed);
    }
    if (kind == u"random bytes without a line break") {
        QByteArray bytes = randomBytes(4096, HostileSeed + 1);
        bytes.replace('\n', 'n').replace('\r', 'r');
        return bytes;
    }
    if (kind == u"8 MB of random bytes") {
        return randomBytes(EightMegabytes, HostileSeed + 2);
    }
    if (kind == u"8 MB of settings lines") {
        return manyIniLines(EightMegabytes, HostileSeed + 3);
    }
    if (kind == u"text everywhere") {
        return sameValueEverywhere("abc");
    }
    if (kind == u"decimals everywhere") {
        return sameValueEverywhere("1.5");
    }
    if (kind == u"lists everywhere") {
        return sameValueEverywhere("2, 4, 8");
    }
    if (kind == u"empty values") {
        return sameValueEverywhere("");
    }
    if (kind == u"variant blobs") {
        // A date, a map and a string list claiming 2^32-2 entries, then one that is cut off.
        return allKeysWith("@Variant(\\0\\0\\0\\xe\\0%\\x84\\xe3)",
                           "@Variant(\\0\\0\\0\\b\\0\\0\\0\\x1\\0\\0\\0\\x2\\0\\x61\\0\\0\\0\\x2"
                           "\\0\\0\\0\\x1)",
                           "@Variant(\\0\\0\\0\\xb\\0\\xff\\xff\\xff\\xfe\\0\\0\\0\\x2\\0x)",
                           "@Variant(\\0\\0\\0\\n\\0\\x7f\\xff\\xff\\xff\\0)",
                           "@Variant(\\xff\\xff\\xff\\xff\\xff\\xff)");
    }
    if (kind == u"byte arrays and other Qt forms") {
        return allKeysWith("@ByteArray(2)", "@ByteArray(true)", "@Rect(1 2 3 4)",
                           "@ByteArray(light)", "@Invalid()");
    }
    if (kind == u"numbers out of range") {
        return allKeysWith("-999", "1", "0", "system", "-5");
    }
    if (kind == u"1e30 places") {
        return allKeysWith("1e30", "true", "true", "dark", "1e30");
    }
    if (kind == u"20-digit numbers") {
        return allKeysWith("99999999999999999999", "true", "true", "dark", "-99999999999999999999");
    }
    if (kind == u"int64 extremes") {
        return allKeysWith("9223372036854775807", "false", "false", "light", "9223372036854775807");
    }
    if (kind == u"file without permissions" || kind == u"read-only config folder") {
        return QByteArray("[General]\ndecimalPlaces=4\nundoLimit=20\nthemeMode=light\n");
    }
    return std::nullopt;
}

// Makes a device node that reads like /dev/zero inside `dir`, so that nothing that writes
// through the settings path can ever replace the machine's own /dev/zero. Empty when this
// process may not make device nodes.
inline QString zeroDeviceIn(const QString& dir) {
    const QString node = QDir(dir).filePath(QStringLiteral("zero-device"));
    const QByteArray name = QFile::encodeName(node);
    if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 5)) != 0) {
        return {};
    }
    return node;
}

inline bool isCharDevice(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

inline bool isFifo(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

inline bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Whether someone has the FIFO open for reading right now: a writer that does not wait can
// open it only then. The writer end is closed again at once, which ends such a reader's read.
inline bool fifoHasReader(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

inline bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace orvane::test
