#pragma once

#include "display/stack_rows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

class ValueStack;

// The view of the panel can move down the stack: at offset 0 (at rest) its bottom stack row is
// level 1; at offset n every stack row shows the level n deeper, under that level's own number.
// `rows` is how many of the panel's places are on screen (its bottom ones, see depthText()).

// The farthest offset: the deepest level then sits in the top row on screen. 0 while every
// level is on screen.
std::size_t maxScroll(std::size_t depth, bool entering, std::size_t rows = panel::RowCount);

// `offset` moved by `steps` levels (positive goes deeper), kept within 0..maxScroll().
std::size_t scrolledBy(std::size_t offset, std::int64_t steps, std::size_t depth, bool entering,
                       std::size_t rows = panel::RowCount);

// The panel's four places with the view `offset` levels down: panelRows() at offset 0; else
// each stack row shows the level `offset` deeper than at rest under its own number, none is
// highlighted (level 1 is out of view), and the input row stays at the bottom while a number
// is typed. Walks offset + 4 levels at most.
PanelRows scrolledRows(const ValueStack& stack, std::string_view buffer, bool entering,
                       std::size_t offset, const NumberStyle& style);

// Where the view is, for screen readers: "levels 5 to 8 of 12" (the levels on screen, lowest
// first, and the depth); empty at rest.
std::string scrollPositionText(std::size_t offset, std::size_t depth, bool entering,
                               std::size_t rows = panel::RowCount);

// The marker along the panel's edge: a span of a track `track` pixels high whose top end
// stands for the deepest level and whose bottom end for level 1.
struct MarkerSpan {
    int top = 0;
    int height = 0; // 0: no marker

    bool operator==(const MarkerSpan&) const = default;
};

namespace panel {
// The scroll marker: thin, in the right margin, inset from the panel's top and bottom.
inline constexpr int MarkerWidth = 3;
inline constexpr int MarkerRight = 6; // from the panel's right edge to the marker's
inline constexpr int MarkerInset = 4;
inline constexpr int MarkerMinLength = 8;
inline constexpr std::uint32_t MarkerTrack = 0xFF262626;
inline constexpr std::uint32_t MarkerThumb = Grey;
} // namespace panel

// The span of the levels on screen: as long as their share of the depth (at least
// MarkerMinLength, at most the track), at the bottom at offset 0 and at the top at
// maxScroll(). No marker at rest, nor on a track too short for one.
MarkerSpan scrollMarker(std::size_t offset, std::size_t depth, bool entering, std::size_t rows,
                        int track);

} // namespace orvane
