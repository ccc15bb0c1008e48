#include "app/window_placement.h"

#include <algorithm>

namespace orvane {

namespace {

long long overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
}

} // namespace

std::optional<QRect> placeWindow(QRect stored, QSize minimum, const QList<QRect>& screens) {
    if (stored.isEmpty() || screens.isEmpty()) {
        return std::nullopt;
    }
    const auto best =
        std::max_element(screens.begin(), screens.end(), [&](const QRect& a, const QRect& b) {
            return overlap(a, stored) < overlap(b, stored);
        });
    const bool onAScreen = overlap(*best, stored) > 0;
    const QRect area = onAScreen ? *best : screens.front();

    QSize size = stored.size().expandedTo(minimum).boundedTo(area.size());
    QRect placed(onAScreen ? stored.topLeft() : QPoint(), size);
    if (!onAScreen) {
        placed.moveCenter(area.center());
    }
    // Wholly inside the area: first back from the right and bottom edges, then from the left
    // and top ones, which win when the window is as large as the area.
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    return placed;
}

QSize fitToScreen(QSize wanted, QRect available) {
    return available.isEmpty() ? wanted : wanted.boundedTo(available.size());
}

} // namespace orvane
