#include "app/shared_store.h"

#include "app/preferences_store.h"
#include "app/quit_flush.h"
#include "app/store_io.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace orvane {

namespace detail {

// The process's one shared store and the requests waiting for its load. Touched on the UI
// thread only; the load's result comes back there as a queued call.
class SharedStore {
public:
    // The one instance. It is never destroyed: the shared store lives until the process ends,
    // and the store's thread must not be joined during static destruction, after Qt has gone.
    // Its last writes are flushed at quit instead, while Qt is still fully there (QuitFlush).
    static SharedStore& instance() {
        static auto* shared = new SharedStore;
        return *shared;
    }

    void request(QObject* context, std::function<void(PreferencesStore&)> onReady) {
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

    void hold() { ++holds_; }

    void release() {
        --holds_;
        startUnlessHeld();
    }

    // The shared store is kept at `path` from now on (empty: the platform's store).
    void reset(const QString& path) {
        if (store_) {
            store_->flush();
            store_.reset();
        }
        waiting_.clear();
        phase_ = Phase::idle;
        path_ = path;
        ++generation_;
    }

    int loadsStarted() const noexcept { return loadsStarted_; }

private:
    // waiting: requests are queued and the load waits for the event loop or for a hold to go.
    enum class Phase { idle, waiting, loading, ready, failed };

    struct Request {
        QPointer<QObject> context;
        std::function<void(PreferencesStore&)> onReady;
    };

    SharedStore() = default;

    static void flushAll() {
        auto& s = instance();
        if (s.store_) {
            s.quitFlush_.flush(*s.store_->io_);
        }
    }

    void startUnlessHeld() {
        if (phase_ == Phase::waiting && holds_ == 0) {
            startLoad();
        }
    }

    void startLoad() {
        auto* app = QCoreApplication::instance();
        if (!app) {
            return;
        }
        quitFlush_.hook(app, &SharedStore::flushAll);
        phase_ = Phase::loading;
        ++loadsStarted_;
        store_.reset(new PreferencesStore(path_));
        const quint64 gen = generation_;
        // The application outlives this task: its destruction waits for the store or abandons
        // it (flushAll).
        store_->io_->load([gen, app](LoadResult loaded) {
            QMetaObject::invokeMethod(
                app,
                [gen, result = std::move(loaded)]() mutable {
                    instance().finishLoad(gen, std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    void finishLoad(quint64 gen, LoadResult result) {
        if (gen != generation_ || phase_ != Phase::loading) {
            return;
        }
        if (!result.ok) {
            // Nothing is ever written to storage that could not be read: the app keeps its
            // start values and the file stays as it is.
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

    void deliverLater(QObject* context, std::function<void(PreferencesStore&)> onReady) {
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

    Phase phase_ = Phase::idle;
    QString path_; // empty: the platform's store
    std::unique_ptr<PreferencesStore> store_;
    std::vector<Request> waiting_;
    int holds_ = 0;
    // Bumped when a test points the store elsewhere, so that answers for the old one are dropped.
    quint64 generation_ = 0;
    int loadsStarted_ = 0;
    QuitFlush quitFlush_;
};

} // namespace detail

SharedLoadHold::SharedLoadHold() {
    detail::SharedStore::instance().hold();
}

SharedLoadHold::~SharedLoadHold() {
    detail::SharedStore::instance().release();
}

void PreferencesStore::obtainShared(QObject* context,
                                    std::function<void(PreferencesStore&)> onReady) {
    detail::SharedStore::instance().request(context, std::move(onReady));
}

void PreferencesStore::useFileForShared(const QString& path) {
    detail::SharedStore::instance().reset(path);
}

int PreferencesStore::sharedLoadsStarted() {
    return detail::SharedStore::instance().loadsStarted();
}

} // namespace orvane
