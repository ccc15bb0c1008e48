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
// Touches nothing shared, so tiles can be drawn on any thread.
QImage paintedImage(QSizeF logical, qreal dpr, const std::function<void(QPainter&)>& paint) {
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
    return image;
}

// A piece of a key drawn once per cache key and then reused from QPixmapCache.
QPixmap cachedPixmap(const QString& key, const std::function<QImage()>& draw) {
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    pixmap = QPixmap::fromImage(draw());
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
QImage shadowImage(QSizeF face, qreal dpr) {
    const QSizeF logical(face.width() + 2 * ShadowSpread, face.height() + 2 * ShadowSpread);
    return paintedImage(logical, dpr, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        QColor layer = argb(ShadowColor);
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

// The shadow image, shared by keys of one face size.
QImage sharedShadow(QSizeF face, qreal dpr) {
    return cachedPixmap(pieceKey("shadow", face, ShadowColor, dpr),
                        [&] { return shadowImage(face, dpr); })
        .toImage();
}

void drawBase(QPainter& p, const QRectF& face, const QPainterPath& facePath,
              std::uint32_t faceColor, const QImage& shadow) {
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(face.topLeft() - QPointF(ShadowSpread, ShadowSpread - ShadowOffsetY), shadow);
    p.fillPath(facePath, argb(faceColor));
}

QImage baseImage(const QRectF& face, std::uint32_t faceColor, qreal dpr, const QImage& shadow) {
    const QSizeF logical(face.right() + ShadowSpread, face.bottom() + ShadowSpread + ShadowOffsetY);
    return paintedImage(logical, dpr, [&](QPainter& p) {
        QPainterPath facePath;
        facePath.addRoundedRect(face, FaceRadius, FaceRadius);
        drawBase(p, face, facePath, faceColor, shadow);
    });
}

QImage tileImage(const TileLook& look, const QImage& shadow) {
    return paintedImage(QSizeF(look.size), look.dpr, [&](QPainter& p) {
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(look.size)), argb(look.pageColor));
        // Drawn only for a tile not made yet, and not kept: the tile holds it, and keys on a
        // page never draw it alone.
        p.drawImage(look.place.at, baseImage(look.place.face, look.faceColor, look.dpr, shadow));
    });
}

// The batch keyTile() takes tiles from; GUI thread only.
KeyTileBatch* currentBatch = nullptr;

} // namespace

Placement placement(const QTransform& device, const QRectF& face) {
    const QPointF corner = device.map(face.topLeft() - QPointF(ShadowSpread, ShadowSpread));
    const QPointF at =
        device.inverted().map(QPointF(std::floor(corner.x()), std::floor(corner.y())));
    return {at, face.translated(-at)};
}

void drawKeyBase(QPainter& p, const QRectF& face, const QPainterPath& facePath,
                 std::uint32_t faceColor, qreal dpr) {
    drawBase(p, face, facePath, faceColor, sharedShadow(face.size(), dpr));
}

QPixmap keyBase(const QRectF& face, std::uint32_t faceColor, qreal dpr) {
    const QString key = pieceKey("face", face.size(), faceColor, dpr) +
                        QStringLiteral("-%1-%2").arg(face.x()).arg(face.y());
    return cachedPixmap(
        key, [&] { return baseImage(face, faceColor, dpr, sharedShadow(face.size(), dpr)); });
}

QPixmap keyTile(const TileLook& look) {
    const QString key = pieceKey("tile", look.place.face.size(), look.faceColor, look.dpr) +
                        QStringLiteral("-%1-%2-%3-%4-%5x%6-%7")
                            .arg(look.place.face.x())
                            .arg(look.place.face.y())
                            .arg(look.place.at.x())
                            .arg(look.place.at.y())
                            .arg(look.size.width())
                            .arg(look.size.height())
                            .arg(look.pageColor, 8, 16, QLatin1Char('0'));
    return cachedPixmap(key, [&] {
        QImage drawn = currentBatch != nullptr ? currentBatch->take(look) : QImage();
        return !drawn.isNull() ? drawn
                               : tileImage(look, sharedShadow(look.place.face.size(), look.dpr));
    });
}

KeyTileBatch::KeyTileBatch(const std::vector<TileLook>& looks) {
    for (const TileLook& look : looks) {
        if (std::none_of(slots_.begin(), slots_.end(),
                         [&](const Slot& slot) { return slot.look == look; })) {
            slots_.push_back({look, State::waiting, {}});
        }
    }
    currentBatch = this;
    thread_ = std::thread([this] { run(); });
}

KeyTileBatch::~KeyTileBatch() {
    if (currentBatch == this) {
        currentBatch = nullptr;
    }
    {
        // Tiles not begun yet are no longer wanted.
        const std::lock_guard lock(mutex_);
        for (Slot& slot : slots_) {
            if (slot.state == State::waiting) {
                slot.state = State::taken;
            }
        }
    }
    finish();
}

void KeyTileBatch::finish() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void KeyTileBatch::run() {
    // Shadows of one face size and pixel ratio are alike; the shared cache is the GUI thread's
    // alone.
    struct Shadow {
        QSizeF face;
        qreal dpr;
        QImage image;
    };
    std::vector<Shadow> shadows;
    // From the last key on, while the first frame's paint starts from the first.
    for (auto slot = slots_.rbegin(); slot != slots_.rend(); ++slot) {
        std::unique_lock lock(mutex_);
        if (slot->state != State::waiting) {
            continue;
        }
        slot->state = State::drawing;
        const TileLook look = slot->look;
        lock.unlock();
        const QSizeF face = look.place.face.size();
        auto shadow = std::find_if(shadows.begin(), shadows.end(), [&](const Shadow& known) {
            return known.face == face && known.dpr == look.dpr;
        });
        if (shadow == shadows.end()) {
            shadows.push_back({face, look.dpr, shadowImage(face, look.dpr)});
            shadow = std::prev(shadows.end());
        }
        QImage image = tileImage(look, shadow->image);
        lock.lock();
        slot->image = std::move(image);
        slot->state = State::drawn;
        drawn_.notify_all();
    }
}

QImage KeyTileBatch::take(const TileLook& look) {
    std::unique_lock lock(mutex_);
    const auto slot = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) {
        return s.look == look && s.state != State::taken;
    });
    if (slot == slots_.end()) {
        return {};
    }
    drawn_.wait(lock, [&] { return slot->state != State::drawing; });
    const bool ready = slot->state == State::drawn;
    slot->state = State::taken;
    return ready ? std::move(slot->image) : QImage();
}

int KeyTileBatch::untaken() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(
        slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.state != State::taken; }));
}

} // namespace orvane::detail
