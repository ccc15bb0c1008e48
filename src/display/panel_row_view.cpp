#include "display/panel_row_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>
#include <QTransform>

#include <algorithm>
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

// `text` laid out in `font` once, plain text, as it is drawn.
QStaticText laidOut(const QString& text, const QFont& font) {
    QStaticText result(text);
    result.setTextFormat(Qt::PlainText);
    result.prepare(QTransform(), font);
    return result;
}

} // namespace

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

QStaticText PanelRowView::valueText(int room) const {
    const QString text = QString::fromStdString(look_.text);
    QStaticText result = laidOut(text, textFont_);
    if (result.size().width() > room) {
        // The last digits of a number matter most, so a text too wide loses its start.
        result.setText(QFontMetrics(textFont_).elidedText(text, Qt::ElideLeft, room));
        result.prepare(QTransform(), textFont_);
    }
    return result;
}

void PanelRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(panel::Background));
    const auto middle = [this](const QStaticText& t) { return (height() - t.size().height()) / 2; };

    // The label column clips its text; the value is right-aligned in the rest of the row.
    const int labelWidth = labelColumnWidth();
    const QStaticText label = laidOut(QString::fromStdString(look_.label), labelFont_);
    painter.save();
    painter.setClipRect(0, 0, labelWidth, height());
    painter.setFont(labelFont_);
    painter.setPen(QColor::fromRgba(look_.labelColor));
    painter.drawStaticText(QPointF(0, middle(label)), label);
    painter.restore();

    const int room = width() - labelWidth;
    if (room <= 0 || look_.text.empty()) {
        return;
    }
    const QStaticText value = valueText(room);
    painter.setClipRect(labelWidth, 0, room, height());
    painter.setFont(textFont_);
    painter.setPen(QColor::fromRgba(look_.textColor));
    painter.drawStaticText(QPointF(width() - value.size().width(), middle(value)), value);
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
