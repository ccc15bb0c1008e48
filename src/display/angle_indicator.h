#pragma once

#include "display/corner_label.h"
#include "engine/scientific.h"

#include <string_view>

namespace orvane {

// The angle unit as the panel's corner shows it: "DEG", "RAD" or "GRAD".
std::string_view angleUnitText(AngleUnit unit);
// The same for a screen reader: "Angle unit: degrees", "… radians", "… gradians".
std::string_view angleUnitSpoken(AngleUnit unit);

namespace detail {

// The corner's unit, named for accessibility clients by angleUnitSpoken().
class AngleUnitLabel : public CornerLabel {
public:
    // Dim and small, in `font` and `color`.
    AngleUnitLabel(const QFont& font, const QColor& color, QWidget* parent);

    // Shows `unit` and takes its size; does nothing when it is already shown.
    void setUnit(AngleUnit unit);
    AngleUnit unit() const noexcept { return unit_; }

private:
    void takeUnit(AngleUnit unit);

    AngleUnit unit_ = AngleUnit::degrees;
};

} // namespace detail
} // namespace orvane
