#include "display/angle_indicator.h"

#include <QPainter>

#include <cmath>

namespace orvane {

std::string_view angleUnitText(AngleUnit unit) {
    switch (unit) {
    case AngleUnit::radians:
        return "RAD";
    case AngleUnit::gradians:
        return "GRAD";
    case AngleUnit::degrees:
        break;
    }
    return "DEG";
}

std::string_view angleUnitSpoken(AngleUnit unit) {
    switch (unit) {
    case AngleUnit::radians:
        return "Angle unit: radians";
    case AngleUnit::gradians:
        return "Angle unit: gradians";
    case AngleUnit::degrees:
        break;
    }
    return "Angle unit: degrees";
}

namespace detail {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

AngleUnitLabel::AngleUnitLabel(const QFont& font, const QColor& color, QWidget* parent)
    : QLabel(parent)
    , color_(color) {
    setFont(font);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    takeUnit(unit_);
}

void AngleUnitLabel::setUnit(AngleUnit unit) {
    if (unit != unit_) {
        takeUnit(unit);
    }
}

void AngleUnitLabel::takeUnit(AngleUnit unit) {
    unit_ = unit;
    const QString text = qs(angleUnitText(unit));
    setText(text);
    setAccessibleName(qs(angleUnitSpoken(unit)));
    drawn_ = DrawnText::of(text, font());
    resize(static_cast<int>(std::ceil(drawn_.size.width())),
           static_cast<int>(std::ceil(drawn_.size.height())));
}

void AngleUnitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_);
    drawText(painter, drawn_, QPointF(0, 0));
}

} // namespace detail
} // namespace orvane
