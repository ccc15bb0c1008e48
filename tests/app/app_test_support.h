#pragma once

#include "app/preferences_store.h"
#include "app/settings.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>

#include <memory>

namespace orvane {

// How QCOMPARE prints a settings record.
inline char* toString(const Settings& s) {
    return QTest::toString(QStringLiteral("{decimalPlaces %1, thousandsSep %2, hapticEnabled %3, "
                                          "themeMode %4, undoLimit %5, keepStack %6, angleUnit %7, "
                                          "notation %8, numberModel %9}")
                               .arg(s.decimalPlaces)
                               .arg(s.thousandsSep)
                               .arg(s.hapticEnabled)
                               .arg(toStoredString(s.themeMode))
                               .arg(s.undoLimit)
                               .arg(s.keepStack)
                               .arg(toStoredString(s.angleUnit), toStoredString(s.notation),
                                    toStoredString(s.numberModel)));
}

} // namespace orvane

Q_DECLARE_METATYPE(orvane::Settings)

namespace orvane::test {

// Runs the event loop until every call queued on it so far has run: after it, an answer that
// was on its way has arrived, so its absence shows that none was.
inline bool eventLoopTurn() {
    bool marker = false;
    QTimer::singleShot(0, [&] { marker = true; });
    return QTest::qWaitFor([&] { return marker; });
}

// Waits until the shared store has loaded and every write made so far is on disk.
inline bool waitForSharedStore(QObject* context) {
    bool flushed = false;
    PreferencesStore::obtainShared(context, [&](PreferencesStore& s) {
        s.flush();
        flushed = true;
    });
    return QTest::qWaitFor([&] { return flushed; });
}

// What the shared store's file holds on disk, read from a copy at `copyPath`: Qt caches what
// it read of a path, so opening the same path again would not show the disk.
inline std::unique_ptr<PreferencesStore> storedOnDisk(QObject* context, const QString& path,
                                                      const QString& copyPath) {
    if (!waitForSharedStore(context)) {
        return nullptr;
    }
    QFile::remove(copyPath);
    if (!QFile::copy(path, copyPath)) {
        return nullptr;
    }
    return PreferencesStore::openFile(copyPath);
}

} // namespace orvane::test
