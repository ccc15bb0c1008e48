#pragma once

#include <QRect>
#include <QSize>

#include <span>
#include <vector>

namespace orvane::detail {

// Where the pills of one row go in a row `width` wide: side by side at their natural widths,
// packed to the left with `gap` between them; narrowed evenly toward their minimum widths when
// those do not fit; and when even the minimum widths do not fit, wrapped onto further lines of
// natural widths (cut to `width`). One rect per pill, in order, with the rows starting at y 0.
std::vector<QRect> placePills(std::span<const QSize> natural, std::span<const int> minimum,
                              int width, int gap);

} // namespace orvane::detail
