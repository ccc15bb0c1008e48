#include "keypad/key_faces.h"

#include "keypad/key_rules.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace orvane::detail {
namespace {

// Elevation 2: a soft rim of a few pixels, a pixel lower than the face.
constexpr qreal ShadowSpread = 2.5;
constexpr qreal ShadowOffsetY = 1.0;
constexpr int ShadowLayers = 5;
constexpr qreal ShadowStrength = 0.4;

QColor argb(std::uint32_t color) {
    return QColor::fromRgba(static_cast<QRgb>(color));
}

// `paint` drawn, antialiased, into a clear image of `logical` size at the given pixel ratio.
QPixmap paintedPixmap(QSizeF logical, qreal dpr, const std::function<void(QPainter&)>& paint) {
    QImage image(std::max(1, static_cast<int>(std::ceil(logical.width() * dpr))),
                 std::max(1, static_cast<int>(std::ceil(logical.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
    }
    return QPixmap::fromImage(std::move(image));
}

// A piece of a key drawn once per cache key and then reused from QPixmapCache.
QPixmap cachedPixmap(const QString& key, QSizeF logical, qreal dpr,
                     const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    pixmap = paintedPixmap(logical, dpr, paint);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QString pieceKey(const char* piece, QSizeF face, std::uint32_t color, qreal dpr) {
    return QStringLiteral("orvane-key-%1-%2x%3-%4-%5")
        .arg(QLatin1StringView(piece))
        .arg(face.width())
        .arg(face.height())
        .arg(color, 8, 16, QLatin1Char('0'))
        .arg(dpr);
}

// The face's shadow: nested rounded rectangles whose alphas add up to a falloff away from
// the face.
QPixmap shadowPixmap(QSizeF face, std::uint32_t color, qreal dpr) {
    const QSizeF logical(face.width() + 2 * ShadowSpread, face.height() + 2 * ShadowSpread);
    return cachedPixmap(pieceKey("shadow", face, color, dpr), logical, dpr, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        QColor layer = argb(color);
        layer.setAlphaF(layer.alphaF() * ShadowStrength / ShadowLayers);
        p.setBrush(layer);
        const QRectF base(QPointF(ShadowSpread, ShadowSpread), face);
        for (int i = ShadowLayers; i >= 1; --i) {
            const qreal grow = ShadowSpread * i / ShadowLayers;
            p.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow), FaceRadius + grow,
                              FaceRadius + grow);
        }
    });
}

} // namespace

Placement placement(const QTransform& device, const QRectF& face) {
    const QPointF corner = device.map(face.topLeft() - QPointF(ShadowSpread, ShadowSpread));
    const QPointF at =
        device.inverted().map(QPointF(std::floor(corner.x()), std::floor(corner.y())));
    return {at, face.translated(-at)};
}

void drawKeyBase(QPainter& p, const QRectF& face, const QPainterPath& facePath,
                 std::uint32_t faceColor, qreal dpr) {
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(face.topLeft() - QPointF(ShadowSpread, ShadowSpread - ShadowOffsetY),
                 shadowPixmap(face.size(), ShadowColor, dpr));
    p.fillPath(facePath, argb(faceColor));
}

QPixmap keyBase(const QRectF& face, std::uint32_t faceColor, qreal dpr, bool keep) {
    const QSizeF logical(face.right() + ShadowSpread, face.bottom() + ShadowSpread + ShadowOffsetY);
    const auto paint = [&](QPainter& p) {
        QPainterPath facePath;
        facePath.addRoundedRect(face, FaceRadius, FaceRadius);
        drawKeyBase(p, face, facePath, faceColor, dpr);
    };
    if (!keep) {
        return paintedPixmap(logical, dpr, paint);
    }
    const QString key = pieceKey("face", face.size(), faceColor, dpr) +
                        QStringLiteral("-%1-%2").arg(face.x()).arg(face.y());
    return cachedPixmap(key, logical, dpr, paint);
}

QPixmap keyTile(QSize size, const Placement& place, std::uint32_t faceColor,
                std::uint32_t pageColor, qreal dpr) {
    const QString key = pieceKey("tile", place.face.size(), faceColor, dpr) +
                        QStringLiteral("-%1-%2-%3-%4-%5x%6-%7")
                            .arg(place.face.x())
                            .arg(place.face.y())
                            .arg(place.at.x())
                            .arg(place.at.y())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(pageColor, 8, 16, QLatin1Char('0'));
    return cachedPixmap(key, QSizeF(size), dpr, [&](QPainter& p) {
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), argb(pageColor));
        // Drawn only for a tile not made yet, and not kept: the tile holds it, and keys on a
        // page never draw it alone.
        p.drawPixmap(place.at, keyBase(place.face, faceColor, dpr, false));
    });
}

} // namespace orvane::detail
