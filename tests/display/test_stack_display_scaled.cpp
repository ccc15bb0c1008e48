// The stack rows at a pixel ratio of 2 (this program runs with QT_SCALE_FACTOR=2), where each
// glyph lands on a finer grid and a long value is fitted in logical pixels.
#include "display/panel_row_view.h"
#include "display/stack_display.h"
#include "display_test_support.h"
#include "row_drawn_by_qt.h"

#include <QImage>
#include <QList>
#include <QTest>

#include <memory>

using namespace orvane;
using orvane::test::makeStack;

class TestStackDisplayScaled : public QObject {
    Q_OBJECT

private slots:
    void init() {
        display_ = std::make_unique<StackDisplay>();
        display_->resize(360, display_->height());
        QCOMPARE(display_->devicePixelRatioF(), 2.0);
    }
    void cleanup() { display_.reset(); }

    void repaintsMatchFreshPanels();
    void rowsDrawnAsQtDrawsThem_data() { test::addRowDrawingCases(); }
    void rowsDrawnAsQtDrawsThem() { test::compareRowsWithQt(*display_); }

private:
    static QImage shownOn(StackDisplay& display, const QList<double>& levels) {
        display.setInputs(makeStack(levels), "", false, -1, true);
        return display.grab().toImage();
    }

    std::unique_ptr<StackDisplay> display_;
};

void TestStackDisplayScaled::repaintsMatchFreshPanels() {
    // A key changes one row and the next key changes it back (a digit, then ⌫; + then UNDO),
    // values move up and down, a long one is drawn smaller: every state must look exactly as
    // a panel that shows it for the first time.
    const QList<QList<double>> states{
        {1234567.25, -98765.5, 3.0e-7, 42}, {1234567.25, -98765.5, 3.0e-7, 43},
        {1234567.25, -98765.5, 3.0e-7, 42}, {-98765.5, 3.0e-7, 42},
        {2.0 / 3.0, 1152921504606846976.0}, {1234567.25, -98765.5, 3.0e-7, 42}};
    for (const QList<double>& levels : states) {
        const QImage repainted = shownOn(*display_, levels);
        QCOMPARE(repainted.devicePixelRatio(), 2.0);
        StackDisplay fresh;
        fresh.resize(360, fresh.height());
        QCOMPARE(repainted, shownOn(fresh, levels));
    }
}

QTEST_MAIN(TestStackDisplayScaled)
#include "test_stack_display_scaled.moc"
