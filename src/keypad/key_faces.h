#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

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

// What a whole key on its page is drawn from; keys that look alike ask for equal tiles.
struct TileLook {
    QSize size;
    Placement place;
    std::uint32_t faceColor = 0;
    std::uint32_t pageColor = 0;
    qreal dpr = 1;
    bool operator==(const TileLook& o) const {
        return size == o.size && place.at == o.place.at && place.face == o.place.face &&
               faceColor == o.faceColor && pageColor == o.pageColor && dpr == o.dpr;
    }
};

Placement placement(const QTransform& device, const QRectF& face);

// The shadow and then the face of a key at `face`, antialiased.
void drawKeyBase(QPainter& p, const QRectF& face, const QPainterPath& facePath,
                 std::uint32_t faceColor, qreal dpr);

// Shadow and face of a key in a settled theme, the face at `face` in the image; kept in the
// shared cache, where keys of one size, place on the pixel grid and colour share it.
QPixmap keyBase(const QRectF& face, std::uint32_t faceColor, qreal dpr);

// A whole key of `size` on its page: the page's colour, then the shadow and face as keyBase()
// draws them at `place`; shared by keys alike, as keyBase() is.
QPixmap keyTile(const TileLook& look);

// Draws the tiles of a window's keys on a thread of its own while the window is made and
// mapped, so that its first frame finds them drawn: while the batch lives, keyTile() takes a
// tile from it instead of drawing it. A tile the thread has not begun is drawn by keyTile() as
// before; one it is drawing is waited for. Only one batch is in use at a time (the newest);
// destroying it waits for the thread. Made and used on the GUI thread.
class KeyTileBatch {
public:
    explicit KeyTileBatch(const std::vector<TileLook>& looks);
    ~KeyTileBatch();
    KeyTileBatch(const KeyTileBatch&) = delete;
    KeyTileBatch& operator=(const KeyTileBatch&) = delete;

    // The tile drawn for `look`, once; a null image when the batch does not hold it or the
    // thread had not begun it (then the thread leaves it).
    QImage take(const TileLook& look);
    // Waits until the thread has ended: every tile not taken by then is drawn.
    void finish();
    // How many of the batch's tiles have not been taken.
    int untaken() const;

private:
    enum class State { waiting, drawing, drawn, taken };
    struct Slot {
        TileLook look;
        State state = State::waiting;
        QImage image;
    };
    void run();

    mutable std::mutex mutex_;
    std::condition_variable drawn_;
    std::vector<Slot> slots_;
    std::thread thread_;
};

} // namespace orvane::detail
