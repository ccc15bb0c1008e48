#pragma once

#include "engine/calculator_engine.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::detail {

// The kept stack's text, version 1, one item a line:
//   orvane-state 1
//   model binary         or decimal
//   lastx <value or none>
//   memory <six values or none>
//   stack <n>            then n values, the deepest first
//   history <count>      then each snapshot, newest first:
//   undo <n> <kept>      its deepest <kept> values are those of the stack written just before
//                        it; its other n - kept values follow, the deepest first
//   end
// Values are in the exact text of the model named (number::writeExact), so they read back as
// the same values (a binary one bit for bit, a decimal one with all its digits, though 1.10
// may come back as 1.1); a snapshot costs only the values it does not share with the one after
// it.
inline constexpr std::string_view StateHeader = "orvane-state 1";

// The whole text of `state`; nothing when it holds more values than a load would take back.
// Only reads the state's stacks, so another thread may run it while the thread that owns them
// keeps them alive.
std::optional<std::string> stateText(const EngineState& state);

// The state in `text`, its stacks sharing nodes as the engine's do; nothing unless the text is
// whole and of this version and model, every value parses and every count holds.
std::optional<EngineState> parseStateText(std::string_view text);

// The kept stack's file. Every access is made on one thread at a time and never waits on the
// file's kind: a FIFO, a device, a link or a folder at its name is not read or written.
class StateFile {
public:
    // A bigger file is not the app's: it is set aside unread.
    static constexpr std::size_t MaxBytes = std::size_t{256} << 20;

    enum class Found { nothing, state, unreadable };
    struct Loaded {
        Found found = Found::nothing;
        EngineState state;
        // Where an unreadable file was moved; empty when it could not be moved.
        QString setAside;
    };

    explicit StateFile(QString path);

    const QString& path() const noexcept { return path_; }

    // Reads the file, after removing the new files of saves killed half-way. One that cannot be
    // read as a state is moved aside under a new name beside it, so that no save replaces it;
    // while it cannot be moved, save() writes nothing.
    Loaded load();

    // Replaces the file by `text` in one step (a new file beside it, synced, then renamed over
    // it), so that a crash at any moment leaves the old file or the new one. False when nothing
    // was written: a full disk, a read-only folder, or something not a regular file at its name.
    bool save(std::string_view text);

    // Deletes the file (never a folder or what a link leads to); true when none is left.
    bool remove();

private:
    QString path_;
    bool blocked_ = false;
};

// The state file beside the settings file at `settingsPath`: its name with the suffix ".state".
QString stateFilePath(const QString& settingsPath);

} // namespace orvane::detail
