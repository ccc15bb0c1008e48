#include "display/panel_row_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QGlyphRun>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace orvane::detail {
namespace {

// Answers from the row's current content, so the row needs no accessible name kept up to date.
class PanelRowAccessible : public QAccessibleWidget {
public:
    explicit PanelRowAccessible(PanelRowView* row)
        : QAccessibleWidget(row, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        const auto* row = static_cast<const PanelRowView*>(widget());
        switch (t) {
        case QAccessible::Name:
            return row->accessibleText();
        case QAccessible::Value:
            return QString::fromStdString(row->look().text);
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* panelRowAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(PanelRowView::staticMetaObject.className())) {
        if (auto* row = qobject_cast<PanelRowView*>(object)) {
            return new PanelRowAccessible(row);
        }
    }
    return nullptr;
}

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

// `text` drawn with its top left at `at`, in the painter's pen.
void drawText(QPainter& painter, const DrawnText& text, QPointF at) {
    for (const QGlyphRun& run : text.runs) {
        painter.drawGlyphRun(at, run);
    }
}

// The width `text` takes when drawn in `font`.
qreal textWidth(const QString& text, const QFont& font) {
    return DrawnText::of(text, font).size.width();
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

const DrawnText& labelText(const std::string& label, RowFont kind, const QFont& font) {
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
                           DrawnText::of(QString::fromStdString(label), font))
                 .first;
    }
    return it->second;
}

} // namespace

DrawnText DrawnText::of(QString text, QFont font) {
    if (std::optional<DrawnText> drawn = glyphByGlyph(text, font)) {
        return *std::move(drawn);
    }
    return laidOut(std::move(text), std::move(font));
}

QFont rowFont(RowFont font) {
    const FontSpec wanted = fontSpec(font);
    QFont result;
    if (wanted.monospace) {
        result.setFamily(QStringLiteral("monospace"));
        result.setStyleHint(QFont::Monospace);
    }
    result.setPixelSize(wanted.pixelSize);
    result.setWeight(static_cast<QFont::Weight>(wanted.weight));
    result.setItalic(wanted.italic);
    result.setLetterSpacing(QFont::AbsoluteSpacing, wanted.letterSpacing);
    return result;
}

PanelRowView::PanelRowView(QWidget* parent)
    : QWidget(parent) {
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(panelRowAccessibleFactory);
        return true;
    }();
    setFixedHeight(panel::RowHeight);
    labelFont_ = rowFont(look_.labelFont);
    textFont_ = rowFont(look_.textFont);
    // The row fills its whole rect, so a repaint of one row never needs the panel behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelRowView::setRow(const PanelRow& row, bool copied) {
    RowLook look = rowLook(row, copied);
    if (look == look_) {
        return;
    }
    const bool fontsChanged = look.labelFont != look_.labelFont || look.textFont != look_.textFont;
    const bool labelChanged = fontsChanged || look.label != look_.label;
    look_ = std::move(look);
    if (fontsChanged) {
        labelFont_ = rowFont(look_.labelFont);
        textFont_ = rowFont(look_.textFont);
    }
    if (labelChanged) {
        label_ = labelText(look_.label, look_.labelFont, labelFont_);
    }
    valueDirty_ = true;
    // The words follow from the same row and flag as the look, so they change only with it.
    row_ = row;
    copied_ = copied;
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString PanelRowView::accessibleText() const {
    return QString::fromStdString(orvane::accessibleText(row_, copied_));
}

int PanelRowView::labelColumnWidth() const {
    return std::min(width(), panel::LabelWidth + panel::Gap);
}

DrawnText PanelRowView::valueText(int room) const {
    DrawnText whole = DrawnText::of(QString::fromStdString(look_.text), textFont_);
    if (whole.size.width() <= room) {
        return whole;
    }
    // Too wide: smaller first, cut only at the floor size. A stack value keeps its sign and
    // leading digits; the number being typed keeps the digits just typed.
    const auto widthAt = [this](std::string_view t, int pixelSize) {
        QFont font = textFont_;
        font.setPixelSize(pixelSize);
        return textWidth(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())), font);
    };
    const FittedValue fitted = fitValue(look_.text, room, textFont_.pixelSize(),
                                        look_.labelFont == RowFont::Marker, widthAt);
    QFont font = textFont_;
    font.setPixelSize(fitted.pixelSize);
    return DrawnText::of(QString::fromStdString(fitted.text), std::move(font));
}

void PanelRowView::prepareValue() {
    const int room = width() - labelColumnWidth();
    value_ = room > 0 ? valueText(room) : DrawnText::of(QString(), textFont_);
    // A shrunk or cut value shows its whole text on hover.
    const bool fitted =
        room > 0 && (value_.font != textFont_ || value_.text != QString::fromStdString(look_.text));
    setToolTip(fitted ? QString::fromStdString(look_.text) : QString());
    preparedWidth_ = width();
    valueDirty_ = false;
}

void PanelRowView::paintEvent(QPaintEvent*) {
    if (width() <= 0) {
        return;
    }
    if (valueDirty_ || preparedWidth_ != width()) {
        prepareValue();
    }
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(panel::Background));
    const int labelWidth = labelColumnWidth();
    painter.setClipRect(QRect(0, 0, labelWidth, height()));
    painter.setPen(QColor::fromRgba(look_.labelColor));
    drawText(painter, label_, QPointF(0, (height() - label_.size.height()) / 2));
    if (width() <= labelWidth) {
        return;
    }
    painter.setClipRect(QRect(labelWidth, 0, width() - labelWidth, height()));
    painter.setPen(QColor::fromRgba(look_.textColor));
    drawText(painter, value_,
             QPointF(width() - value_.size.width(), (height() - value_.size.height()) / 2));
}

void PanelRowView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    emit doubleClicked();
}

} // namespace orvane::detail
