#include "display/glyph_cells.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTransform>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

namespace orvane::detail {
namespace {

// A glyph drawn once onto its background at one place within a device pixel: the rectangle of
// pixels it inked, and where that lies from the pixel its origin falls in.
struct GlyphCell {
    QImage ink; // opaque; null when the glyph leaves no ink
    QPoint offset;
};

// What makes a glyph's pixels: its font, the glyph, its colours and the pixel grid.
struct Shape {
    int font;
    quint32 glyph;
    QRgb color;
    QRgb background;
    qreal dpr;
    bool operator==(const Shape&) const = default;
};

// A shape at one place within a device pixel, in 64ths (Qt's own grain for glyph positions).
struct Placed {
    Shape shape;
    int fx;
    int fy;
    bool operator==(const Placed&) const = default;
};

std::size_t mix(std::size_t h, std::size_t v) {
    return (h ^ v) * 1099511628211u;
}

struct ShapeHash {
    std::size_t operator()(const Shape& s) const noexcept {
        std::size_t h = 14695981039346656037u;
        h = mix(h, static_cast<std::size_t>(s.font));
        h = mix(h, s.glyph);
        h = mix(h, s.color);
        h = mix(h, s.background);
        return mix(h, std::hash<qreal>()(s.dpr));
    }
};

struct PlacedHash {
    std::size_t operator()(const Placed& p) const noexcept {
        return mix(mix(ShapeHash()(p.shape), static_cast<std::size_t>(p.fx)),
                   static_cast<std::size_t>(p.fy));
    }
};

// Enough for every glyph of a few fonts at every place and both themes; past it, all go and
// the glyphs in use are drawn again.
constexpr std::size_t CellBudget = 4096;

struct Cells {
    // Raw fonts by what their glyphs look like; a run's own QRawFont is a new object each time
    // a text is laid out.
    std::vector<QRawFont> fonts;
    std::unordered_map<Placed, GlyphCell, PlacedHash> cells;
    // Qt draws a glyph at a few places within a pixel only, so most places share one image.
    std::unordered_map<Shape, std::vector<GlyphCell>, ShapeHash> images;
};

Cells*& cellsSlot() {
    static Cells* cells = nullptr;
    return cells;
}

// Held until the application goes: raw fonts must not outlive the font database.
Cells& cells() {
    Cells*& slot = cellsSlot();
    if (slot == nullptr) {
        slot = new Cells;
        qAddPostRoutine([] {
            delete cellsSlot();
            cellsSlot() = nullptr;
        });
    }
    return *slot;
}

bool sameFace(const QRawFont& a, const QRawFont& b) {
    return a.pixelSize() == b.pixelSize() && a.weight() == b.weight() && a.style() == b.style() &&
           a.hintingPreference() == b.hintingPreference() && a.familyName() == b.familyName() &&
           a.styleName() == b.styleName();
}

int fontIndex(const QRawFont& raw) {
    std::vector<QRawFont>& fonts = cells().fonts;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i] == raw || sameFace(fonts[i], raw)) {
            return static_cast<int>(i);
        }
    }
    fonts.push_back(raw);
    return static_cast<int>(fonts.size() - 1);
}

GlyphCell drawCell(const QRawFont& raw, const Placed& at) {
    const Shape& s = at.shape;
    const QRectF box = raw.boundingRect(s.glyph);
    if (box.isEmpty()) {
        return {};
    }
    // Room for the glyph's box on the device grid and antialiasing around it.
    constexpr int Pad = 3;
    const int ox = Pad + static_cast<int>(std::ceil(-box.left() * s.dpr));
    const int oy = Pad + static_cast<int>(std::ceil(-box.top() * s.dpr));
    const int w = ox + static_cast<int>(std::ceil(box.right() * s.dpr)) + Pad + 1;
    const int h = oy + static_cast<int>(std::ceil(box.bottom() * s.dpr)) + Pad + 1;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(s.background);
    image.setDevicePixelRatio(s.dpr);
    {
        QPainter p(&image);
        p.setPen(QColor::fromRgba(s.color));
        QGlyphRun one;
        one.setRawFont(raw);
        one.setGlyphIndexes({s.glyph});
        one.setPositions({QPointF(0, 0)});
        p.drawGlyphRun(QPointF((ox + at.fx / 64.0) / s.dpr, (oy + at.fy / 64.0) / s.dpr), one);
    }
    const QRgb blank = image.pixel(0, 0);
    int left = w;
    int right = -1;
    int top = h;
    int bottom = -1;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (line[x] != blank) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    GlyphCell cell{image.copy(left, top, right - left + 1, bottom - top + 1),
                   QPoint(left - ox, top - oy)};
    cell.ink.setDevicePixelRatio(s.dpr);
    return cell;
}

GlyphCell glyphCell(const QRawFont& raw, const Placed& at) {
    Cells& all = cells();
    if (auto it = all.cells.find(at); it != all.cells.end()) {
        return it->second;
    }
    if (all.cells.size() >= CellBudget) {
        all.cells.clear();
        all.images.clear();
    }
    GlyphCell cell = drawCell(raw, at);
    if (!cell.ink.isNull()) {
        std::vector<GlyphCell>& same = all.images[at.shape];
        const auto match = std::find_if(same.begin(), same.end(), [&](const GlyphCell& c) {
            return c.offset == cell.offset && c.ink == cell.ink;
        });
        if (match != same.end()) {
            cell = *match; // shares the image
        } else {
            same.push_back(cell);
        }
    }
    return all.cells.emplace(at, std::move(cell)).first->second;
}

} // namespace

void drawGlyphsOver(QPainter& painter, QPointF origin, const QGlyphRun& run, QRgb color,
                    QRgb background) {
    const QTransform device = painter.deviceTransform();
    const qreal dpr = device.m11();
    // At a ratio between whole numbers Qt's pixels for a glyph depend on more than its place
    // within a pixel, so there the run is drawn as it is.
    if (device.type() > QTransform::TxScale || dpr < 1 || device.m22() != dpr ||
        dpr != std::floor(dpr) || qAlpha(background) != 255) {
        painter.drawGlyphRun(origin, run);
        return;
    }
    const QRawFont raw = run.rawFont();
    const int font = fontIndex(raw);
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    struct Copy {
        GlyphCell cell; // a copy: a cell held may go when the budget is reached
        QPoint at;
    };
    QVarLengthArray<Copy, 32> copies;
    int inkedTo = std::numeric_limits<int>::min();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // The glyph's origin on the device, in Qt's 64ths of a pixel.
        const QPointF p = device.map(origin + positions[i]);
        const qint64 x64 = qRound64(p.x() * 64);
        const qint64 y64 = qRound64(p.y() * 64);
        const Placed at{{font, glyphs[i], color, background, dpr},
                        static_cast<int>(x64 & 63),
                        static_cast<int>(y64 & 63)};
        GlyphCell cell = glyphCell(raw, at);
        if (cell.ink.isNull()) {
            continue;
        }
        const QPoint corner(static_cast<int>(x64 >> 6) + cell.offset.x(),
                            static_cast<int>(y64 >> 6) + cell.offset.y());
        if (corner.x() < inkedTo) {
            painter.drawGlyphRun(origin, run);
            return;
        }
        inkedTo = corner.x() + cell.ink.width();
        copies.append({std::move(cell), corner});
    }
    const QTransform logical = device.inverted();
    for (const Copy& c : copies) {
        painter.drawImage(logical.map(QPointF(c.at)), c.cell.ink);
    }
}

} // namespace orvane::detail
