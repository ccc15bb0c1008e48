#pragma once

#include "display/stack_rows.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <string>

class QPainter;

namespace orvane::detail {

// The font of one RowFont, built from fontSpec().
QFont rowFont(RowFont font);

// The installed family that the generic "monospace" stands for, where the start has found it:
// row fonts name it before the generic name, so that the toolkit finds the family at once
// instead of asking the system for the generic name's fallbacks. Set before the first font is
// made, on the UI thread.
void setMonospaceFamily(const QString& family);

// A text as it is drawn in a font, as glyph runs placed from its top left (glyph by glyph where
// the font allows, else as a text layout places them) and the size it takes; made once per
// change, drawn on every paint.
struct DrawnText {
    QString text;
    QFont font;
    QList<QGlyphRun> runs;
    QSizeF size;

    static DrawnText of(QString text, QFont font);
};

// `text` drawn with its top left at `at`, in the painter's pen.
void drawText(QPainter& painter, const DrawnText& text, QPointF at);

// The width `text` takes when drawn in `font`.
qreal textWidth(const QString& text, const QFont& font);

// A row label ("4:" to "1:", the input marker) in the font of `kind`, laid out once for the
// program and kept until the application goes.
const DrawnText& labelText(const std::string& label, RowFont kind);

} // namespace orvane::detail
