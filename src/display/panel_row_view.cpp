#include "display/panel_row_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QStaticText>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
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

// One column of a row as painted.
struct PieceKey {
    bool value = false; // the value column (right-aligned, cut at its start), else the label
    std::string text;
    QFont font;
    std::uint32_t color = 0;
    int width = 0;
    int height = 0;
    qreal ratio = 1;

    bool operator==(const PieceKey&) const = default;
};

// A font for drawing glyph by glyph: numbers in a fixed-pitch font need no shaping, only a
// glyph and an advance per character, which is far cheaper than a text layout.
struct GlyphFont {
    QFont font;
    QRawFont raw;
    bool usable = false;
};

GlyphFont glyphFont(const QFont& font);

// A number laid out glyph by glyph, cut at its start as a text layout would cut it when it is
// wider than `width`; or nothing when it needs a text layout after all (a character the font
// lacks).
std::optional<QGlyphRun> glyphRun(const QFont& font, const QString& text, int width,
                                  qreal* textWidth) {
    const GlyphFont f = glyphFont(font);
    if (!f.usable) {
        return std::nullopt;
    }
    QList<quint32> glyphs = f.raw.glyphIndexesForString(text);
    if (glyphs.size() != text.size() || glyphs.contains(0u)) {
        return std::nullopt;
    }
    QList<QPointF> advances = f.raw.advancesForGlyphIndexes(glyphs);
    qreal x = 0;
    for (const QPointF& advance : advances) {
        x += advance.x();
    }
    if (x > width) {
        // An ellipsis, then as many of the last characters as fit beside it (widths are whole
        // 64ths of a pixel, so these sums are exact, as in the layout's own arithmetic).
        const QList<quint32> ellipsis = f.raw.glyphIndexesForString(QString(QChar(0x2026)));
        if (ellipsis.size() != 1 || ellipsis.front() == 0) {
            return std::nullopt;
        }
        const QPointF ellipsisAdvance = f.raw.advancesForGlyphIndexes(ellipsis).front();
        const qreal available = width - ellipsisAdvance.x();
        if (available < 0) {
            return std::nullopt;
        }
        qsizetype pos = glyphs.size();
        qsizetype next = glyphs.size();
        qreal kept = 0;
        do {
            pos = next;
            --next;
            kept += advances[next].x();
        } while (next > 0 && kept < available);
        glyphs = QList<quint32>{ellipsis.front()} + glyphs.mid(pos);
        advances = QList<QPointF>{ellipsisAdvance} + advances.mid(pos);
    }
    QList<QPointF> positions;
    positions.reserve(advances.size());
    x = 0;
    for (const QPointF& advance : advances) {
        positions.append(QPointF(x, 0));
        x += advance.x();
    }
    QGlyphRun run;
    run.setRawFont(f.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    *textWidth = x;
    return run;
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
    if (key.text.empty()) {
        return image;
    }
    QPainter painter(&image);
    painter.setPen(QColor::fromRgba(key.color));
    const QString text = QString::fromStdString(key.text);
    qreal textWidth = 0;
    if (key.value) {
        if (const std::optional<QGlyphRun> run = glyphRun(key.font, text, key.width, &textWidth)) {
            // A layout line is the ascent plus the descent, rounded up, with the baseline one
            // ascent below its top: the glyphs land where a text layout would put them.
            const QRawFont raw = run->rawFont();
            const qreal line = std::ceil(raw.ascent() + raw.descent());
            painter.drawGlyphRun(
                QPointF(key.width - textWidth, (key.height - line) / 2 + raw.ascent()), *run);
            return image;
        }
    }
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), key.font);
    if (key.value && laidOut.size().width() > key.width) {
        // The last digits of a number matter most, so a text too wide loses its start.
        laidOut.setText(QFontMetrics(key.font).elidedText(text, Qt::ElideLeft, key.width));
        laidOut.prepare(QTransform(), key.font);
    }
    const QSizeF size = laidOut.size();
    painter.setFont(key.font);
    painter.drawStaticText(
        QPointF(key.value ? key.width - size.width() : 0, (key.height - size.height()) / 2),
        laidOut);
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
        bytes_ += static_cast<std::size_t>(image.sizeInBytes());
        entries_.push_back(Entry{key, image, clock_});
        // The piece just drawn stays even on its own over budget: a row is showing it.
        while (bytes_ > RowPieceBudget && entries_.size() > 1) {
            auto oldest = std::min_element(
                entries_.begin(), entries_.end() - 1,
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

    void clear() {
        entries_.clear();
        spare_ = QImage();
        bytes_ = 0;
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
    std::uint64_t clock_ = 0;
};

// Held until the application goes: fonts and images must not outlive the font database.
struct Caches {
    PieceCache pieces;
    std::vector<GlyphFont> fonts;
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

GlyphFont glyphFont(const QFont& font) {
    std::vector<GlyphFont>& fonts = caches().fonts;
    for (const GlyphFont& f : fonts) {
        if (f.font == font) {
            return f;
        }
    }
    GlyphFont f{font, QRawFont::fromFont(font), false};
    f.usable = f.raw.isValid() && QFontInfo(font).fixedPitch() && font.letterSpacing() == 0 &&
               font.wordSpacing() == 0;
    fonts.push_back(f);
    return f;
}

} // namespace

std::size_t rowPieceBytes() {
    return pieceCache().bytes();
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

void PanelRowView::preparePieces() {
    const int room = width() - labelColumnWidth();
    const qreal ratio = devicePixelRatioF();
    PieceCache& cache = pieceCache();
    labelPiece_ = cache.piece(PieceKey{false, look_.label, labelFont_, look_.labelColor,
                                       labelColumnWidth(), height(), ratio});
    valuePiece_ = room > 0 ? cache.piece(PieceKey{true, look_.text, textFont_, look_.textColor,
                                                  room, height(), ratio})
                           : QImage();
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
