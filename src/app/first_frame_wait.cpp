#include "app/first_frame_wait.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace orvane {

namespace {

// Longer than any first frame takes; a window that is never exposed (minimised at start, on a
// desktop that does not map it) does not hold the work back for ever.
constexpr int LongestWaitMs = 1000;

} // namespace

FirstFrameWait::FirstFrameWait(QWidget* window, std::function<void()> then)
    : QObject(window)
    , window_(window)
    , then_(std::move(then)) {
    QTimer::singleShot(0, this, [this] { watch(); });
}

bool FirstFrameWait::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
        // The window paints while it handles this event: run right after it.
        QTimer::singleShot(0, this, [this] { fire(); });
    }
    return false;
}

void FirstFrameWait::watch() {
    QWindow* w = window_->windowHandle();
    if (w && w->isVisible() && !w->isExposed()) {
        w->installEventFilter(this);
        QTimer::singleShot(LongestWaitMs, this, [this] { fire(); });
        return;
    }
    fire();
}

void FirstFrameWait::fire() {
    if (then_) {
        std::exchange(then_, nullptr)();
        deleteLater();
    }
}

} // namespace orvane
