#pragma once

#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <cstdint>

// The painted base of a key, its shadow and face, drawn once per look into images that keys
// alike share through QPixmapCache.
namespace orvane::detail {

// Where a key's images go: the whole device pixel at or above and left of its shadow, and
// the face's place relative to it. An image put there lands on whole pixels, so the face it
// holds keeps its exact, possibly fractional, place on the key.
struct Placement {
    QPointF at;
    QRectF face;
};

Placement placement(const QTransform& device, const QRectF& face);

// The shadow and then the face of a key at `face`, antialiased.
void drawKeyBase(QPainter& p, const QRectF& face, const QPainterPath& facePath,
                 std::uint32_t faceColor, qreal dpr);

// Shadow and face of a key in a settled theme, the face at `face` in the image; kept (unless
// told not to) in the shared cache, where keys of one size, place on the pixel grid and colour
// share it.
QPixmap keyBase(const QRectF& face, std::uint32_t faceColor, qreal dpr, bool keep = true);

// A whole key of `size` on its page: the page's colour, then the shadow and face as keyBase()
// draws them at `place`; shared by keys alike, as keyBase() is.
QPixmap keyTile(QSize size, const Placement& place, std::uint32_t faceColor,
                std::uint32_t pageColor, qreal dpr);

} // namespace orvane::detail
