/*
 * Does the arithmetic for moving the panel's view down the stack: how far it may go, where a step
 * lands, and how the position is put into words or drawn as a marker. maxScroll() sets the limit
 * the other calculations clamp to, so an offset left over from a deeper stack still gives a valid
 * position. The rows themselves come from panelRows().
 */
#include "display/stack_scroll.h"

#include "display/number_format.h"
#include "engine/value_stack.h"

#include <algorithm>
#include <array>

namespace orvane {

std::size_t maxScroll(std::size_t depth, bool entering, std::size_t rows) {
    const std::size_t shown = shownLevels(entering, rows);
    // Compared before subtracting because the counts are unsigned: 12 levels with 4 shown give 8,
    // 3 levels give 0.
    return depth > shown ? depth - shown : 0;
}

std::size_t scrolledBy(std::size_t offset, std::int64_t steps, std::size_t depth, bool entering,
                       std::size_t rows) {
    const std::size_t limit = maxScroll(depth, entering, rows);
    // Must come before the steps: `limit - offset` below would wrap if the offset were past the
    // limit.
    offset = std::min(offset, limit);
    if (steps < 0) {
        // Adding 1 before negating keeps the most negative step count from overflowing; -3 becomes
        // 2 + 1 = 3.
        const auto back = static_cast<std::size_t>(-(steps + 1)) + 1;
        return back >= offset ? 0 : offset - back;
    }
    const auto ahead = static_cast<std::size_t>(steps);
    // Compares with the distance left instead of adding first, so a huge step cannot overflow.
    return ahead >= limit - offset ? limit : offset + ahead;
}

PanelRows scrolledRows(const ValueStack& stack, std::string_view buffer, bool entering,
                       std::size_t offset, const NumberStyle& style) {
    return panelRows(stack, buffer, entering, style, offset);
}

std::string scrollPositionText(std::size_t offset, std::size_t depth, bool entering,
                               std::size_t rows) {
    offset = std::min(offset, maxScroll(depth, entering, rows));
    if (offset == 0) {
        return {};
    }
    const std::size_t lowest = offset + 1;
    const std::size_t highest = std::min(depth, offset + shownLevels(entering, rows));
    const std::string of = " of " + std::to_string(depth);
    // A single level shows when two rows are on screen and one is the input row.
    return lowest == highest
               ? "level " + std::to_string(lowest) + of
               : "levels " + std::to_string(lowest) + " to " + std::to_string(highest) + of;
}

MarkerSpan scrollMarker(std::size_t offset, std::size_t depth, bool entering, std::size_t rows,
                        int track) {
    const std::size_t limit = maxScroll(depth, entering, rows);
    offset = std::min(offset, limit);
    // Past this test the limit and the depth are above zero, so both divisions below are defined,
    // and the track is long enough for std::clamp's bounds.
    if (offset == 0 || track < panel::MarkerMinLength) {
        return {};
    }
    // Doubles: a depth of millions times a track of hundreds overflows no integer this way,
    // and the share stays exact enough for whole pixels.
    const double share =
        static_cast<double>(shownLevels(entering, rows)) / static_cast<double>(depth);
    const int length =
        std::clamp(static_cast<int>(share * track + 0.5), panel::MarkerMinLength, track);
    const double travelled = static_cast<double>(offset) / static_cast<double>(limit);
    const int room = track - length;
    // Measured from the top, so deeper means smaller: with depth 12, 4 rows and a track of 180,
    // the length is 60 and the room 120; offset 2 of 8 gives 120 - 30 = 90, offset 8 gives 0.
    const int top = room - static_cast<int>(travelled * room + 0.5);
    return {top, length};
}

} // namespace orvane
