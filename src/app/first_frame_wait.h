#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace orvane {

// Runs `then` once, right after the first frame of a window is on screen, so that the work it
// starts never competes with that frame. Whether the window waits to be shown is decided from
// the event loop, since a window is usually shown right after it is made: if it does not, `then`
// runs at once; if it does, after its first Expose, and after a second at the latest. The wait
// is a child of the window: if the window goes first, `then` never runs, and is destroyed with it.
class FirstFrameWait : public QObject {
public:
    FirstFrameWait(QWidget* window, std::function<void()> then);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();
    void fire();

    QWidget* window_ = nullptr; // the parent, so it outlives the wait
    std::function<void()> then_;
};

} // namespace orvane
