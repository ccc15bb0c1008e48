#include "display/panel_row_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QGlyphRun>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QStaticText>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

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

// One column of a row as painted: what is drawn, where and how large. The value column's
// text and font are those valueText() chose for its room, so however a value is fitted, a
// piece is found again exactly when it would be drawn the same.
struct PieceKey {
    bool value = false; // the value column (right-aligned), else the label column (left-aligned)
    QString text;
    QFont font;
    std::uint32_t color = 0;
    int width = 0;
    int height = 0;
    qreal ratio = 1;

    bool operator==(const PieceKey&) const = default;
};

// `text` laid out in `font` once, plain text, as it is drawn.
QStaticText laidOut(const QString& text, const QFont& font) {
    QStaticText result(text);
    result.setTextFormat(Qt::PlainText);
    result.prepare(QTransform(), font);
    return result;
}

// Numbers in a fixed-pitch font need no shaping, only a glyph and an advance per character:
// found that way they cost a fraction of a text layout, and land on the same pixels.
struct GlyphFont {
    QFont font;
    QRawFont raw;
    bool usable = false;
};

const GlyphFont& glyphFont(const QFont& font);

// `text` as glyphs of `font` at their places from x = 0 on the baseline, and its width; or
// nothing when it needs a text layout after all (a font that is not fixed-pitch or is spaced
// out, or a character it lacks).
std::optional<QGlyphRun> glyphRun(const QString& text, const QFont& font, qreal* width) {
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
    // Advances are whole 64ths of a pixel, so these sums are exact, as in a layout's own.
    qreal x = 0;
    for (const QPointF& advance : advances) {
        positions.append(QPointF(x, 0));
        x += advance.x();
    }
    QGlyphRun run;
    run.setRawFont(f.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    *width = x;
    return run;
}

// The width `text` takes when drawn in `font`.
qreal textWidth(const QString& text, const QFont& font) {
    qreal width = 0;
    if (glyphRun(text, font, &width)) {
        return width;
    }
    return laidOut(text, font).size().width();
}

// A blank piece for `key`: `reuse` itself when it has the right size, so that a piece drawn in
// place of an evicted one touches no fresh memory (on some machines each new page costs more
// than drawing the whole piece).
QImage blankPiece(const PieceKey& key, QImage reuse) {
    const QSize size(std::max(1, static_cast<int>(std::ceil(key.width * key.ratio))),
                     std::max(1, static_cast<int>(std::ceil(key.height * key.ratio))));
    QImage image = reuse.size() == size && reuse.format() == QImage::Format_RGB32
                       ? std::move(reuse)
                       : QImage(size, QImage::Format_RGB32);
    image.setDevicePixelRatio(key.ratio);
    image.fill(QColor::fromRgba(panel::Background));
    return image;
}

QImage drawPiece(const PieceKey& key, QImage reuse) {
    QImage image = blankPiece(key, std::move(reuse));
    if (key.text.isEmpty()) {
        return image;
    }
    QPainter painter(&image);
    painter.setPen(QColor::fromRgba(key.color));
    qreal width = 0;
    if (key.value) {
        if (const std::optional<QGlyphRun> run = glyphRun(key.text, key.font, &width)) {
            // A layout's line is the ascent plus the descent rounded up, its baseline one
            // ascent below its top: the glyphs land where a text layout would put them.
            const QRawFont raw = run->rawFont();
            const qreal line = std::ceil(raw.ascent() + raw.descent());
            painter.drawGlyphRun(QPointF(key.width - width, (key.height - line) / 2 + raw.ascent()),
                                 *run);
            return image;
        }
    }
    const QStaticText text = laidOut(key.text, key.font);
    const QSizeF size = text.size();
    painter.setFont(key.font);
    painter.drawStaticText(
        QPointF(key.value ? key.width - size.width() : 0, (key.height - size.height()) / 2), text);
    return image;
}

class PieceCache {
public:
    QImage piece(const PieceKey& key) {
        ++clock_;
        for (Entry& e : entries_) {
            if (e.key == key) {
                e.used = clock_;
                return e.image;
            }
        }
        QImage image = drawPiece(key, std::exchange(spare_, QImage()));
        ++drawn_;
        bytes_ += static_cast<std::size_t>(image.sizeInBytes());
        entries_.push_back(Entry{key, image, clock_});
        // The piece just drawn stays even on its own over budget: a row is showing it.
        const std::size_t budget = rowPieceBudget(key.ratio);
        while (bytes_ > budget && entries_.size() > 1) {
            auto oldest =
                std::min_element(entries_.begin(), entries_.end() - 1,
                                 [](const Entry& a, const Entry& b) { return a.used < b.used; });
            bytes_ -= static_cast<std::size_t>(oldest->image.sizeInBytes());
            // Kept for the next piece unless a row still shows it.
            if (oldest->image.isDetached()) {
                spare_ = std::move(oldest->image);
            }
            entries_.erase(oldest);
        }
        return image;
    }

    std::size_t bytes() const noexcept { return bytes_; }
    std::size_t drawn() const noexcept { return drawn_; }

    void clear() {
        entries_.clear();
        spare_ = QImage();
        bytes_ = 0;
        drawn_ = 0;
    }

private:
    struct Entry {
        PieceKey key;
        QImage image;
        std::uint64_t used = 0;
    };
    std::vector<Entry> entries_;
    QImage spare_;
    std::size_t bytes_ = 0;
    std::size_t drawn_ = 0;
    std::uint64_t clock_ = 0;
};

// Held until the application goes: fonts and images must not outlive the font database.
struct Caches {
    PieceCache pieces;
    std::deque<GlyphFont> fonts; // a deque: references to its fonts stay valid
};

Caches*& cachesSlot() {
    static Caches* caches = nullptr;
    return caches;
}

Caches& caches() {
    Caches*& caches = cachesSlot();
    if (caches == nullptr) {
        caches = new Caches;
        qAddPostRoutine([] {
            delete cachesSlot();
            cachesSlot() = nullptr;
        });
    }
    return *caches;
}

PieceCache& pieceCache() {
    return caches().pieces;
}

const GlyphFont& glyphFont(const QFont& font) {
    // A handful of sizes at most: the value font and the sizes long values shrank to.
    std::deque<GlyphFont>& fonts = caches().fonts;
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

} // namespace

std::size_t rowPieceBudget(qreal ratio) {
    // A piece has ratio² times the pixels of one at ratio 1.
    const qreal scale = std::max<qreal>(1, ratio * ratio);
    return static_cast<std::size_t>(std::ceil(static_cast<qreal>(RowPieceBudget) * scale));
}

std::size_t rowPieceBytes() {
    return pieceCache().bytes();
}

std::size_t rowPiecesDrawn() {
    return pieceCache().drawn();
}

void clearRowPieces() {
    pieceCache().clear();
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
    look_ = std::move(look);
    if (fontsChanged) {
        labelFont_ = rowFont(look_.labelFont);
        textFont_ = rowFont(look_.textFont);
    }
    piecesDirty_ = true;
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

PanelRowView::ValueText PanelRowView::valueText(int room) const {
    const QString text = QString::fromStdString(look_.text);
    if (textWidth(text, textFont_) <= room) {
        return {text, textFont_};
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
    return {QString::fromStdString(fitted.text), font};
}

void PanelRowView::preparePieces() {
    const int room = width() - labelColumnWidth();
    const qreal ratio = devicePixelRatioF();
    PieceCache& cache = pieceCache();
    labelPiece_ = cache.piece(PieceKey{false, QString::fromStdString(look_.label), labelFont_,
                                       look_.labelColor, labelColumnWidth(), height(), ratio});
    if (room > 0) {
        ValueText value = valueText(room);
        // A shrunk or cut value shows its whole text on hover.
        const bool fitted =
            value.font != textFont_ || value.text != QString::fromStdString(look_.text);
        setToolTip(fitted ? QString::fromStdString(look_.text) : QString());
        valuePiece_ = cache.piece(PieceKey{true, std::move(value.text), std::move(value.font),
                                           look_.textColor, room, height(), ratio});
    } else {
        valuePiece_ = QImage();
    }
    preparedWidth_ = width();
    preparedRatio_ = ratio;
    piecesDirty_ = false;
}

void PanelRowView::paintEvent(QPaintEvent*) {
    if (width() <= 0) {
        return;
    }
    if (piecesDirty_ || preparedWidth_ != width() || preparedRatio_ != devicePixelRatioF()) {
        preparePieces();
    }
    // Both pieces are opaque and cover the row, so painting is two plain copies.
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), labelPiece_);
    if (!valuePiece_.isNull()) {
        painter.drawImage(QPointF(labelColumnWidth(), 0), valuePiece_);
    }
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
