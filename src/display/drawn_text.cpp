#include "display/drawn_text.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QPainter>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <utility>

namespace orvane::detail {
namespace {

// `text` laid out in `font` as one plain line, as QPainter::drawText() would place it.
DrawnText laidOut(QString text, QFont font) {
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    DrawnText drawn{std::move(text), std::move(font), layout.glyphRuns(),
                    layout.boundingRect().size()};
    return drawn;
}

// Numbers in a fixed-pitch font need no shaping, only a glyph and an advance per character:
// found that way they cost a fraction of a text layout, and land on the same pixels.
struct GlyphFont {
    QFont font;
    QRawFont raw;
    bool usable = false;
};

const GlyphFont& glyphFont(const QFont& font);

// `text` as glyphs of `font` at their places from its top left, and its size; or nothing when
// it needs a text layout after all (a font that is not fixed-pitch or is spaced out, or a
// character it lacks).
std::optional<DrawnText> glyphByGlyph(const QString& text, const QFont& font) {
    const GlyphFont& f = glyphFont(font);
    if (!f.usable) {
        return std::nullopt;
    }
    const QList<quint32> glyphs = f.raw.glyphIndexesForString(text);
    if (glyphs.size() != text.size() || glyphs.contains(0u)) {
        return std::nullopt;
    }
    const QList<QPointF> advances = f.raw.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    positions.reserve(advances.size());
    // A layout's line is the ascent plus the descent rounded up, its baseline one ascent below
    // its top. Advances are whole 64ths of a pixel, so these sums are exact, as in a layout's
    // own.
    const qreal ascent = f.raw.ascent();
    qreal x = 0;
    for (const QPointF& advance : advances) {
        positions.append(QPointF(x, ascent));
        x += advance.x();
    }
    QGlyphRun run;
    run.setRawFont(f.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return DrawnText{text, font, {run}, QSizeF(x, std::ceil(ascent + f.raw.descent()))};
}

// Held until the application goes: raw fonts must not outlive the font database.
std::deque<GlyphFont>*& glyphFontsSlot() {
    static std::deque<GlyphFont>* fonts = nullptr;
    return fonts;
}

const GlyphFont& glyphFont(const QFont& font) {
    // A handful of sizes at most: the value font and the sizes long values shrank to.
    std::deque<GlyphFont>*& slot = glyphFontsSlot();
    if (slot == nullptr) {
        // A deque: references to its fonts stay valid as it grows.
        slot = new std::deque<GlyphFont>;
        qAddPostRoutine([] {
            delete glyphFontsSlot();
            glyphFontsSlot() = nullptr;
        });
    }
    std::deque<GlyphFont>& fonts = *slot;
    for (const GlyphFont& f : fonts) {
        if (f.font == font) {
            return f;
        }
    }
    // A long value shrinks the value font: the same face at another size comes from the raw
    // font already made, without a new trip through the font database and fontconfig, which
    // cost the first key that shrank to each size about a millisecond.
    for (const GlyphFont& f : fonts) {
        QFont resized = f.font;
        resized.setPixelSize(font.pixelSize());
        if (font.pixelSize() > 0 && resized == font && f.raw.isValid()) {
            GlyphFont derived{font, f.raw, f.usable};
            derived.raw.setPixelSize(font.pixelSize());
            fonts.push_back(std::move(derived));
            return fonts.back();
        }
    }
    GlyphFont f{font, QRawFont::fromFont(font), false};
    f.usable = f.raw.isValid() && QFontInfo(font).fixedPitch() && font.letterSpacing() == 0 &&
               font.wordSpacing() == 0;
    fonts.push_back(std::move(f));
    return fonts.back();
}

// Labels are a handful of short texts ("4:" to "1:", the marker) that every key moves from row
// to row: each is laid out once.
using LabelTexts = std::map<std::pair<std::string, RowFont>, DrawnText>;

LabelTexts*& labelTextsSlot() {
    static LabelTexts* texts = nullptr;
    return texts;
}

QString& monospaceFamily() {
    static QString family;
    return family;
}

} // namespace

void setMonospaceFamily(const QString& family) {
    monospaceFamily() = family;
}

QFont rowFont(RowFont font) {
    const FontSpec wanted = fontSpec(font);
    QFont result;
    if (wanted.monospace) {
        const QString generic = QStringLiteral("monospace");
        const QString& found = monospaceFamily();
        result.setFamilies(found.isEmpty() ? QStringList{generic} : QStringList{found, generic});
        result.setStyleHint(QFont::Monospace);
    }
    result.setPixelSize(wanted.pixelSize);
    result.setWeight(static_cast<QFont::Weight>(wanted.weight));
    result.setItalic(wanted.italic);
    result.setLetterSpacing(QFont::AbsoluteSpacing, wanted.letterSpacing);
    return result;
}

DrawnText DrawnText::of(QString text, QFont font) {
    if (std::optional<DrawnText> drawn = glyphByGlyph(text, font)) {
        return *std::move(drawn);
    }
    return laidOut(std::move(text), std::move(font));
}

void drawText(QPainter& painter, const DrawnText& text, QPointF at) {
    for (const QGlyphRun& run : text.runs) {
        painter.drawGlyphRun(at, run);
    }
}

qreal textWidth(const QString& text, const QFont& font) {
    return DrawnText::of(text, font).size.width();
}

const DrawnText& labelText(const std::string& label, RowFont kind) {
    LabelTexts*& slot = labelTextsSlot();
    if (slot == nullptr) {
        // Held until the application goes, as glyph runs hold raw fonts.
        slot = new LabelTexts;
        qAddPostRoutine([] {
            delete labelTextsSlot();
            labelTextsSlot() = nullptr;
        });
    }
    auto it = slot->find({label, kind});
    if (it == slot->end()) {
        it = slot->emplace(std::pair(label, kind),
                           DrawnText::of(QString::fromStdString(label), rowFont(kind)))
                 .first;
    }
    return it->second;
}

} // namespace orvane::detail
