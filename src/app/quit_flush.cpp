#include "app/quit_flush.h"

#include "app/store_io.h"

#include <QCoreApplication>

#include <chrono>

namespace orvane::detail {

namespace {

// How long the last writes may take once the window has closed. Longer than a write waits for
// another window's lock, so such a wait never keeps the process from ending. A settings file
// of ordinary size is written in milliseconds.
constexpr std::chrono::milliseconds QuitFlushLimit{3000};

} // namespace

void QuitFlush::hook(QCoreApplication* app, void (*flushAll)()) {
    if (hooked_) {
        return;
    }
    hooked_ = true;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, flushAll);
    qAddPostRoutine(flushAll);
}

void QuitFlush::flush(StoreIo& io) {
    if (!deadline_) {
        deadline_ = QDeadlineTimer(QuitFlushLimit);
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_->remainingTimeAsDuration());
    io.writePending();
    if (!io.waitIdle(left)) {
        io.abandon();
    }
}

} // namespace orvane::detail
