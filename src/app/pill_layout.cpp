/*
 * Works out where a row of pills goes from sizes alone. The least widths plus the gaps decide
 * between one line, narrowed if need be, and wrapping at natural widths.
 */
#include "app/pill_layout.h"

#include <algorithm>
#include <cstdint>

namespace orvane::detail {

std::vector<QRect> placePills(std::span<const QSize> natural, std::span<const int> minimum,
                              int width, int gap) {
    const std::size_t n = natural.size();
    std::vector<QRect> out;
    out.reserve(n);
    if (n == 0) {
        return out;
    }
    // The empty case has returned by now; with n at 0 the unsigned n - 1 would wrap around.
    const int gaps = gap * static_cast<int>(n - 1);
    int naturalSum = 0;
    int minimumSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        naturalSum += natural[i].width();
        minimumSum += std::min(minimum[i], natural[i].width());
    }

    if (minimumSum + gaps <= width) {
        // One line: natural widths, or each narrowed by the same share of its slack.
        const int spare = std::min(naturalSum, width - gaps) - minimumSum;
        // Natural widths 100 and 60, minimums 60 and 40, gap 10, width 150: spare is 40 and slack
        // 60. The first pill gets 60 + 26 = 86, the second 40 + 40 - 26 = 54, and with the gap
        // they fill 150.
        const int slack = naturalSum - minimumSum;
        int x = 0;
        int given = 0;
        int slackSoFar = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const int least = std::min(minimum[i], natural[i].width());
            slackSoFar += natural[i].width() - least;
            // Rounded on the running total, so the widths add up exactly to what there is.
            const int upTo =
                slack == 0 ? 0 : static_cast<int>(std::int64_t{spare} * slackSoFar / slack);
            const int w = least + upTo - given;
            given = upTo;
            out.emplace_back(x, 0, w, natural[i].height());
            x += w + gap;
        }
        return out;
    }

    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int w = std::min(natural[i].width(), width);
        // The x > 0 test keeps a pill as wide as the row from leaving an empty line above it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += lineHeight + gap;
            lineHeight = 0;
        }
        out.emplace_back(x, y, w, natural[i].height());
        x += w + gap;
        lineHeight = std::max(lineHeight, natural[i].height());
    }
    return out;
}

} // namespace orvane::detail
