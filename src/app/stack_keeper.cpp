#include "app/stack_keeper.h"

#include "app/config_location.h"
#include "app/state_file.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <utility>

namespace orvane {

// The thread that reads and writes the file, and what lives on it.
struct StackKeeper::Worker {
    QThread thread;
    QObject* context = new QObject; // lives on `thread`, deleted when it finishes
    // Set on `thread`; the path is also read by filePath().
    std::optional<detail::ConfigLocation> location;
    std::optional<detail::StateFile> file;
    mutable QMutex pathMutex;
    QString path;
    std::atomic<int> written = 0;

    void open(const QString& settingsPath) {
        QString settings = settingsPath;
        if (settings.isEmpty()) {
            location.emplace();
            settings = location->filePath();
        }
        if (settings.isEmpty()) {
            return;
        }
        file.emplace(detail::stateFilePath(settings));
        const QMutexLocker lock(&pathMutex);
        path = file->path();
    }

    bool save(const EngineState& state) {
        if (!file) {
            return false;
        }
        const auto text = detail::stateText(state);
        // The settings folder may not be there yet on a first run.
        if (!text || !QDir().mkpath(QFileInfo(file->path()).path()) || !file->save(*text)) {
            return false;
        }
        ++written;
        return true;
    }

    void post(std::function<void()> f) {
        QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
    }

    bool waitIdle(std::chrono::milliseconds limit) {
        auto done = std::make_shared<QSemaphore>();
        post([done] { done->release(); });
        return done->tryAcquire(1, static_cast<int>(limit.count()));
    }
};

StackKeeper::StackKeeper(const QString& settingsPath, std::function<EngineState()> snapshot,
                         QObject* parent)
    : QObject(parent)
    , snapshot_(std::move(snapshot))
    , settingsPath_(settingsPath) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &StackKeeper::startSave);
}

StackKeeper::Worker& StackKeeper::worker() {
    // Started only once keeping is wanted: a start with it off makes no thread.
    if (!worker_) {
        worker_ = std::make_unique<Worker>();
        Worker& w = *worker_;
        w.context->moveToThread(&w.thread);
        connect(&w.thread, &QThread::finished, w.context, &QObject::deleteLater);
        w.thread.setObjectName(QStringLiteral("orvane-stack-file"));
        w.thread.start();
        w.post([&w, path = settingsPath_] { w.open(path); });
    }
    return *worker_;
}

StackKeeper::~StackKeeper() {
    if (!worker_) {
        return;
    }
    flush();
    Worker& w = *worker_;
    // Quit from the thread itself, after every task posted: a save under way reads inFlight_.
    w.post([&w] {
        w.file.reset();
        w.location.reset();
        w.thread.quit();
    });
    w.thread.wait();
}

void StackKeeper::start(std::function<void(Loaded)> onLoaded) {
    enabled_ = true;
    // No save until the file is read: it would replace what is still to be read.
    loading_ = true;
    Worker& w = worker();
    w.post([this, &w, onLoaded = std::move(onLoaded)] {
        auto loaded = std::make_shared<detail::StateFile::Loaded>();
        if (w.file) {
            *loaded = w.file->load();
        }
        // The stacks were built here and are handed over whole: nothing else refers to them.
        QMetaObject::invokeMethod(
            this,
            [this, loaded, onLoaded] {
                loading_ = false;
                Loaded result;
                result.unreadable = loaded->found == detail::StateFile::Found::unreadable;
                if (loaded->found == detail::StateFile::Found::state) {
                    result.state = std::move(loaded->state);
                }
                onLoaded(std::move(result));
                if (dirty_ && !timer_.isActive()) {
                    timer_.start(SaveDelay);
                }
            },
            Qt::QueuedConnection);
    });
}

void StackKeeper::setEnabled(bool on) {
    if (on) {
        enabled_ = true;
        changed();
        return;
    }
    enabled_ = false;
    dirty_ = false;
    timer_.stop();
    Worker& w = worker();
    w.post([&w] {
        if (w.file) {
            w.file->remove();
        }
    });
}

void StackKeeper::changed() {
    if (!enabled_) {
        return;
    }
    dirty_ = true;
    if (!inFlight_ && !timer_.isActive()) {
        timer_.start(SaveDelay);
    }
}

void StackKeeper::startSave() {
    if (enabled_ && dirty_ && !inFlight_ && !loading_) {
        postSave();
    }
}

void StackKeeper::postSave() {
    dirty_ = false;
    inFlight_ = std::make_unique<const EngineState>(snapshot_());
    const EngineState* state = inFlight_.get();
    const quint64 serial = ++serial_;
    Worker& w = worker();
    w.post([this, &w, state, serial] {
        const bool ok = w.save(*state);
        QMetaObject::invokeMethod(
            this, [this, serial, ok] { saved(serial, ok); }, Qt::QueuedConnection);
    });
}

void StackKeeper::saved(quint64 serial, bool ok) {
    if (serial != serial_ || !inFlight_) {
        return; // flush() has already settled it
    }
    // Released here, on the thread that owns the engine's nodes.
    inFlight_.reset();
    if (!enabled_) {
        return;
    }
    if (!ok) {
        // The file keeps the last state that could be written; this one is tried again.
        dirty_ = true;
        timer_.start(RetryDelay);
    } else if (dirty_) {
        timer_.start(SaveDelay);
    }
}

bool StackKeeper::flush(std::chrono::milliseconds limit) {
    if (!worker_) {
        return true;
    }
    Worker& w = *worker_;
    if (inFlight_) {
        if (!w.waitIdle(limit)) {
            return false;
        }
        inFlight_.reset();
    }
    // Queued after a read still under way, so that the file is read before it is replaced.
    if (enabled_ && dirty_) {
        timer_.stop();
        postSave();
    }
    const bool idle = w.waitIdle(limit);
    if (idle) {
        inFlight_.reset();
    }
    return idle;
}

QString StackKeeper::filePath() const {
    if (!worker_) {
        return {};
    }
    const QMutexLocker lock(&worker_->pathMutex);
    return worker_->path;
}

int StackKeeper::savesWritten() const {
    return worker_ ? worker_->written.load() : 0;
}

} // namespace orvane
