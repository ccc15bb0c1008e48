#pragma once

#include <QDeadlineTimer>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace orvane {

class PreferencesStore;

// Keeps the single load of the shared preferences store (PreferencesStore::obtainShared) from
// starting while it exists. The app root holds one until its window's first frame is on
// screen, so that the load never competes with that frame. Requests are still taken meanwhile,
// and answered once the load that starts after the last hold has gone is done. Without a hold
// the load starts from the event loop right after the first request. A hold taken once the
// load has started changes nothing. Use it on the UI thread only.
class SharedLoadHold {
public:
    SharedLoadHold();
    ~SharedLoadHold();
    SharedLoadHold(const SharedLoadHold&) = delete;
    SharedLoadHold& operator=(const SharedLoadHold&) = delete;
};

namespace detail {

struct LoadResult;

// The process's one shared store, the requests waiting for its single load, and the flush of
// its last writes at quit: what PreferencesStore::obtainShared, SharedLoadHold and the test
// seams of PreferencesStore stand on. Touched on the UI thread only; the load's result comes
// back there as a queued call.
class SharedStore {
public:
    // The one instance. It is never destroyed: the shared store lives until the process ends,
    // and the store's thread must not be joined during static destruction, after Qt has gone.
    // Its last writes are flushed at quit instead, while Qt is still fully there.
    static SharedStore& instance();

    // Hands the loaded store to onReady later, while `context` exists (obtainShared).
    void request(QObject* context, std::function<void(PreferencesStore&)> onReady);

    void hold() { ++holds_; }
    void release();

    // The shared store is kept at `path` from now on (empty: the platform's store). One loaded
    // or loading is flushed and dropped, and requests still waiting for it get nothing.
    void reset(const QString& path);

    // The file the shared store is kept in; empty: the platform's store.
    const QString& path() const noexcept { return path_; }

    int loadsStarted() const noexcept { return loadsStarted_; }
    // Loads that have come to an end, loaded or failed.
    int loadsFinished() const noexcept { return loadsFinished_; }

private:
    // waiting: requests are queued and the load waits for the event loop or for a hold to go.
    enum class Phase { idle, waiting, loading, ready, failed };

    struct Request {
        QPointer<QObject> context;
        std::function<void(PreferencesStore&)> onReady;
    };

    SharedStore();
    ~SharedStore();

    void startUnlessHeld();
    void startLoad();
    void finishLoad(quint64 gen, LoadResult result);
    void deliverLater(QObject* context, std::function<void(PreferencesStore&)> onReady);
    // Gives the last writes, including those not written yet, a little while to reach storage
    // once the window is gone; storage that never answers must not keep the process alive.
    // Called when the application is about to quit, and again when the application object
    // goes away without an event loop having quit; every call shares one time limit.
    static void flushAtQuit();

    Phase phase_ = Phase::idle;
    QString path_; // empty: the platform's store
    std::unique_ptr<PreferencesStore> store_;
    std::vector<Request> waiting_;
    int holds_ = 0;
    // Bumped when a test points the store elsewhere, so that answers for the old one are dropped.
    quint64 generation_ = 0;
    int loadsStarted_ = 0;
    int loadsFinished_ = 0;
    bool quitHooked_ = false;
    std::optional<QDeadlineTimer> quitDeadline_;
};

} // namespace detail

} // namespace orvane
