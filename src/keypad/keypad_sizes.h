#pragma once

#include "keypad/key_rules.h"

#include <array>
#include <cstddef>

namespace orvane::detail {

// Room kept between a label and the sides of its face, so that the rounded corners never
// cut into it. Above and below, the label's line (ascent and descent) may reach the face's
// edge: its glyphs stay well inside it.
inline constexpr int LabelSideRoom = 2;

// The least width and height of a key whose label's line is `labelWidth` by `labelHeight`
// logical pixels: the label inside the face, the face inside the key's margin.
int keyMinimumWidth(double labelWidth, BtnStyle style) noexcept;
int keyMinimumHeight(double labelHeight, BtnStyle style) noexcept;

using RowHeights = std::array<int, RowCount>;
using RowEdges = std::array<int, RowCount + 1>;

// The row edges, top to bottom, of a keypad `height` high whose rows need at least
// `minimums`. Where every row's share of the height (rowEdge()) is at least its minimum, those
// shares exactly; otherwise the rows that would fall short keep their minimum and the others
// share the rest in the same proportions. Below the sum of the minimums every row has its
// minimum and the last edge lies past `height`.
RowEdges rowEdges(int height, const RowHeights& minimums);

// The least height at which rowEdges() gives every row its minimum: their sum.
int minimumKeypadHeight(const RowHeights& minimums) noexcept;

} // namespace orvane::detail
