#include "app/shared_store.h"

#include "app/preferences_store.h"
#include "app/store_io.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <utility>

namespace orvane {

namespace detail {

namespace {

// How long the last writes may take once the window has closed. Longer than a write waits for
// another window's lock, so such a wait never keeps the process from ending. A settings file
// of ordinary size is written in milliseconds.
constexpr std::chrono::milliseconds QuitFlushLimit{3000};

} // namespace

SharedStore::SharedStore() = default;
SharedStore::~SharedStore() = default;

SharedStore& SharedStore::instance() {
    static auto* shared = new SharedStore;
    return *shared;
}

void SharedStore::request(QObject* context, std::function<void(PreferencesStore&)> onReady) {
    auto* app = QCoreApplication::instance();
    if (!context || !app) {
        return;
    }
    switch (phase_) {
    case Phase::ready:
        deliverLater(context, std::move(onReady));
        return;
    case Phase::waiting:
    case Phase::loading:
        waiting_.push_back({context, std::move(onReady)});
        return;
    case Phase::idle:
        waiting_.push_back({context, std::move(onReady)});
        phase_ = Phase::waiting;
        // Decided from the event loop: a hold is usually taken right after the first request.
        QTimer::singleShot(0, app, [] { instance().startUnlessHeld(); });
        return;
    case Phase::failed:
        return;
    }
}

void SharedStore::release() {
    --holds_;
    startUnlessHeld();
}

void SharedStore::reset(const QString& path) {
    if (store_) {
        store_->flush();
        store_.reset();
    }
    waiting_.clear();
    phase_ = Phase::idle;
    path_ = path;
    ++generation_;
}

void SharedStore::startUnlessHeld() {
    if (phase_ == Phase::waiting && holds_ == 0) {
        startLoad();
    }
}

void SharedStore::startLoad() {
    auto* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    if (!quitHooked_) {
        quitHooked_ = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &SharedStore::flushAtQuit);
        qAddPostRoutine(&SharedStore::flushAtQuit);
    }
    phase_ = Phase::loading;
    ++loadsStarted_;
    store_.reset(new PreferencesStore(path_));
    const quint64 gen = generation_;
    // The application outlives this task: its destruction waits for the store or abandons it
    // (flushAtQuit).
    store_->io_->load([gen, app](LoadResult loaded) {
        QMetaObject::invokeMethod(
            app,
            [gen, result = std::move(loaded)]() mutable {
                instance().finishLoad(gen, std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void SharedStore::finishLoad(quint64 gen, LoadResult result) {
    if (gen != generation_ || phase_ != Phase::loading) {
        return;
    }
    ++loadsFinished_;
    if (!result.ok) {
        // Nothing is ever written to storage that could not be read: the app keeps its start
        // values and the file stays as it is.
        phase_ = Phase::failed;
        waiting_.clear();
        store_.reset();
        return;
    }
    store_->cache_ = std::move(result.values);
    phase_ = Phase::ready;
    const std::vector<Request> requests = std::exchange(waiting_, {});
    for (const Request& r : requests) {
        if (gen != generation_) {
            return; // a callback pointed the shared store elsewhere
        }
        if (r.context) {
            r.onReady(*store_);
        }
    }
}

void SharedStore::deliverLater(QObject* context, std::function<void(PreferencesStore&)> onReady) {
    const quint64 gen = generation_;
    // Queued on the context object: if it is deleted first, the call is dropped with it.
    QMetaObject::invokeMethod(
        context,
        [gen, onReady = std::move(onReady)] {
            auto& s = instance();
            if (gen == s.generation_ && s.phase_ == Phase::ready) {
                onReady(*s.store_);
            }
        },
        Qt::QueuedConnection);
}

void SharedStore::flushAtQuit() {
    auto& s = instance();
    if (!s.store_) {
        return;
    }
    if (!s.quitDeadline_) {
        s.quitDeadline_ = QDeadlineTimer(QuitFlushLimit);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        s.quitDeadline_->remainingTimeAsDuration());
    StoreIo& io = *s.store_->io_;
    io.writePending();
    if (!io.waitIdle(left)) {
        io.abandon();
    }
}

} // namespace detail

SharedLoadHold::SharedLoadHold() {
    detail::SharedStore::instance().hold();
}

SharedLoadHold::~SharedLoadHold() {
    detail::SharedStore::instance().release();
}

} // namespace orvane
