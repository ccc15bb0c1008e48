#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

namespace orvane::detail {

// The preferences' INI file, read and written whole. Every load and every write starts from the
// file as it is on disk at that moment: another window may have changed it since, and Qt's own
// settings objects notice that only by a changed size or timestamp, which two quick writes can
// share. Only a regular file, or a link to one, is ever opened; behind a link, the file it leads
// to is replaced and the link stays a link. Not for use by two threads at once.
class SettingsFile {
public:
    explicit SettingsFile(const QString& path);

    // Every value in the file; nothing when it is not a regular file, cannot be read or is not
    // valid. A missing file has no values.
    std::optional<QHash<QString, QVariant>> load() const;

    // Sets `key` to `value` in the file as it is now, holding the lock that every writer of the
    // file takes ("<file>.lock", the one Qt takes for it too). The file is replaced by a whole
    // new one or left as it was. False when nothing was written: the file is not a regular file
    // or not valid, another writer held the lock too long, or the new text could not be written
    // whole (a full disk).
    bool write(const QString& key, const QVariant& value) const;

private:
    QString path_;
};

} // namespace orvane::detail
