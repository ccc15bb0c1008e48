#include "display/panel_row_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QColor>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string_view>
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

} // namespace

PanelRowView::PanelRowView(QWidget* parent)
    : QWidget(parent) {
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(panelRowAccessibleFactory);
        return true;
    }();
    setFixedHeight(panel::RowHeight);
    textFont_ = rowFont(look_.textFont);
    // The row fills its whole rect, so a repaint of one row never needs the panel behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelRowView::setRow(const PanelRow& row, bool copied) {
    RowLook look = rowLook(row, copied);
    if (look == look_) {
        return;
    }
    const bool fontChanged = look.textFont != look_.textFont;
    if (look.label != look_.label || look.labelFont != look_.labelFont) {
        ownLabel_.reset();
    }
    look_ = std::move(look);
    if (fontChanged) {
        textFont_ = rowFont(look_.textFont);
    }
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

const DrawnText& PanelRowView::labelDrawn() {
    // "1:" to "9:" and the marker: a handful of texts, shared by every row.
    if (look_.labelFont == RowFont::Marker || look_.label.size() <= 2) {
        return labelText(look_.label, look_.labelFont);
    }
    if (!ownLabel_) {
        ownLabel_ = DrawnText::of(QString::fromStdString(look_.label), rowFont(look_.labelFont));
    }
    return *ownLabel_;
}

int PanelRowView::labelColumnWidth(const DrawnText& label) const {
    const int column = std::max(panel::LabelWidth, static_cast<int>(std::ceil(label.size.width())));
    return std::min(width(), column + panel::Gap);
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

DrawnText PanelRowView::fittedValue(int labelWidth) {
    const int room = width() - labelWidth;
    DrawnText value = room > 0 ? valueText(room) : DrawnText::of(QString(), textFont_);
    // A shrunk or cut value shows its whole text on hover.
    const bool fitted =
        room > 0 && (value.font != textFont_ || value.text != QString::fromStdString(look_.text));
    setToolTip(fitted ? QString::fromStdString(look_.fullText.empty() ? look_.text : look_.fullText)
                      : QString());
    return value;
}

void PanelRowView::paintEvent(QPaintEvent*) {
    if (width() <= 0) {
        return;
    }
    // Text is laid out here, not when the row is set: the first paint comes after the window
    // is mapped, so the font database does not hold the window back. A changed row is painted
    // once per change, so keeping the layout between paints would gain nothing.
    const DrawnText& label = labelDrawn();
    const int labelWidth = labelColumnWidth(label);
    const DrawnText value = fittedValue(labelWidth);
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(panel::Background));
    painter.setClipRect(QRect(0, 0, labelWidth, height()));
    painter.setPen(QColor::fromRgba(look_.labelColor));
    drawText(painter, label, QPointF(0, (height() - label.size.height()) / 2));
    if (width() <= labelWidth) {
        return;
    }
    painter.setClipRect(QRect(labelWidth, 0, width() - labelWidth, height()));
    painter.setPen(QColor::fromRgba(look_.textColor));
    drawText(painter, value,
             QPointF(width() - value.size.width(), (height() - value.size.height()) / 2));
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
