#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

namespace orvane {

// Where a window remembered at `stored` goes now, given the available areas of the screens
// that exist now (the first is the primary one). On the screen that holds most of it; when
// none does any more, centred on the primary screen. Never larger than that screen's
// available area (nor smaller than `minimum` where the area allows), and moved wholly inside
// it. Nothing when `stored` is empty or there is no screen.
std::optional<QRect> placeWindow(QRect stored, QSize minimum, const QList<QRect>& screens);

// The size a window first opens at: `wanted`, made to fit the available area.
QSize fitToScreen(QSize wanted, QRect available);

} // namespace orvane
