#pragma once

#include "display/drawn_text.h"
#include "engine/scientific.h"

#include <QLabel>

#include <string_view>

namespace orvane {

// The angle unit as the panel's corner shows it: "DEG", "RAD" or "GRAD".
std::string_view angleUnitText(AngleUnit unit);
// The same for a screen reader: "Angle unit: degrees", "… radians", "… gradians".
std::string_view angleUnitSpoken(AngleUnit unit);

namespace detail {

// The corner's unit: a static text to accessibility clients, named by angleUnitSpoken(). It
// lies over level 1's row and is drawn again whenever that row is, that is on nearly every key,
// so it draws glyphs laid out once per unit rather than laying its text out on each paint.
class AngleUnitLabel : public QLabel {
public:
    // Dim and small, in `font` and `color`, transparent to the mouse.
    AngleUnitLabel(const QFont& font, const QColor& color, QWidget* parent);

    // Shows `unit` and takes its size; does nothing when it is already shown.
    void setUnit(AngleUnit unit);
    AngleUnit unit() const noexcept { return unit_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void takeUnit(AngleUnit unit);

    AngleUnit unit_ = AngleUnit::degrees;
    DrawnText drawn_;
    QColor color_;
};

} // namespace detail
} // namespace orvane
