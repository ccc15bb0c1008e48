#include "display/corner_label.h"

#include <QPainter>

#include <cmath>

namespace orvane::detail {

CornerLabel::CornerLabel(const QFont& font, const QColor& color, QWidget* parent)
    : QLabel(parent)
    , color_(color) {
    setFont(font);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Nothing to lay out yet: a layout here would load the font before the window is mapped.
    drawn_ = DrawnText{QString(), font, {}, QSizeF()};
}

void CornerLabel::setCornerText(const QString& text) {
    if (text == drawn_.text) {
        return;
    }
    setText(text);
    drawn_ = DrawnText::of(text, font());
    image_ = QImage();
    resize(static_cast<int>(std::ceil(drawn_.size.width())),
           static_cast<int>(std::ceil(drawn_.size.height())));
}

void CornerLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // At a fractional pixel ratio the glyphs would land a device pixel apart in an image and
    // on the window, so they are drawn directly there.
    if (ratio != std::floor(ratio)) {
        painter.setPen(color_);
        drawText(painter, drawn_, QPointF(0, 0));
        return;
    }
    if (image_.isNull() || image_.devicePixelRatio() != ratio) {
        // The rows under a corner are the panel's colour there, so an opaque image draws the
        // same pixels as the glyphs would.
        image_ = QImage(size() * static_cast<int>(ratio), QImage::Format_RGB32);
        image_.setDevicePixelRatio(ratio);
        image_.fill(QColor::fromRgba(panel::Background));
        QPainter onImage(&image_);
        onImage.setPen(color_);
        drawText(onImage, drawn_, QPointF(0, 0));
    }
    painter.drawImage(QPointF(0, 0), image_);
}

} // namespace orvane::detail
