/*
 * Turns an angle unit into its short and spoken texts, and keeps a corner label's stored unit,
 * visible text and accessible name in step by changing them together in takeUnit().
 */
#include "display/angle_indicator.h"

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

// The length is passed because a string_view need not end in a null.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

AngleUnitLabel::AngleUnitLabel(const QFont& font, const QColor& color, QWidget* parent)
    : CornerLabel(font, color, parent) {
    // Calls takeUnit() directly: setUnit() would find degrees already stored and leave the label
    // blank.
    takeUnit(unit_);
}

void AngleUnitLabel::setUnit(AngleUnit unit) {
    if (unit != unit_) {
        takeUnit(unit);
    }
}

void AngleUnitLabel::takeUnit(AngleUnit unit) {
    unit_ = unit;
    setCornerText(qs(angleUnitText(unit)));
    setAccessibleName(qs(angleUnitSpoken(unit)));
}

} // namespace detail
} // namespace orvane
