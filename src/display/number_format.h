#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// The text a display row shows for a stack value (and what a double click copies).
// decimalPlaces < 0: automatic; 0..20: that many fixed decimals (above 20 counts as 20).
// thousandsSep groups the digits before the point with ",". The point is always ".",
// whatever the locale. Never returns an empty text; NaN gives "Error".
std::string fmt(std::int64_t decimalPlaces, bool thousandsSep, double value);

} // namespace orvane
