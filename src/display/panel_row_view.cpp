#include "display/panel_row_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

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

} // namespace

QFont rowFont(RowFont font) {
    const FontSpec spec = fontSpec(font);
    QFont result;
    if (spec.monospace) {
        result.setFamily(QStringLiteral("monospace"));
        result.setStyleHint(QFont::Monospace);
    }
    result.setPixelSize(spec.pixelSize);
    result.setWeight(static_cast<QFont::Weight>(spec.weight));
    result.setItalic(spec.italic);
    result.setLetterSpacing(QFont::AbsoluteSpacing, spec.letterSpacing);
    return result;
}

PanelRowView::PanelRowView(QWidget* parent)
    : QWidget(parent) {
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(panelRowAccessibleFactory);
        return true;
    }();
    setFixedHeight(panel::RowHeight);
    // The row fills its whole rect, so a repaint of one row never needs the panel behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelRowView::setRow(const PanelRow& row, bool copied) {
    RowLook look = rowLook(row, copied);
    if (look == look_) {
        return;
    }
    look_ = std::move(look);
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

void PanelRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(panel::Background));

    painter.setFont(rowFont(look_.labelFont));
    painter.setPen(QColor::fromRgba(look_.labelColor));
    painter.drawText(QRect(0, 0, panel::LabelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(look_.label));

    const int textLeft = panel::LabelWidth + panel::Gap;
    const QRect textRect(textLeft, 0, std::max(0, width() - textLeft), height());
    painter.setFont(rowFont(look_.textFont));
    painter.setPen(QColor::fromRgba(look_.textColor));
    // The last digits of a number matter most, so a text too wide loses its start.
    const QString text = painter.fontMetrics().elidedText(QString::fromStdString(look_.text),
                                                          Qt::ElideLeft, textRect.width());
    painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, text);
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
