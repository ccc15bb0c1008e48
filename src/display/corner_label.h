#pragma once

#include "display/drawn_text.h"

#include <QColor>
#include <QImage>
#include <QLabel>

namespace orvane::detail {

// A small dim text in a corner of the panel (the depth, the angle unit): a static text to
// accessibility clients, transparent to the mouse. It lies over a row and is drawn again
// whenever that row is, on most keys, so it copies an image of its text on the panel's colour,
// made once per text, where a plain label would lay its text out and blend each glyph.
class CornerLabel : public QLabel {
public:
    CornerLabel(const QFont& font, const QColor& color, QWidget* parent);

    // Shows `text` and takes its size; does nothing when it is already shown.
    void setCornerText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DrawnText drawn_;
    QColor color_;
    // The text on the panel's colour at the pixel ratio it was last painted at.
    QImage image_;
};

} // namespace orvane::detail
