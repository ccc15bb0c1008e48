#pragma once

#include "display/drawn_text.h"
#include "display/stack_rows.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

namespace orvane::detail {

// One of the four places of the stack display: paints a stack row or the input row.
// It only shows what it is given; the panel decides what a double click does.
// To accessibility clients it is a static text named by accessibleText(), whose value is the
// text shown; while a client is active, each change of what the row shows is announced as a
// name change on this widget, so a screen reader can follow results without moving focus.
class PanelRowView : public QWidget {
    Q_OBJECT

public:
    explicit PanelRowView(QWidget* parent = nullptr);

    // Shows `row`, or the copy notice in its place while `copied`; repaints and notifies only
    // when the look changes.
    void setRow(const PanelRow& row, bool copied);

    const RowLook& look() const noexcept { return look_; }
    // What the row shows in words, e.g. "Level 1: 1,234.5" or "Input: 12.5". Built on request,
    // so rows cost nothing extra while no accessibility client asks.
    QString accessibleText() const;

signals:
    // A left-button double click (or double tap) anywhere on the row.
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // What the value column shows in `room` pixels, in the size it is drawn at. The one place
    // that fits a value into its row.
    DrawnText valueText(int room) const;
    // The value fitted into the row beside a label column `labelWidth` wide, and laid out;
    // sets the tooltip of a fitted value.
    DrawnText fittedValue(int labelWidth);
    // The label as drawn: the shared layout of a label of levels 1 to 9 or of the marker, else
    // this row's own (a deep level's number, shown only while the view is moved down the stack,
    // is not worth keeping for the program's life).
    const DrawnText& labelDrawn();
    // The label column and the gap after it; the value column is the rest of the row. A deep
    // level's longer number widens the column.
    int labelColumnWidth(const DrawnText& label) const;

    RowLook look_;
    PanelRow row_;
    bool copied_ = false;
    QFont textFont_;
    std::optional<DrawnText> ownLabel_;
};

} // namespace orvane::detail
