#include "app/idle_frame_sync.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

namespace orvane {

IdleFrameSync::IdleFrameSync(QWidget* window)
    : QObject(window)
    , window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

IdleFrameSync::~IdleFrameSync() {
    if (auto* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool IdleFrameSync::wanted() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool IdleFrameSync::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == window_) {
            painted_ = widget->mapTo(window_, static_cast<QPaintEvent*>(event)->rect().topLeft());
            // A zero timer runs once the frame is flushed and nothing else waits.
            if (!timer_.isActive()) {
                timer_.start(0, this);
            }
        }
    }
    return false;
}

void IdleFrameSync::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    timer_.stop();
    if (!window_ || !window_->isVisible() || window_->testAttribute(Qt::WA_TranslucentBackground)) {
        return;
    }
    QBackingStore* store = window_->backingStore();
    const QWindow* handle = window_->windowHandle();
    if (!store || !handle || handle->format().hasAlpha()) {
        return;
    }
    // Beginning a paint of a pixel that was just handed over makes Qt wait for the server to
    // take it; nothing is drawn, so the pixel keeps what the frame put there.
    store->beginPaint(QRegion(painted_.x(), painted_.y(), 1, 1));
    store->endPaint();
    ++syncs_;
}

} // namespace orvane
