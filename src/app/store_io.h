#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane::detail {

// What a load found: every stored value, or ok false when the storage could not be read.
struct LoadResult {
    bool ok = false;
    QHash<QString, QVariant> values;
};

// One preferences store's storage, on a thread of its own, so that no file access happens on
// the UI thread: our INI file at `path`, on Linux the platform's one when `path` is empty, and
// the native store of macOS and Windows there. Tasks run one at a time, in the order they were
// posted. Destruction waits for every task posted before it.
class StoreIo {
public:
    explicit StoreIo(const QString& path);
    ~StoreIo();
    StoreIo(const StoreIo&) = delete;
    StoreIo& operator=(const StoreIo&) = delete;

    // Reads every stored value on the store's thread and hands the result to `done` there,
    // unless the store was abandoned meanwhile.
    void load(std::function<void(LoadResult)> done);

    // Sets `key` to `value` in storage, after every earlier task, together with every change
    // that could not be written before. A failure is not reported: what could not be written
    // is kept and tried again with the next write, a few seconds later, and by writePending();
    // a change is dropped only when the file shows that another writer stored a newer value
    // under its key since it was made, or when the file could not be read at all.
    void write(const QString& key, const QVariant& value);

    // Tries once more, after every earlier task, to write the changes still waiting.
    void writePending();

    // Blocks until every task posted so far has run, or until `limit` has passed (false then).
    bool waitIdle(std::optional<std::chrono::milliseconds> limit);

    // Tasks not yet started are dropped, and a load under way delivers nothing: the process is
    // ending without waiting for them, and the application they would answer may be gone.
    void abandon();

private:
    struct Thread;

    void runOnThread(std::function<void()> f);

    std::unique_ptr<Thread> thread_;
};

} // namespace orvane::detail
