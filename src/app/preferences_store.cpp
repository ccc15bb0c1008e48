#include "app/preferences_store.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QMetaObject>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace orvane {

namespace detail {

// Owns one store's QSettings on a thread of its own, so that no file access happens on the
// UI thread. Tasks run one at a time, in the order they were posted.
class StoreIo {
public:
    explicit StoreIo(const QString& path) {
        worker_->moveToThread(&thread_);
        QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
        thread_.setObjectName(QStringLiteral("orvane-preferences"));
        thread_.start();
        runOnThread([this, path] { settings_ = openSettings(path); });
    }

    ~StoreIo() {
        // Quit from the thread itself, after every earlier task, so that none is dropped.
        runOnThread([this] {
            settings_.reset();
            thread_.quit();
        });
        thread_.wait();
    }

    StoreIo(const StoreIo&) = delete;
    StoreIo& operator=(const StoreIo&) = delete;

    // The task gets null when the storage was refused at open.
    void post(std::function<void(QSettings*)> task) {
        runOnThread([this, task = std::move(task)] { task(settings_.get()); });
    }

    void waitIdle() {
        QMetaObject::invokeMethod(
            worker_, [] {}, Qt::BlockingQueuedConnection);
    }

private:
    void runOnThread(std::function<void()> f) {
        QMetaObject::invokeMethod(worker_, std::move(f), Qt::QueuedConnection);
    }

    static std::unique_ptr<QSettings> openSettings(const QString& path) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        // Only our own file: Qt's native store would also open the organisation-wide and
        // system files, and one broken or blocking file there would fail or stall the load.
        const QString file =
            path.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                 QStringLiteral("/Orvane/Orvane.conf")
                           : path;
#else
        const QString file = path;
#endif
        // Opening a FIFO waits for a writer for ever, and Qt's save renames its new file over
        // whatever a link points to: only a regular file (or none yet) is ever read or written.
        if (!file.isEmpty()) {
            const QFileInfo info(file);
            if (info.exists() && !info.isFile()) {
                return nullptr;
            }
        }
        auto settings =
            file.isEmpty()
                ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                              QStringLiteral("Orvane"), QStringLiteral("Orvane"))
                : std::make_unique<QSettings>(file, QSettings::IniFormat);
        // Only the user's own settings count, not a system-wide file.
        settings->setFallbacksEnabled(false);
        // Qt's default, stated because it matters: a failed write never replaces the file.
        settings->setAtomicSyncRequired(true);
        return settings;
    }

    QThread thread_;
    QObject* worker_ = new QObject;       // lives on thread_, deleted when it finishes
    std::unique_ptr<QSettings> settings_; // created, used and destroyed on thread_
};

namespace {

struct LoadResult {
    bool ok = false;
    QHash<QString, QVariant> values;
};

// Runs on the store's thread, right after its QSettings has read the storage.
LoadResult readAll(QSettings* settings) {
    LoadResult result;
    result.ok = settings && settings->status() == QSettings::NoError;
    if (result.ok) {
        const QStringList keys = settings->allKeys();
        for (const QString& key : keys) {
            result.values.insert(key, settings->value(key));
        }
    }
    return result;
}

// Whether the settings text on disk holds exactly `keys` values, whole: one "key=value" line
// each besides section headers, and a last line that is not cut off.
bool isWholeIniFile(const QString& path, qsizetype keys) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = file.readAll();
    if (text.isEmpty()) {
        return keys == 0;
    }
    if (!text.endsWith('\n')) {
        return false;
    }
    qsizetype lines = 0;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('[')) {
            ++lines;
        }
    }
    return lines == keys;
}

// macOS and Windows keep the native format in their own stores, not in a file of ours.
bool isFileBacked(const QSettings& settings) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    constexpr bool nativeIsIni = true;
#else
    constexpr bool nativeIsIni = false;
#endif
    return nativeIsIni || settings.format() == QSettings::IniFormat;
}

// Writes the pending change. Qt 6.4 renames its temporary file over the settings file even when
// the last part of the text could not be written (a full disk), which would cut the file off.
// So the old file is first kept under a second name (a hard link: no space needed) and put back
// if what reached the disk is not whole.
void syncKeepingOldFile(QSettings& settings) {
    if (!isFileBacked(settings)) {
        settings.sync();
        return;
    }
    const std::filesystem::path target(settings.fileName().toStdU16String());
    std::filesystem::path kept = target;
    kept += ".orvane-old";
    std::error_code error;
    std::filesystem::remove(kept, error); // left behind by a process that was killed
    std::filesystem::create_hard_link(target, kept, error);
    const bool haveOld = !error;

    settings.sync();

    if (!haveOld) {
        return;
    }
    if (isWholeIniFile(settings.fileName(), settings.allKeys().size())) {
        std::filesystem::remove(kept, error);
    } else {
        std::filesystem::rename(kept, target, error);
    }
}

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
    bool flushHooked = false;

    static SharedStore& instance() {
        // Never destroyed: the store lives until the process ends, and its last writes are
        // flushed by the hooks below, while Qt is still fully there.
        static auto* shared = new SharedStore;
        return *shared;
    }

    static void flushAll() {
        if (auto& s = instance(); s.store) {
            s.store->flush();
        }
    }

    void hookFlushAtExit(QCoreApplication* app) {
        if (flushHooked) {
            return;
        }
        flushHooked = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &SharedStore::flushAll);
        // Also when the application object goes away without an event loop having quit.
        qAddPostRoutine(&SharedStore::flushAll);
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
        hookFlushAtExit(app);
        phase = Phase::loading;
        ++loadsStarted;
        store.reset(new PreferencesStore(path));
        const quint64 gen = generation;
        // The application outlives this task: its destruction waits for the store (flushAll).
        store->io_->post([gen, app](QSettings* settings) {
            QMetaObject::invokeMethod(
                app,
                [gen, result = readAll(settings)]() mutable {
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
    io_->post([k, value = std::move(value)](QSettings* settings) {
        if (!settings) {
            return;
        }
        settings->setValue(k, value);
        // At once, so that a value survives the process being killed a moment later. A failed
        // write is ignored; Qt tries the pending change again with the next one.
        detail::syncKeepingOldFile(*settings);
    });
}

void PreferencesStore::flush() {
    io_->waitIdle();
}

std::unique_ptr<PreferencesStore> PreferencesStore::openFile(const QString& path) {
    std::unique_ptr<PreferencesStore> store(new PreferencesStore(path));
    detail::LoadResult result;
    store->io_->post([&result](QSettings* settings) { result = detail::readAll(settings); });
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
