#include "app/preferences_store.h"

#include "app/quit_flush.h"
#include "app/store_io.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <limits>
#include <utility>
#include <vector>

namespace orvane {

namespace detail {

namespace {

bool isDecimalInteger(const QString& text) {
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    if (text.size() == start) {
        return false;
    }
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::int64_t> intFromStored(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() >
            static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return value.toLongLong();
    case QMetaType::QString: {
        const QString text = value.toString();
        if (!isDecimalInteger(text)) {
            return std::nullopt;
        }
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok, 10);
        return ok ? std::optional<std::int64_t>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> boolFromStored(const QVariant& value) {
    if (value.metaType().id() == QMetaType::Bool) {
        return value.toBool();
    }
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == u"true") {
            return true;
        }
        if (text == u"false") {
            return false;
        }
    }
    return std::nullopt;
}

std::optional<QString> stringFromStored(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QString) {
        return value.toString();
    }
    return std::nullopt;
}

// The process's one shared store and the requests waiting for its load. Touched on the UI
// thread only; the load's result comes back there as a queued call.
// Runs `start` once, right after the first frame of the window being shown is on screen, so
// that the settings never compete with it; at once where no window waits to be shown, and
// after a second at the latest.
class AfterFirstFrame : public QObject {
public:
    static void run(QCoreApplication* app, std::function<void()> start) {
        auto* self = new AfterFirstFrame(app, std::move(start));
        // Decided from the event loop: the window is usually shown right after the first request.
        QTimer::singleShot(0, self, [self] { self->watch(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // The window paints while it handles this event: start right after it.
            QTimer::singleShot(0, this, [this] { fire(); });
        }
        return false;
    }

private:
    AfterFirstFrame(QCoreApplication* app, std::function<void()> start)
        : QObject(app)
        , start_(std::move(start)) {}

    void watch() {
        if (qobject_cast<QGuiApplication*>(parent())) {
            for (QWindow* w : QGuiApplication::topLevelWindows()) {
                if (w->isVisible() && !w->isExposed()) {
                    w->installEventFilter(this);
                    QTimer::singleShot(1000, this, [this] { fire(); });
                    return;
                }
            }
        }
        fire();
    }

    void fire() {
        if (start_) {
            std::exchange(start_, nullptr)();
            deleteLater();
        }
    }

    std::function<void()> start_;
};

struct SharedStore {
    enum class Phase { idle, loading, ready, failed };

    struct Request {
        QPointer<QObject> context;
        std::function<void(PreferencesStore&)> onReady;
    };

    Phase phase = Phase::idle;
    QString path; // empty: the platform's store
    std::unique_ptr<PreferencesStore> store;
    std::vector<Request> waiting;
    // Bumped when a test points the store elsewhere, so that answers for the old one are dropped.
    quint64 generation = 0;
    int loadsStarted = 0;
    QuitFlush quitFlush;

    static SharedStore& instance() {
        // Never destroyed: the store lives until the process ends, and its last writes are
        // flushed at quit (QuitFlush), while Qt is still fully there.
        static auto* shared = new SharedStore;
        return *shared;
    }

    static void flushAll() {
        auto& s = instance();
        if (s.store) {
            s.quitFlush.flush(*s.store->io_);
        }
    }

    void request(QObject* context, std::function<void(PreferencesStore&)> onReady) {
        auto* app = QCoreApplication::instance();
        if (!context || !app) {
            return;
        }
        switch (phase) {
        case Phase::ready:
            deliverLater(context, std::move(onReady));
            return;
        case Phase::loading:
            waiting.push_back({context, std::move(onReady)});
            return;
        case Phase::idle: {
            waiting.push_back({context, std::move(onReady)});
            phase = Phase::loading;
            const quint64 gen = generation;
            AfterFirstFrame::run(app, [gen, app] {
                if (auto& s = instance(); s.generation == gen && !s.store) {
                    s.startLoad(app);
                }
            });
            return;
        }
        case Phase::failed:
            return;
        }
    }

    void startLoad(QCoreApplication* app) {
        quitFlush.hook(app, &SharedStore::flushAll);
        phase = Phase::loading;
        ++loadsStarted;
        store.reset(new PreferencesStore(path));
        const quint64 gen = generation;
        // The application outlives this task: its destruction waits for the store or abandons it
        // (flushAll).
        store->io_->load([gen, app](LoadResult loaded) {
            QMetaObject::invokeMethod(
                app,
                [gen, result = std::move(loaded)]() mutable {
                    instance().finishLoad(gen, std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    void finishLoad(quint64 gen, LoadResult result) {
        if (gen != generation || phase != Phase::loading) {
            return;
        }
        if (!result.ok) {
            // Nothing is ever written to storage that could not be read: the app keeps its
            // start values and the file stays as it is.
            phase = Phase::failed;
            waiting.clear();
            store.reset();
            return;
        }
        store->cache_ = std::move(result.values);
        phase = Phase::ready;
        const std::vector<Request> requests = std::exchange(waiting, {});
        for (const Request& r : requests) {
            if (gen != generation) {
                return; // a callback pointed the shared store elsewhere
            }
            if (r.context) {
                r.onReady(*store);
            }
        }
    }

    void deliverLater(QObject* context, std::function<void(PreferencesStore&)> onReady) {
        const quint64 gen = generation;
        // Queued on the context object: if it is deleted first, the call is dropped with it.
        QMetaObject::invokeMethod(
            context,
            [gen, onReady = std::move(onReady)] {
                auto& s = instance();
                if (gen == s.generation && s.phase == Phase::ready) {
                    onReady(*s.store);
                }
            },
            Qt::QueuedConnection);
    }

    void reset(const QString& newPath) {
        if (store) {
            store->flush();
            store.reset();
        }
        waiting.clear();
        phase = Phase::idle;
        path = newPath;
        ++generation;
    }
};

} // namespace detail

PreferencesStore::PreferencesStore(const QString& path)
    : io_(std::make_unique<detail::StoreIo>(path)) {}

PreferencesStore::~PreferencesStore() = default;

void PreferencesStore::obtainShared(QObject* context,
                                    std::function<void(PreferencesStore&)> onReady) {
    detail::SharedStore::instance().request(context, std::move(onReady));
}

std::optional<QString> PreferencesStore::readString(QAnyStringView key) const {
    return detail::stringFromStored(cache_.value(key.toString()));
}

std::optional<std::int64_t> PreferencesStore::readInt(QAnyStringView key) const {
    return detail::intFromStored(cache_.value(key.toString()));
}

std::optional<bool> PreferencesStore::readBool(QAnyStringView key) const {
    return detail::boolFromStored(cache_.value(key.toString()));
}

void PreferencesStore::writeString(QAnyStringView key, const QString& value) {
    write(key, value);
}

void PreferencesStore::writeInt(QAnyStringView key, std::int64_t value) {
    write(key, QVariant::fromValue(static_cast<qlonglong>(value)));
}

void PreferencesStore::writeBool(QAnyStringView key, bool value) {
    write(key, value);
}

void PreferencesStore::write(QAnyStringView key, QVariant value) {
    const QString k = key.toString();
    cache_.insert(k, value);
    // At once, so that a value survives the process being killed a moment later. A failed
    // write is dropped, not tried again with the next one: by then another window may have
    // stored a newer value under the key.
    io_->write(k, value);
}

bool PreferencesStore::flush(std::optional<std::chrono::milliseconds> limit) {
    return io_->waitIdle(limit);
}

std::unique_ptr<PreferencesStore> PreferencesStore::openFile(const QString& path) {
    std::unique_ptr<PreferencesStore> store(new PreferencesStore(path));
    detail::LoadResult result;
    store->io_->load([&result](detail::LoadResult loaded) { result = std::move(loaded); });
    store->flush();
    if (!result.ok) {
        return nullptr;
    }
    store->cache_ = std::move(result.values);
    return store;
}

void PreferencesStore::useFileForShared(const QString& path) {
    detail::SharedStore::instance().reset(path);
}

int PreferencesStore::sharedLoadsStarted() {
    return detail::SharedStore::instance().loadsStarted;
}

} // namespace orvane
