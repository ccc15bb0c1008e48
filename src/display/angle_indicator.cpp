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

} // namespace orvane
