#include "app/store_io.h"

#include "app/config_location.h"
#include "app/settings_file.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

namespace orvane::detail {

namespace {

// How long changes that could not be written wait before they are tried again: space on a full
// disk or a stuck writer's lock is seldom back at once, and a try costs one read of the file.
constexpr std::chrono::seconds RetryDelay{3};

} // namespace

// The thread, and the storage that is created, used and destroyed on it.
struct StoreIo::Thread {
    QThread thread;
    QObject* worker = new QObject; // lives on `thread`, deleted when it finishes
    QMutex abandonMutex;
    std::atomic<bool> abandoned = false;
    // One of the two, created and used on `thread`; the native store is also destroyed there.
    std::optional<SettingsFile> file;
    std::unique_ptr<QSettings> native;
    // Where the platform's file is, held for as long as the file is used by that name.
    std::optional<ConfigLocation> location;
    // Changes that could not be written yet, and the timer that tries them again; on `thread`.
    PendingChanges pending;
    QTimer* retry = nullptr;

    void open(const QString& path) {
        if (!path.isEmpty()) {
            file.emplace(path);
            return;
        }
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        // Only our own file: Qt's native store would also open the organisation-wide and
        // system files, and one broken or blocking file there would fail or stall the load.
        location.emplace();
        if (!location->filePath().isEmpty()) {
            file.emplace(location->filePath());
        }
        return;
#endif
        // macOS and Windows keep the native format in their own stores, not in a file of ours.
        native = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Orvane"), QStringLiteral("Orvane"));
        // Only the user's own settings count, not a system-wide store.
        native->setFallbacksEnabled(false);
    }

    LoadResult readAll() const {
        LoadResult result;
        if (file) {
            auto values = file->load();
            result.ok = values.has_value();
            result.values = std::move(values).value_or(QHash<QString, QVariant>());
        } else if (native) {
            result.ok = native->status() == QSettings::NoError;
            const QStringList keys = result.ok ? native->allKeys() : QStringList();
            for (const QString& key : keys) {
                result.values.insert(key, native->value(key));
            }
        }
        return result;
    }

    void write(const QString& key, const QVariant& value) {
        // The latest change of a key in this window replaces one still waiting.
        pending.insert(key, PendingChange{value, std::nullopt});
        writePending();
    }

    // Writes every change still waiting; what cannot be written waits for the next write, the
    // next retry or the flush at quit.
    void writePending() {
        if (pending.isEmpty() || abandoned) {
            return;
        }
        bool written = false;
        if (file) {
            written = file->write(pending);
        } else if (native) {
            for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
                native->setValue(it.key(), it->value);
            }
            native->sync();
            written = native->status() == QSettings::NoError;
        }
        if (written) {
            pending.clear();
            return;
        }
        if (pending.isEmpty()) {
            return;
        }
        if (!retry) {
            retry = new QTimer(worker);
            retry->setSingleShot(true);
            QObject::connect(retry, &QTimer::timeout, worker, [this] { writePending(); });
        }
        retry->start(RetryDelay);
    }
};

StoreIo::StoreIo(const QString& path)
    : thread_(std::make_unique<Thread>()) {
    Thread& t = *thread_;
    t.worker->moveToThread(&t.thread);
    QObject::connect(&t.thread, &QThread::finished, t.worker, &QObject::deleteLater);
    t.thread.setObjectName(QStringLiteral("orvane-preferences"));
    t.thread.start();
    runOnThread([&t, path] { t.open(path); });
}

StoreIo::~StoreIo() {
    // Quit from the thread itself, after every earlier task, so that none is dropped.
    Thread& t = *thread_;
    QMetaObject::invokeMethod(
        t.worker,
        [&t] {
            t.native.reset();
            t.thread.quit();
        },
        Qt::QueuedConnection);
    t.thread.wait();
}

void StoreIo::load(std::function<void(LoadResult)> done) {
    Thread& t = *thread_;
    runOnThread([&t, done = std::move(done)] {
        LoadResult result = t.readAll();
        const QMutexLocker lock(&t.abandonMutex);
        if (!t.abandoned) {
            done(std::move(result));
        }
    });
}

void StoreIo::write(const QString& key, const QVariant& value) {
    Thread& t = *thread_;
    runOnThread([&t, key, value] { t.write(key, value); });
}

void StoreIo::writePending() {
    Thread& t = *thread_;
    runOnThread([&t] { t.writePending(); });
}

bool StoreIo::waitIdle(std::optional<std::chrono::milliseconds> limit) {
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        thread_->worker, [done] { done->release(); }, Qt::QueuedConnection);
    return done->tryAcquire(1, limit ? static_cast<int>(limit->count()) : -1);
}

void StoreIo::abandon() {
    const QMutexLocker lock(&thread_->abandonMutex);
    thread_->abandoned = true;
}

void StoreIo::runOnThread(std::function<void()> f) {
    Thread& t = *thread_;
    QMetaObject::invokeMethod(
        t.worker,
        [&t, f = std::move(f)] {
            if (!t.abandoned) {
                f();
            }
        },
        Qt::QueuedConnection);
}

} // namespace orvane::detail
