#pragma once

#include <QDeadlineTimer>

#include <optional>

class QCoreApplication;

namespace orvane::detail {

class StoreIo;

// Keeps the last writes from being cut short when the application ends. The window is gone by
// then: what is still being written gets a little while to reach storage, but storage that
// never answers must not keep the process from ending.
class QuitFlush {
public:
    // Makes `app` call `flushAll` when it is about to quit, and again when the application
    // object goes away without an event loop having quit. Only the first call does anything.
    void hook(QCoreApplication* app, void (*flushAll)());

    // Tries the changes `io` could not write yet once more, and blocks until it has done every
    // write it was given, within one time limit that every call shares from the first on; past
    // it, what is left is abandoned.
    void flush(StoreIo& io);

private:
    bool hooked_ = false;
    std::optional<QDeadlineTimer> deadline_;
};

} // namespace orvane::detail
