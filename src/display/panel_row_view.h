#pragma once

#include "display/stack_rows.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstddef>

namespace orvane::detail {

// The font of one RowFont, built from fontSpec().
QFont rowFont(RowFont font);

// Rows show the same few texts over and over: a value moves up a place on ENTER and back on
// DROP, and the labels never change. So each piece of a row (its label column, its value
// column) is drawn once, opaque on the panel background, and later paints only copy it.
// Shared by all rows; least recently used pieces go first once the pieces held pass
// rowPieceBudget() bytes.
inline constexpr std::size_t RowPieceBudget = 512 * 1024;
// RowPieceBudget at a pixel ratio of 1, grown with the pixels of a piece (ratio²) above it,
// so that at any ratio the four rows on screen and the values they last showed stay held.
std::size_t rowPieceBudget(qreal ratio);
// Bytes the row pieces hold now.
std::size_t rowPieceBytes();
// Pieces drawn since the last clearRowPieces(); a piece found again is not drawn.
std::size_t rowPiecesDrawn();
// Drops every piece, so the next paints draw afresh.
void clearRowPieces();

// One of the four places of the stack display: paints a stack row or the input row.
// It only shows what it is given; the panel decides what a double click does.
// To accessibility clients it is a static text named by accessibleText(), whose value is the
// text shown; while a client is active, each change of what the row shows is announced as a
// name change on this widget, so a screen reader can follow results without moving focus.
class PanelRowView : public QWidget {
    Q_OBJECT

public:
    explicit PanelRowView(QWidget* parent = nullptr);

    // Shows `row` (with the place's notice flag); repaints and notifies only when the look
    // changes.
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
    // What the value column shows in `room` pixels: the text and the font it is drawn in.
    // The one place that fits a value into its row; the pieces are found by what it returns.
    struct ValueText {
        QString text;
        QFont font;
    };
    ValueText valueText(int room) const;
    void preparePieces();
    // The label and the gap after it; the value column is the rest of the row.
    int labelColumnWidth() const;

    RowLook look_;
    PanelRow row_;
    bool copied_ = false;
    QFont labelFont_;
    QFont textFont_;
    // The two columns as painted, fetched again only when the look, the width or the pixel
    // ratio changes.
    QImage labelPiece_;
    QImage valuePiece_;
    int preparedWidth_ = -1;
    qreal preparedRatio_ = 0;
    bool piecesDirty_ = true;
};

} // namespace orvane::detail
