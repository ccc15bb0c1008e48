/*
 * Draws a stack row with QPainter and QStaticText as a reference picture, and compares the panel's
 * real rows with it. rowAsQtDrawsIt() takes text, fonts and colours from the row's own look(), so
 * a difference points to the drawing rather than to the content. addRowDrawingCases() fills the
 * table in a test's _data slot, and compareRowsWithQt() fetches the current case, gives it to the
 * display and checks each row. The two belong together, since their column names and types must
 * match.
 */
#pragma once

// A stack row as Qt's own text drawing puts its label and value, at the row's pixel ratio: the
// picture the row's glyph drawing must match pixel for pixel.
#include "display/panel_row_view.h"
#include "display/stack_display.h"
#include "display/stack_rows.h"
#include "display_test_support.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QStaticText>
#include <QTest>
#include <QTransform>

#include <limits>

#include <string_view>

namespace orvane::test {

inline QImage rowAsQtDrawsIt(const detail::PanelRowView& row) {
    const RowLook& look = row.look();
    const qreal dpr = row.devicePixelRatioF();
    // The image is sized in device pixels, the row's size times its pixel ratio, while the
    // painting below stays in logical units because of setDevicePixelRatio(). The format is the
    // one that grabbed rows are converted to, so the images can be compared directly.
    QImage image((QSizeF(row.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor::fromRgba(panel::Background));
    QPainter painter(&image);
    // A negative x asks for right alignment. prepare() lays the text out in the given font first,
    // because laid.size() places the text and has to belong to that font. Plain text keeps a
    // character such as < from being read as markup.
    const auto draw = [&](const QString& text, const QFont& font, std::uint32_t color, qreal x) {
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(color));
        const qreal left = x < 0 ? row.width() - laid.size().width() : x;
        painter.drawStaticText(QPointF(left, (row.height() - laid.size().height()) / 2), laid);
    };
    const int labelColumn = panel::LabelWidth + panel::Gap;
    // The clip stops a long label from running into the value column.
    painter.setClipRect(QRect(0, 0, labelColumn, row.height()));
    draw(QString::fromStdString(look.label), detail::rowFont(look.labelFont), look.labelColor, 0);

    // Right-aligned; a value too wide is drawn smaller, and cut only at the floor size.
    painter.setClipRect(QRect(labelColumn, 0, row.width() - labelColumn, row.height()));
    QFont font = detail::rowFont(look.textFont);
    // The callback measures the text at whatever size fitValue() asks for. The text that comes
    // back may be shorter than look.text, so both fitted.text and fitted.pixelSize are used below.
    const FittedValue fitted =
        fitValue(look.text, row.width() - labelColumn, font.pixelSize(),
                 look.labelFont == RowFont::Marker, [&](std::string_view t, int size) {
                     QFont sized = font;
                     sized.setPixelSize(size);
                     return QFontMetricsF(sized).horizontalAdvance(
                         QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
                 });
    font.setPixelSize(fitted.pixelSize);
    draw(QString::fromStdString(fitted.text), font, look.textColor, -1);
    return image;
}

} // namespace orvane::test

namespace orvane::test {

// What the panel is given, for tests that compare every row with rowAsQtDrawsIt().
inline void addRowDrawingCases() {
    QTest::addColumn<QList<double>>("stack");
    QTest::addColumn<bool>("entering");
    QTest::addColumn<QString>("buffer");
    const QList<double> levels{1234567.25, -98765.5, 3.0e-7, 42};
    QTest::newRow("four levels") << levels << false << QString();
    QTest::newRow("empty levels") << QList<double>{7} << false << QString();
    QTest::newRow("error") << QList<double>{std::numeric_limits<double>::quiet_NaN()} << false
                           << QString();
    QTest::newRow("drawn smaller")
        << QList<double>{2.0 / 3.0, 1152921504606846976.0} << false << QString();
    QTest::newRow("typing one digit") << levels << true << "7";
    QTest::newRow("typing, decimal") << levels << true << "3.14159";
    QTest::newRow("typing, exponent") << levels << true << "1.5e-300";
    QTest::newRow("typing, negative") << levels << true << "-42";
    QTest::newRow("typing, fills the row") << levels << true << "1234567890123456";
    QTest::newRow("typing, drawn smaller") << levels << true << "12345678901234567890123";
    QTest::newRow("typing, smaller decimal")
        << levels << true << "0.333333333333333314829616256247";
    QTest::newRow("typing, cut at its start")
        << levels << true << "123456789012345678901234567890123456789";
}

// Shows the case's stack, then the same again after other values were shown, and compares
// every row both times.
inline void compareRowsWithQt(StackDisplay& display) {
    QFETCH(QList<double>, stack);
    QFETCH(bool, entering);
    QFETCH(QString, buffer);
    // The second pass comes after other values were shown, so anything a row keeps from an earlier
    // drawing must not leak into the picture.
    for (int pass = 0; pass < 2; ++pass) {
        display.setInputs(makeStack(stack), buffer.toStdString(), entering, {-1, true});
        for (std::size_t place = 0; place < StackDisplay::PlaceCount; ++place) {
            detail::PanelRowView& row = *display.rowView(place);
            const QImage drawn =
                row.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(drawn, rowAsQtDrawsIt(row));
        }
        display.setInputs(makeStack({-1.5, 99, 0.25}), "", false, {-1, true});
    }
}

} // namespace orvane::test
