#pragma once

#include <QGlyphRun>
#include <QPointF>
#include <QRgb>

class QPainter;

namespace orvane::detail {

// Draws `run` with its origin at `origin`, in `color`, over pixels that are all `background`,
// with the very pixels drawGlyphRun() would give them. Each glyph is drawn once per font, place
// within a device pixel and pair of colours, and its inked pixels are copied from then on:
// copying costs a fraction of blending a glyph's coverage again, four times over at a pixel
// ratio of 2. Draws the run plainly at a pixel ratio that is not a whole number, when the painter
// rotates or stretches unevenly, or when two glyphs' ink would meet in a pixel (copying one would
// wipe the other).
void drawGlyphsOver(QPainter& painter, QPointF origin, const QGlyphRun& run, QRgb color,
                    QRgb background);

} // namespace orvane::detail
