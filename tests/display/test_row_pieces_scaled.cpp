// The stack rows' pieces at a pixel ratio of 2 (this program runs with QT_SCALE_FACTOR=2),
// where each piece has four times the bytes of one at ratio 1.
#include "display/panel_row_view.h"
#include "display/stack_display.h"
#include "display_test_support.h"

#include <QImage>
#include <QList>
#include <QTest>

#include <memory>

using namespace orvane;
using detail::clearRowPieces;
using detail::rowPieceBudget;
using detail::rowPieceBytes;
using detail::rowPiecesDrawn;
using orvane::test::makeStack;

class TestRowPiecesScaled : public QObject {
    Q_OBJECT

private slots:
    void init() {
        display_ = std::make_unique<StackDisplay>();
        display_->resize(360, display_->height());
        QCOMPARE(display_->devicePixelRatioF(), 2.0);
        clearRowPieces();
    }
    void cleanup() { display_.reset(); }

    void rowsOnScreenStayHeld();
    void piecesStayWithinTheirBudget();

private:
    QImage shown(const QList<double>& levels) {
        display_->setInputs(makeStack(levels), "", false, -1, true);
        return display_->grab().toImage();
    }

    std::unique_ptr<StackDisplay> display_;
};

void TestRowPiecesScaled::rowsOnScreenStayHeld() {
    // A key changes one row and the next key changes it back (a digit, then ⌫; + then UNDO):
    // the other rows and the row's old value must still be held, not drawn again.
    const QImage first = shown({1234567.25, -98765.5, 3.0e-7, 42});
    shown({1234567.25, -98765.5, 3.0e-7, 43});
    const std::size_t drawn = rowPiecesDrawn();
    const QImage back = shown({1234567.25, -98765.5, 3.0e-7, 42});
    QCOMPARE(rowPiecesDrawn(), drawn);
    QCOMPARE(back, first);
}

void TestRowPiecesScaled::piecesStayWithinTheirBudget() {
    for (int i = 0; i < 100; ++i) {
        shown({i * 1.5, i + 0.25, -i * 3.0, i * 1e10});
        QVERIFY2(rowPieceBytes() <= rowPieceBudget(2.0),
                 qPrintable(QString::number(rowPieceBytes())));
    }
    // Still drawn right after many evictions.
    const QImage reused = shown({99 * 1.5, 99.25, -297.0, 99e10});
    clearRowPieces();
    QCOMPARE(reused, shown({99 * 1.5, 99.25, -297.0, 99e10}));
}

QTEST_MAIN(TestRowPiecesScaled)
#include "test_row_pieces_scaled.moc"
