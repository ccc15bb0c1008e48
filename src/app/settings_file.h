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
// A change of one key that has not reached the file yet.
struct PendingChange {
    QVariant value;
    // What the file held under the key when the change was made (an invalid QVariant: nothing).
    // Unknown until a write has read the file: a change seen to be outdated is dropped by it.
    std::optional<QVariant> before;
};
using PendingChanges = QHash<QString, PendingChange>;

class SettingsFile {
public:
    explicit SettingsFile(const QString& path);

    // Every value in the file; nothing when it is not a regular file, cannot be read or is not
    // valid. A missing file has no values.
    std::optional<QHash<QString, QVariant>> load() const;

    // Sets every key of `changes` to its value in the file as it is now, holding the lock that
    // every writer of the file takes ("<file>.lock", the one Qt takes for it too). The file is
    // replaced by a whole new one or left as it was. On the way it settles `changes` against the
    // file: a change that has no `before` yet gets the file's value, and one whose key the file
    // no longer holds at `before` is dropped, since another writer has stored a newer value
    // there. A new change to a file that is not a regular file or not valid is dropped too.
    // True when the file holds every change left; false when nothing was written: the file
    // could not be read, another writer held the lock too long, or the lock or the new text
    // could not be written (a full disk, a read-only folder).
    bool write(PendingChanges& changes) const;

private:
    QString path_;
};

} // namespace orvane::detail
