#include "keypad/keypad_sizes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvane::detail {

namespace {

// A label's extent as whole pixels; a hair over a whole pixel is layout noise, not a pixel more.
int wholePixels(double extent) noexcept {
    return static_cast<int>(std::ceil(std::max(extent, 0.0) - 1e-6));
}

} // namespace

int keyMinimumWidth(double labelWidth, BtnStyle style) noexcept {
    return wholePixels(labelWidth) + 2 * (LabelSideRoom + outerMargin(style));
}

int keyMinimumHeight(double labelHeight, BtnStyle style) noexcept {
    return wholePixels(labelHeight) + 2 * outerMargin(style);
}

int minimumKeypadHeight(const RowHeights& minimums) noexcept {
    return std::accumulate(minimums.begin(), minimums.end(), 0);
}

RowEdges rowEdges(int height, const RowHeights& minimums) {
    RowEdges edges{};
    for (std::size_t r = 0; r <= RowCount; ++r) {
        edges[r] = rowEdge(height, r);
    }
    const auto fits = [&] {
        for (std::size_t r = 0; r < RowCount; ++r) {
            if (edges[r + 1] - edges[r] < minimums[r]) {
                return false;
            }
        }
        return true;
    };
    if (fits()) {
        return edges;
    }
    // Rows held at their minimum; each pass holds every row that still falls short, so at most
    // RowCount passes.
    std::array<bool, RowCount> held{};
    for (std::size_t pass = 0; pass < RowCount; ++pass) {
        long long rest = height;
        long long freeWeight = 0;
        for (std::size_t r = 0; r < RowCount; ++r) {
            if (held[r]) {
                rest -= minimums[r];
            } else {
                freeWeight += rowWeight(r);
            }
        }
        rest = std::max(rest, 0LL);
        // The free rows share the rest by weight, rounded along the way so that they fill it.
        long long doneWeight = 0;
        edges[0] = 0;
        int heldAbove = 0;
        for (std::size_t r = 0; r < RowCount; ++r) {
            if (held[r]) {
                heldAbove += minimums[r];
            } else {
                doneWeight += rowWeight(r);
            }
            const long long shared =
                freeWeight == 0 ? 0 : (2 * rest * doneWeight + freeWeight) / (2 * freeWeight);
            edges[r + 1] = heldAbove + static_cast<int>(shared);
        }
        bool changed = false;
        for (std::size_t r = 0; r < RowCount; ++r) {
            if (!held[r] && edges[r + 1] - edges[r] < minimums[r]) {
                held[r] = true;
                changed = true;
            }
        }
        if (!changed) {
            break;
        }
    }
    return edges;
}

} // namespace orvane::detail
