#pragma once

#include "engine/calculator_engine.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// Keeps the engine's state in a file of its own between runs while the user wants it: the file
// is read once at start, written on a thread of its own within a moment of each change, and
// deleted when keeping is turned off. A key only marks the state changed; the copy is taken
// later, once for every key pressed meanwhile, and costs O(undo history) whatever the depth.
// Use it on the UI thread only.
class StackKeeper : public QObject {
    Q_OBJECT

public:
    // How long after a change its save starts; the changes made until then go with it.
    static constexpr std::chrono::milliseconds SaveDelay{200};
    // How long a save that failed (a full disk, a read-only folder) waits to be tried again.
    static constexpr std::chrono::milliseconds RetryDelay{3000};

    // What was read at start: the state, or nothing, and whether a file was there that could
    // not be read (it is then kept aside under a new name).
    struct Loaded {
        std::optional<EngineState> state;
        bool unreadable = false;
    };

    // The state file sits beside the settings file at `settingsPath` (empty: the platform's);
    // `snapshot` gives the state to save when a save starts. Keeping starts off.
    StackKeeper(const QString& settingsPath, std::function<EngineState()> snapshot,
                QObject* parent = nullptr);
    // Saves a change not yet saved and waits for every save begun.
    ~StackKeeper() override;

    // Turns keeping on and reads the saved state; onLoaded gets it later, on this thread, while
    // the keeper exists. A change made meanwhile is saved once onLoaded has run.
    void start(std::function<void(Loaded)> onLoaded);
    // On: the state as it is now is saved soon. Off: nothing more is saved, and the file is
    // deleted once a save under way has ended.
    void setEnabled(bool on);
    bool enabled() const noexcept { return enabled_; }
    // The state has changed; with keeping on, it is saved within SaveDelay plus one save.
    void changed();

    // Saves a change not yet saved, then blocks until every save and deletion asked for so far
    // has ended, or `limit` has passed (false then).
    bool flush(std::chrono::milliseconds limit = std::chrono::milliseconds{3000});

    // Test seams: the state file (empty until known, for the platform's settings), and how many
    // saves have reached the file.
    QString filePath() const;
    int savesWritten() const;

private:
    struct Worker;

    Worker& worker();
    void startSave();
    // Posts a save of the state as it is now; the caller has checked that one is due.
    void postSave();
    void saved(quint64 serial, bool ok);

    std::function<EngineState()> snapshot_;
    QString settingsPath_;
    std::unique_ptr<Worker> worker_;
    QTimer timer_;
    bool enabled_ = false;
    bool dirty_ = false;
    // The saved state is being read (start()).
    bool loading_ = false;
    // The state being written, read by the worker until its save ends; changed only here.
    std::unique_ptr<const EngineState> inFlight_;
    quint64 serial_ = 0;
};

} // namespace orvane
