/*
 * Answers reads from a hash in memory and passes writes on to a StoreIo, which does the storage
 * work. Values are kept as they were loaded or written and are converted only when read, so one of
 * the wrong type reads as absent. Requests for the shared instance go to SharedStore, while
 * openFile() builds a separate store and blocks until it is loaded.
 */
#include "app/preferences_store.h"

#include "app/shared_store.h"
#include "app/store_io.h"

#include <QMetaType>

#include <limits>
#include <utility>

namespace orvane {

namespace detail {

namespace {

// Stricter than QString::toLongLong(), which also takes surrounding spaces and a leading plus.
// Empty text and a lone "-" fail because no digit follows the start.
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
        // A value above the int64 maximum would turn negative in the conversion, so it counts as
        // absent.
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
        // Digits alone do not ensure the range: "9223372036854775808" passes the check above but
        // is one too large, and ok is false.
        return ok ? std::optional<std::int64_t>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The match is exact and case-sensitive: "True", "1" and the number 1 all read as absent.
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

} // namespace detail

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

int PreferencesStore::sharedLoadsFinished() {
    return detail::SharedStore::instance().loadsFinished();
}

PreferencesStore::PreferencesStore(const QString& path)
    : io_(std::make_unique<detail::StoreIo>(path)) {}

PreferencesStore::~PreferencesStore() = default;

std::optional<QString> PreferencesStore::readString(QAnyStringView key) const {
    // A missing key yields an invalid QVariant, which none of the converters accepts, so it needs
    // no check of its own here or in the other reads.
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
    // std::int64_t is long on some platforms and long long on others; the cast gives the variant
    // the same type on both.
    write(key, QVariant::fromValue(static_cast<qlonglong>(value)));
}

void PreferencesStore::writeBool(QAnyStringView key, bool value) {
    write(key, value);
}

// The typed writers all end here, so the cache and the storage are given the same key and value.
void PreferencesStore::write(QAnyStringView key, QVariant value) {
    const QString k = key.toString();
    cache_.insert(k, value);
    // At once, so that a value survives the process being killed a moment later.
    io_->write(k, value);
}

bool PreferencesStore::flush(std::optional<std::chrono::milliseconds> limit) {
    // The retries are queued before the wait, so that the wait covers them too.
    io_->writePending();
    return io_->waitIdle(limit);
}

std::unique_ptr<PreferencesStore> PreferencesStore::openFile(const QString& path) {
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<PreferencesStore> store(new PreferencesStore(path));
    detail::LoadResult result;
    // The callback fills a local by reference, so the flush below must have no limit: returning
    // before the load ended would leave the callback with a dangling reference.
    store->io_->load([&result](detail::LoadResult loaded) { result = std::move(loaded); });
    store->flush();
    if (!result.ok) {
        return nullptr;
    }
    store->cache_ = std::move(result.values);
    return store;
}

} // namespace orvane
