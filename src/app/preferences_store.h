#pragma once

#include <QAnyStringView>
#include <QHash>
#include <QString>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace orvane {

namespace detail {

class SharedStore;
class StoreIo;

// How a stored value reads as each type. The INI file behind the store on Linux and Windows
// gives every value as text; macOS's native store also gives real numbers and bools.
// An int is an integer value in int64 range, or a text that is wholly an optional "-" and digits.
std::optional<std::int64_t> intFromStored(const QVariant& value);
// A bool is a bool value, or the text "true" or "false".
std::optional<bool> boolFromStored(const QVariant& value);
// A string is a string value only.
std::optional<QString> stringFromStored(const QVariant& value);

} // namespace detail

// The app's settings in the platform's per-user preferences store (organisation and
// application "Orvane"; on Linux ~/.config/Orvane/Orvane.conf). Every stored value is loaded
// once into memory; reads come from there, and writes go to storage in order on a thread of
// the store's own. Each write changes only its own key in the storage as it is at that moment,
// so changes made meanwhile by another process (a second window) stay. A change that could not
// be written (a full disk, a read-only folder) is kept and written at the next chance: with the
// next write, a few seconds later, or at quit, where the last writes get three seconds; unless
// another window has stored a newer value under its key meanwhile. Use it from the UI thread
// only. A write's way: writeInt() and the others here, StoreIo::write() on the store's thread
// (store_io.h, which keeps what could not be written), SettingsFile::write() on the file
// (settings_file.h). The shared instance, its load and its flush at quit: shared_store.h.
class PreferencesStore {
public:
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // Hands the one shared, loaded store to onReady, later on the UI thread (never during this
    // call), once the single load of the process has finished, and only while `context` still
    // exists. Every request shares the same load, and waiting requests are answered in the order
    // they were made. The load starts from the event loop after the first request, unless a
    // SharedLoadHold (shared_store.h) holds it back. If the load fails (unreadable or invalid
    // storage), onReady never runs. The shared store lives until the process ends.
    static void obtainShared(QObject* context, std::function<void(PreferencesStore&)> onReady);

    // The value under `key`; absent when there is none or it is of another type.
    std::optional<QString> readString(QAnyStringView key) const;
    // Absent also for texts that are not a whole decimal int64 ("abc", "1.5", "").
    std::optional<std::int64_t> readInt(QAnyStringView key) const;
    std::optional<bool> readBool(QAnyStringView key) const;

    // Each sets the value at once (a read right after sees it) and starts writing it to
    // storage, after every earlier write. The outcome is not reported: a failed write leaves
    // the file as it was, and the value is written at the next chance.
    void writeString(QAnyStringView key, const QString& value);
    void writeInt(QAnyStringView key, std::int64_t value);
    void writeBool(QAnyStringView key, bool value);

    // Tries the changes not yet written once more, then blocks until every write made so far has
    // reached storage or failed, or until `limit` has passed; false in that case.
    bool flush(std::optional<std::chrono::milliseconds> limit = std::nullopt);

    // Loads the INI file at `path` and blocks while it reads: for tests and tools, not for the
    // UI. Null when the file cannot be read or is not valid; a missing file is an empty store.
    static std::unique_ptr<PreferencesStore> openFile(const QString& path);

    // Test seam: the shared store is kept in the INI file at `path` from now on (an empty path
    // means the platform's store again). A shared store loaded or loading before is flushed and
    // dropped, and requests still waiting for it get nothing. Call on the UI thread.
    static void useFileForShared(const QString& path);
    // Test seams: how many loads of the shared store were started in this process, and how many
    // of them have come to an end, loaded or failed (a load dropped by useFileForShared never
    // does).
    static int sharedLoadsStarted();
    static int sharedLoadsFinished();

private:
    friend class detail::SharedStore; // the shared instance's load and quit flush

    explicit PreferencesStore(const QString& path);
    void write(QAnyStringView key, QVariant value);

    QHash<QString, QVariant> cache_;
    std::unique_ptr<detail::StoreIo> io_;
};

} // namespace orvane
