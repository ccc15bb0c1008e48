#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace orvane {

// On X11 Qt hands each frame to the server in shared memory, and before it paints over an
// area the server may still be reading it waits for a reply from the server. The next key's
// repaint would pay that round trip first. This takes it right after each frame instead, while
// the program is idle, so a repaint starts at once. Elsewhere it does nothing.
class IdleFrameSync : public QObject {
public:
    // `window` is a top-level widget; frames of other windows are left alone.
    explicit IdleFrameSync(QWidget* window);
    ~IdleFrameSync() override;

    // Whether the platform hands frames over as described (Qt's xcb platform).
    static bool wanted();

    // Idle waits done so far.
    int syncs() const noexcept { return syncs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QPointer<QWidget> window_;
    QBasicTimer timer_;
    // One pixel of the last frame, in window coordinates: an area just handed to the server.
    QPoint painted_;
    int syncs_ = 0;
};

} // namespace orvane
