#pragma once

#include "engine/scientific.h"

#include <string_view>

namespace orvane {

// The angle unit as the panel's corner shows it: "DEG", "RAD" or "GRAD".
std::string_view angleUnitText(AngleUnit unit);
// The same for a screen reader: "Angle unit: degrees", "… radians", "… gradians".
std::string_view angleUnitSpoken(AngleUnit unit);

} // namespace orvane
