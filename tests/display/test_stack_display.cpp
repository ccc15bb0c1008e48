/*
 * Drives a StackDisplay from the outside and checks what its rows show, speak, copy, draw and
 * scroll to. Most tests share one panel, set up afresh for each data row, and feed it through
 * setStack() or setDepth(), which hand the whole stack and typed text over anew. A copy takes
 * three steps: a double click queues a write in FakeClipboard, its completion marks the place as
 * copied and queues a delay in FakeDelay, and that delay ends the notice. The tests run the last
 * two steps by hand, so they can put rebuilds, typing or the panel's end between any two of them.
 * Drawing is checked on grabbed images, either by looking for colours in an area or by comparing
 * with a fresh panel that has no earlier drawing to reuse.
 */
#include "display/panel_row_view.h"
#include "display/stack_display.h"
#include "display/stack_scroll.h"
#include "display_test_support.h"
#include "engine/value_stack.h"
#include "paint_counter.h"
#include "row_drawn_by_qt.h"

#include <QAccessible>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QTest>
#include <QWheelEvent>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <memory>

using namespace orvane;
using orvane::test::makeStack;
using namespace std::chrono_literals;

// Lets a QTest data column store an AngleUnit and QFETCH read it back.
Q_DECLARE_METATYPE(orvane::AngleUnit)

namespace {

// Records each write; the test decides when and how it completes.
struct FakeClipboard {
    // Grows with each write asked for and is not shortened when one completes or fails, so tests
    // compare it with the full list of copies so far.
    QStringList texts;
    // The callbacks of writes still open, oldest at the front.
    std::deque<std::function<void(bool)>> pending;

    // The returned function keeps a pointer to this object, so the fake has to stay at its address
    // while a panel holds the writer. init() therefore assigns a new value to the member instead
    // of replacing the object.
    ClipboardWriter writer() {
        return [this](const QString& text, std::function<void(bool)> done) {
            texts << text;
            pending.push_back(std::move(done));
        };
    }
    // Ends the oldest open write with the given result. With none open, QVERIFY marks the test as
    // failed and leaves only this helper; the calling test runs on.
    void completeNext(bool ok) {
        QVERIFY(!pending.empty());
        // The callback leaves the queue before it runs, so a write it might start would be added
        // to a queue that no longer holds it.
        auto done = std::move(pending.front());
        pending.pop_front();
        done(ok);
    }
};

// Records each delay; the test fires them by hand, oldest first.
struct FakeDelay {
    // Each length asked for, kept after its delay has fired; the notice's one second is checked
    // here without waiting for it.
    QList<std::chrono::milliseconds> durations;
    std::deque<std::function<void()>> pending;

    // Like the clipboard's writer, the function points back at this object and nothing runs until
    // fireNext() is called.
    DelayRunner runner() {
        return [this](std::chrono::milliseconds duration, std::function<void()> fn) {
            durations << duration;
            pending.push_back(std::move(fn));
        };
    }
    // Fires in the order of the requests whatever their durations, which matches real time only
    // while all delays are equally long.
    void fireNext() {
        QVERIFY(!pending.empty());
        auto fn = std::move(pending.front());
        pending.pop_front();
        fn();
    }
};

// The narrow ranges take the full colour and turn down the blended pixels at the edges of a glyph,
// so one hit means that something is truly drawn in this colour. Alpha is not looked at.
bool isAmber(QRgb c) {
    return qRed(c) >= 0xF0 && qGreen(c) >= 0xA0 && qGreen(c) <= 0xB4 && qBlue(c) <= 0x10;
}
bool isWhite(QRgb c) {
    return qRed(c) >= 0xF8 && qGreen(c) >= 0xF8 && qBlue(c) >= 0xF8;
}
// Brackets the notice's text colour 0xFF88DD88: red and blue 0x88 lie within 0x80 to 0x90, and
// green 0xDD is above 0xD8.
bool isGreen(QRgb c) {
    return qRed(c) >= 0x80 && qRed(c) <= 0x90 && qGreen(c) >= 0xD8 && qBlue(c) >= 0x80 &&
           qBlue(c) <= 0x90;
}
// One channel above 0x66 is enough, so amber, white and green all count. Its main use is negated:
// an area without such a pixel holds nothing but background and dim grey.
bool brighterThanGreyLabel(QRgb c) {
    return qRed(c) > 0x66 || qGreen(c) > 0x66 || qBlue(c) > 0x66;
}

// Areas and points are in logical pixels; the program also runs at a pixel ratio of 2.
QRect devicePixels(const QImage& image, const QRect& area) {
    // The cast expects a whole ratio. At 2, the area (16, 144, 28, 48) becomes (32, 288, 56, 96)
    // in the image.
    const auto r = static_cast<int>(image.devicePixelRatio());
    return {area.x() * r, area.y() * r, area.width() * r, area.height() * r};
}

// Reads the top left device pixel of the logical one; at ratio 2 the other three are not looked
// at.
QRgb pixelAt(const QImage& image, int x, int y) {
    const auto r = static_cast<int>(image.devicePixelRatio());
    return image.pixel(x * r, y * r);
}

// Stops at the first pixel that passes. An area wholly outside the image gives false, so a negated
// check proves something only if its area lies within the panel.
bool anyPixel(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test) {
    const QRect clipped = devicePixels(image, area).intersected(image.rect());
    // QRect's bottom() and right() are the last row and column inside it, hence <= in both loops.
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (test(image.pixel(x, y))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Each slot with a _data twin runs once for every row the twin adds, with init() before and
// cleanup() after each run. Places count from the top, 0 to 3. At rest, place p shows level 4 - p;
// while a number is typed, place 3 is the input row and place p shows level 3 - p.
class TestStackDisplay : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void doubleClickCopiesShownText_data();
    void doubleClickCopiesShownText();
    void secondDoubleClickDoesNotProlongNotice();
    void noticeOutlivesRebuilds();
    void entryEndsBottomRowAtOnce_data();
    void entryEndsBottomRowAtOnce();
    void topPlacesKeepNoticeAcrossEntry();
    void writeCompletingAfterRowEnded_data();
    void writeCompletingAfterRowEnded();
    void gesturesThatDoNothing_data();
    void gesturesThatDoNothing();
    void failedWriteShowsNoNotice();
    void panelGoneBeforePendingStep_data();
    void panelGoneBeforePendingStep();
    void systemClipboardAndTimer();
    void unchangedRowsAreNotRepainted();
    void rowsReadAsStaticText_data();
    void rowsReadAsStaticText();
    void accessibleRowsFollowRebuilds();
    void layout();
    void pixels();
    void depthShowsWhenLevelsAreHidden_data();
    void depthShowsWhenLevelsAreHidden();
    void angleUnitInTheBottomCorner_data();
    void angleUnitInTheBottomCorner();
    void cornersShowTheirNewTexts();
    void fewerRowsKeepTheBottomOnes_data();
    void fewerRowsKeepTheBottomOnes();
    void wideValueStaysInItsColumn();
    void longValuesShrinkBeforeTheyAreCut_data();
    void longValuesShrinkBeforeTheyAreCut();
    void repaintsMatchFreshPanels_data();
    void repaintsMatchFreshPanels();
    void rowsDrawnAsQtDrawsThem_data();
    void rowsDrawnAsQtDrawsThem();
    void copiedNoticeDrawnAsQtDrawsIt();

    void wheelMovesTheView_data();
    void wheelMovesTheView();
    void rebuildKeepsOrEndsTheMovedView();
    void doubleClickCopiesADeepRow();
    void movedViewReadsItsLevels();
    void markerShowsWhereTheViewIs();
    void deepLevelNumbersKeepTheirColumn();

private:
    // The first element is level 1, the bottom of the stack on screen. A decimalPlaces of -1 sets
    // no fixed count, so 1234.5 reads as 1,234.5, while 2 turns the value 2 into 2.00. The buffer
    // shows only when entering is true.
    void setStack(const QList<double>& levels, bool entering = false, const QString& buffer = {},
                  qint64 decimalPlaces = -1, bool thousandsSep = true) {
        display_->setInputs(makeStack(levels), buffer.toStdString(), entering,
                            {decimalPlaces, thousandsSep});
    }
    // Level n holds 10 * n.
    void setDepth(int depth, bool entering = false) {
        QList<double> levels;
        for (int level = 1; level <= depth; ++level) {
            levels << 10.0 * level;
        }
        // Separators are off so that the expected texts are the plain product, and the typed
        // number is a fixed 7, which reads as "Input: 7".
        setStack(levels, entering, entering ? QStringLiteral("7") : QString(), -1, false);
    }
    // The texts of all places from the top down, hidden ones included.
    QStringList names() const {
        QStringList result;
        for (std::size_t place = 0; place < StackDisplay::PlaceCount; ++place) {
            result << shown(place);
        }
        return result;
    }
    // A wheel turn over the second row; whether the panel took it. (The platform's turn goes to
    // the row first, which leaves it to the panel.)
    bool turnWheel(int angle) {
        // Row height is 48, so y = 72 is the middle of the second row.
        const QPointF at(display_->width() / 2.0, 72.0);
        QWheelEvent event(at, display_->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() returns after the panel has handled the turn, so the accepted flag can be
        // read at once.
        QApplication::sendEvent(display_.get(), &event);
        return event.isAccepted();
    }
    // Goes through the accessible text because it holds the label and the value in one string,
    // such as "Level 1: 5" or "Input: 7".
    QString shown(std::size_t place) const { return display_->rowView(place)->accessibleText(); }
    void doubleClick(std::size_t place) {
        QTest::mouseDClick(display_->rowView(place), Qt::LeftButton);
    }
    // Renders the panel with its children on the spot, pending paints or not. The fixed format
    // matters for comparisons: QImage treats images of different formats as unequal.
    QImage grabbed() const {
        return display_->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // Owned here so that a test can destroy the panel midway and go on with the callbacks the
    // fakes still hold.
    std::unique_ptr<StackDisplay> display_;
    FakeClipboard clipboard_;
    FakeDelay delay_;
};

// The fakes are emptied first, so no callback from an earlier run is left when the new panel gets
// its writer and runner. The panel must be exposed before a test starts, since visibility checks
// and counted paints rely on a window that is really on screen.
void TestStackDisplay::init() {
    clipboard_ = {};
    delay_ = {};
    display_ = std::make_unique<StackDisplay>();
    display_->setClipboardWriter(clipboard_.writer());
    display_->setDelayRunner(delay_.runner());
    display_->resize(360, display_->height());
    display_->show();
    QVERIFY(QTest::qWaitForWindowExposed(display_.get()));
    // The same program also runs scaled; a ratio that did not take would test nothing new.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        QCOMPARE(display_->devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
}

// Also works after a test that has destroyed the panel itself, as resetting an empty pointer does
// nothing.
void TestStackDisplay::cleanup() {
    display_.reset();
}

// The place column has to agree with the stack and the mode: level 3 at rest is at place 1 (4 -
// 3), level 1 under entry at place 2 (3 - 1).
void TestStackDisplay::doubleClickCopiesShownText_data() {
    QTest::addColumn<QList<double>>("stack");
    QTest::addColumn<bool>("entering");
    QTest::addColumn<qint64>("decimalPlaces");
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("copiedText");
    QTest::addColumn<QString>("level");

    QTest::newRow("level 1 with separators")
        << QList<double>{1234.5} << false << qint64(-1) << 3 << "1,234.5"
        << "1";
    // NaN has no digits to show; the copy takes the word on screen instead.
    QTest::newRow("NaN copies Error") << QList<double>{std::numeric_limits<double>::quiet_NaN()}
                                      << false << qint64(-1) << 3 << "Error"
                                      << "1";
    QTest::newRow("level 3 with separators")
        << QList<double>{1, 2, -3000} << false << qint64(-1) << 1 << "-3,000"
        << "3";
    QTest::newRow("fixed decimals as shown")
        << QList<double>{2} << false << qint64(2) << 3 << "2.00"
        << "1";
    QTest::newRow("level 1 in the entry view")
        << QList<double>{1234567, 2} << true << qint64(-1) << 2 << "1,234,567"
        << "1";
}

// Walks through one copy and checks the panel after each of its three steps. The copied text must
// equal the shown one, separators and fixed decimals included.
void TestStackDisplay::doubleClickCopiesShownText() {
    QFETCH(QList<double>, stack);
    QFETCH(bool, entering);
    QFETCH(qint64, decimalPlaces);
    QFETCH(int, place);
    QFETCH(QString, copiedText);
    QFETCH(QString, level);

    const auto at = static_cast<std::size_t>(place);
    const QString valueShown = "Level " + level + ": " + copiedText;
    // The buffer "5" is passed in the rows at rest too; the comparison below proves that it is not
    // shown there.
    setStack(stack, entering, "5", decimalPlaces);
    QCOMPARE(shown(at), valueShown);

    doubleClick(at);
    QCOMPARE(clipboard_.texts, QStringList{copiedText});
    // Nothing shows until the write has completed.
    QCOMPARE(shown(at), valueShown);
    // The second of the notice is counted from the completed write, so no delay may be queued
    // before it.
    QVERIFY(delay_.pending.empty());

    clipboard_.completeNext(true);
    QCOMPARE(shown(at), "Level " + level + ": copied");
    QVERIFY(display_->isCopied(at));
    QCOMPARE(display_->rowView(at)->look().textColor, 0xFF88DD88u);
    // The list must hold exactly one entry: one copy asks for one delay.
    QCOMPARE(delay_.durations, QList<std::chrono::milliseconds>{1000ms});

    delay_.fireNext();
    QCOMPARE(shown(at), valueShown);
    QVERIFY(!display_->isCopied(at));
}

// Both writes complete, so two delays wait although only one notice is up. Whichever fires first
// ends it, and the later one has to find nothing left to do.
void TestStackDisplay::secondDoubleClickDoesNotProlongNotice() {
    setStack({5});
    doubleClick(3);
    clipboard_.completeNext(true);
    doubleClick(3);
    clipboard_.completeNext(true);

    QCOMPARE(clipboard_.texts, (QStringList{"5", "5"}));
    QCOMPARE(delay_.pending.size(), std::size_t(2));
    QCOMPARE(shown(3), "Level 1: copied");

    // The reset of the first double click ends the notice; the second one changes nothing.
    delay_.fireNext();
    QCOMPARE(shown(3), "Level 1: 5");
    delay_.fireNext();
    QCOMPARE(shown(3), "Level 1: 5");
}

// The copied flag sits with the place and not with the value: level 1 changes from 5 to 6 under
// the notice, while the old 5 moves up and shows normally as level 2.
void TestStackDisplay::noticeOutlivesRebuilds() {
    setStack({5});
    doubleClick(3);
    clipboard_.completeNext(true);

    // New stack, other settings: the notice stays until its own reset.
    setStack({6, 5}, false, {}, 2, false);
    QCOMPARE(shown(3), "Level 1: copied");
    QCOMPARE(shown(2), "Level 2: 5.00");

    // A double click during the notice copies the value the row holds now.
    doubleClick(3);
    QCOMPARE(clipboard_.texts, (QStringList{"5", "6.00"}));

    // The second write is still open and has queued no delay, so this one comes from the first
    // double click. The row then shows the new value 6.00, not the 5 that was copied.
    delay_.fireNext();
    QCOMPARE(shown(3), "Level 1: 6.00");
}

void TestStackDisplay::entryEndsBottomRowAtOnce_data() {
    QTest::addColumn<bool>("fireAfterEntryEnds");

    QTest::newRow("reset fires during entry") << false;
    QTest::newRow("reset fires after entry has ended") << true;
}

// The bottom place changes between a stack row and the input row, and such a change ends its
// notice. The delay of the ended notice still runs out later, and the two data rows let it do so
// during entry or after the next notice has begun.
void TestStackDisplay::entryEndsBottomRowAtOnce() {
    QFETCH(bool, fireAfterEntryEnds);

    setStack({1234.5});
    doubleClick(3);
    clipboard_.completeNext(true);
    QCOMPARE(shown(3), "Level 1: copied");

    // A digit typed within the second: the input row takes the place at once.
    setStack({1234.5}, true, "7");
    QCOMPARE(shown(3), "Input: 7");
    QVERIFY(!display_->isCopied(3));

    if (!fireAfterEntryEnds) {
        delay_.fireNext();
        QCOMPARE(shown(3), "Input: 7");
    }

    // ENTER: a new stack row with its flag false takes the place.
    setStack({7, 1234.5});
    // The place holds a stack row again, yet the flag from before the entry must not come back
    // with it.
    QCOMPARE(shown(3), "Level 1: 7");
    QVERIFY(!display_->isCopied(3));

    // The new row copies on its own, and a reset left from the old row does not end its notice.
    doubleClick(3);
    clipboard_.completeNext(true);
    QCOMPARE(shown(3), "Level 1: copied");
    // Here two delays are queued, the oldest from the first row. Firing it must leave the new
    // notice alone; the last fireNext() below fires the new row's own delay and ends it.
    if (fireAfterEntryEnds) {
        delay_.fireNext();
        QCOMPARE(shown(3), "Level 1: copied");
    }
    delay_.fireNext();
    QCOMPARE(shown(3), "Level 1: 7");
}

// Unlike the bottom place, the upper ones hold stack rows both at rest and during entry, so their
// flag lives on. Place 0 goes from level 4 to level 3 and shows the notice under the new level
// number.
void TestStackDisplay::topPlacesKeepNoticeAcrossEntry() {
    setStack({1, 2, 3, 4});
    doubleClick(0);
    clipboard_.completeNext(true);
    QCOMPARE(clipboard_.texts, QStringList{"4"});

    // The flag belongs to the top place, which now shows level 3.
    setStack({1, 2, 3, 4}, true, "9");
    QCOMPARE(shown(0), "Level 3: copied");

    delay_.fireNext();
    QCOMPARE(shown(0), "Level 3: 3");
}

void TestStackDisplay::writeCompletingAfterRowEnded_data() {
    QTest::addColumn<bool>("entryEnds");

    QTest::newRow("entry started") << false;
    QTest::newRow("entry started and ended") << true;
}

// The double click belongs to a row that is gone when its write completes. The late result must
// neither mark what stands in the place now nor ask for a delay, even if that is a stack row
// again.
void TestStackDisplay::writeCompletingAfterRowEnded() {
    QFETCH(bool, entryEnds);

    setStack({5});
    doubleClick(3);
    setStack({5}, true, "8");
    if (entryEnds) {
        setStack({8, 5});
    }

    clipboard_.completeNext(true);
    QVERIFY(!display_->isCopied(3));
    QVERIFY(delay_.pending.empty());
    QCOMPARE(shown(3), entryEnds ? QStringLiteral("Level 1: 8") : QStringLiteral("Input: 8"));
}

// With the single level 5, place 0 at rest is level 4 and has nothing to copy.
void TestStackDisplay::gesturesThatDoNothing_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("entering");
    QTest::addColumn<int>("place");

    QTest::newRow("double click on a row without a level") << "double" << false << 0;
    QTest::newRow("double click on the input row") << "double" << true << 3;
    QTest::newRow("single click") << "single" << false << 3;
    QTest::newRow("long press") << "long" << false << 3;
}

// No gesture here may start a write, so completeNext() is never needed; the flags are checked as
// well, in case a row were marked without one.
void TestStackDisplay::gesturesThatDoNothing() {
    QFETCH(QString, gesture);
    QFETCH(bool, entering);
    QFETCH(int, place);

    setStack({5}, entering, "12");
    auto* row = display_->rowView(static_cast<std::size_t>(place));
    if (gesture == "double") {
        QTest::mouseDClick(row, Qt::LeftButton);
    } else if (gesture == "single") {
        QTest::mouseClick(row, Qt::LeftButton);
    } else {
        QTest::mousePress(row, Qt::LeftButton);
        // The release is sent 800 ms after the press, which makes it a long press. The default
        // position stands for the middle of the row.
        QTest::mouseRelease(row, Qt::LeftButton, {}, {}, 800);
    }

    QVERIFY(clipboard_.texts.isEmpty());
    for (std::size_t i = 0; i < StackDisplay::PlaceCount; ++i) {
        QVERIFY(!display_->isCopied(i));
    }
}

// A failed write leaves the row as it was and asks for no delay. The second double click shows
// that the failure does not block a later copy.
void TestStackDisplay::failedWriteShowsNoNotice() {
    setStack({5});
    doubleClick(3);
    clipboard_.completeNext(false);
    QCOMPARE(shown(3), "Level 1: 5");
    QVERIFY(delay_.pending.empty());

    doubleClick(3);
    clipboard_.completeNext(true);
    QCOMPARE(shown(3), "Level 1: copied");
}

void TestStackDisplay::panelGoneBeforePendingStep_data() {
    QTest::addColumn<bool>("writeCompleted");

    QTest::newRow("before the write completes") << false;
    QTest::newRow("before the reset") << true;
}

// The fakes outlive the panel and still hold its callbacks. Running one afterwards must not reach
// into the destroyed panel; apart from the empty delay queue there is nothing left to compare, so
// getting to the end is the check.
void TestStackDisplay::panelGoneBeforePendingStep() {
    QFETCH(bool, writeCompleted);

    setStack({5});
    doubleClick(3);
    if (writeCompleted) {
        clipboard_.completeNext(true);
    }
    display_.reset();

    if (writeCompleted) {
        delay_.fireNext();
    } else {
        clipboard_.completeNext(true);
        QVERIFY(delay_.pending.empty());
    }
}

// Builds its own panel and sets neither writer nor runner, so the panel's defaults are at work:
// the real clipboard and real time.
void TestStackDisplay::systemClipboardAndTimer() {
    StackDisplay display;
    display.setInputs(makeStack({1234.5}), "", false, {-1, true});
    display.resize(360, display.height());
    display.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    // Without this, a text left from before could pass for the copied one.
    QGuiApplication::clipboard()->clear();

    QElapsedTimer elapsed;
    // Started before the double click, so the measured time includes the whole notice and a result
    // under 1000 ms proves that it ended too soon.
    elapsed.start();
    QTest::mouseDClick(display.rowView(3), Qt::LeftButton);
    // The write completes after the current event, not inside the double click.
    QVERIFY(!display.isCopied(3));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1,234.5"));

    QTRY_VERIFY(display.isCopied(3));
    QCOMPARE(display.rowView(3)->accessibleText(), QStringLiteral("Level 1: copied"));
    // The limit leaves two seconds beyond the notice's own one for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!display.isCopied(3), 3000);
    QVERIFY(elapsed.elapsed() >= 1000);
    QCOMPARE(display.rowView(3)->accessibleText(), QStringLiteral("Level 1: 1,234.5"));
}

// Counts the paint events that reach each row after a rebuild. Rows whose text, label and colours
// stay the same must get none.
void TestStackDisplay::unchangedRowsAreNotRepainted() {
    setStack({1, 2, 3, 4});
    // The paints owed from showing and filling the panel have to be over before the filter goes
    // in, or they would be counted as well.
    paintPending();

    PaintCounter counter;
    for (std::size_t i = 0; i < StackDisplay::PlaceCount; ++i) {
        display_->rowView(i)->installEventFilter(&counter);
    }
    // The counts add up over the whole test; nothing sets them back between the steps.
    const auto counts = [&] {
        std::array<int, StackDisplay::PlaceCount> n{};
        for (std::size_t i = 0; i < n.size(); ++i) {
            n[i] = counter.count(display_->rowView(i));
        }
        return n;
    };

    // Same texts, other settings that do not change them: nothing to repaint.
    setStack({1, 2, 3, 4}, false, {}, -1, false);
    paintPending();
    QCOMPARE(counts(), (std::array<int, 4>{0, 0, 0, 0}));

    // Only level 1 changes.
    setStack({9, 2, 3, 4});
    // Waits for the one expected paint; the flush and the full comparison after it then catch a
    // second paint or one in another row.
    QTRY_COMPARE(counts()[3], 1);
    paintPending();
    QCOMPARE(counts(), (std::array<int, 4>{0, 0, 0, 1}));

    // Entry: labels of all places change.
    setStack({9, 2, 3, 4}, true, "1");
    // The bottom row's 2 is its earlier paint plus this one; the other rows are painted here for
    // the first time since counting began.
    QTRY_COMPARE(counts(), (std::array<int, 4>{1, 1, 1, 2}));
}

// The name is the label and the value together, the value is the bare text. An empty level says
// "empty" in its name only, and an empty input reads as 0 in both.
void TestStackDisplay::rowsReadAsStaticText_data() {
    QTest::addColumn<bool>("entering");
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("level 1 as shown, separators included")
        << false << QString() << 3 << "Level 1: 1,234.5"
        << "1,234.5";
    QTest::newRow("level without a value says so") << false << QString() << 1 << "Level 3: empty"
                                                   << "";
    QTest::newRow("level 1 above the input row") << true << "12.5" << 2 << "Level 1: 1,234.5"
                                                 << "1,234.5";
    QTest::newRow("input row as typed") << true << "12.5" << 3 << "Input: 12.5"
                                        << "12.5";
    QTest::newRow("exponent as typed") << true << "1e-3" << 3 << "Input: 1e-3"
                                       << "1e-3";
    QTest::newRow("empty input reads as shown") << true << QString() << 3 << "Input: 0"
                                                << "0";
}

// Asks through Qt's accessibility interface rather than accessibleText(), so it also covers the
// role and the value a screen reader gets.
void TestStackDisplay::rowsReadAsStaticText() {
    QFETCH(bool, entering);
    QFETCH(QString, buffer);
    QFETCH(int, place);
    QFETCH(QString, name);
    QFETCH(QString, value);

    setStack({1234.5}, entering, buffer);
    QAccessibleInterface* iface =
        QAccessible::queryAccessibleInterface(display_->rowView(static_cast<std::size_t>(place)));
    QVERIFY(iface != nullptr);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Value), value);
}

// Child order matters, since it is the order in which a screen reader walks the panel. One
// interface is then kept across rebuilds, entry and a notice to show that its answers are not
// stored.
void TestStackDisplay::accessibleRowsFollowRebuilds() {
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(display_.get());
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Stack"));
    // The four rows, then the depth notice and the message, which read as invisible while
    // they are hidden, then the angle unit, always shown.
    QCOMPARE(panel->childCount(), 7);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(panel->child(i)->object(), display_->rowView(static_cast<std::size_t>(i)));
    }
    QCOMPARE(panel->child(4)->object(), display_->depthLabel());
    QCOMPARE(panel->child(5)->object(), display_->messageLabel());
    QVERIFY(panel->child(4)->state().invisible);
    QVERIFY(panel->child(5)->state().invisible);
    QCOMPARE(panel->child(6)->object(), display_->angleLabel());
    QVERIFY(!panel->child(6)->state().invisible);
    QCOMPARE(panel->child(6)->text(QAccessible::Name), QStringLiteral("Angle unit: degrees"));

    // An interface asked for once keeps answering with what the row shows now.
    QAccessibleInterface* bottom = panel->child(3);
    setStack({15});
    QCOMPARE(bottom->text(QAccessible::Name), QStringLiteral("Level 1: 15"));
    setStack({15}, true, "3");
    QCOMPARE(bottom->text(QAccessible::Name), QStringLiteral("Input: 3"));
    setStack({30});
    doubleClick(3);
    clipboard_.completeNext(true);
    QCOMPARE(bottom->text(QAccessible::Name), QStringLiteral("Level 1: copied"));
    QCOMPARE(bottom->text(QAccessible::Value), QStringLiteral("copied"));
    delay_.fireNext();
    QCOMPARE(bottom->text(QAccessible::Name), QStringLiteral("Level 1: 30"));
}

// Four rows of 48 give 192. At a width of 360 each row is 328 wide, and place 2 starts at y = 96.
void TestStackDisplay::layout() {
    QCOMPARE(display_->height(), 192);
    for (std::size_t i = 0; i < StackDisplay::PlaceCount; ++i) {
        QCOMPARE(display_->rowView(i)->geometry(),
                 QRect(16, 48 * static_cast<int>(i), display_->width() - 32, 48));
    }
}

// Checks colours by role: level 1 has an amber label and a white value, higher levels a grey label
// and a value that is brighter than the label but not white.
void TestStackDisplay::pixels() {
    setStack({8, 8});
    QImage image = grabbed();
    // The image itself is 384 pixels high at a ratio of 2, so the height is compared in logical
    // pixels.
    QCOMPARE(image.deviceIndependentSize().toSize().height(), 192);
    QCOMPARE(pixelAt(image, 2, 2), QRgb(0xFF111111));
    QCOMPARE(pixelAt(image, display_->width() - 3, 100), QRgb(0xFF111111));
    // Row "4:" has no level: its value area is plain background.
    QVERIFY(!anyPixel(image, QRect(60, 0, 290, 48), [](QRgb c) { return c != 0xFF111111; }));

    // Place 3 starts at y = 144 and place 2 at y = 96. The value areas run from x = 60 up to the
    // row's right edge at 344.
    const QRect labelOf1(16, 144, 28, 48);
    const QRect labelOf2(16, 96, 28, 48);
    const QRect valueOf1(60, 144, 284, 48);
    const QRect valueOf2(60, 96, 284, 48);
    QVERIFY(anyPixel(image, labelOf1, isAmber));
    QVERIFY(!anyPixel(image, labelOf2, brighterThanGreyLabel));
    QVERIFY(anyPixel(image, valueOf1, isWhite));
    QVERIFY(anyPixel(image, valueOf2, brighterThanGreyLabel));
    QVERIFY(!anyPixel(image, valueOf2, isWhite));

    // Entry view: no label is amber; the marker is, and the typed text is white.
    setStack({8, 8}, true, "5");
    image = grabbed();
    // The height of 144 covers the three rows above the input row; level 1 is among them and has
    // to give up its amber label during entry.
    QVERIFY(!anyPixel(image, QRect(16, 0, 28, 144), brighterThanGreyLabel));
    QVERIFY(anyPixel(image, labelOf1, isAmber));
    QVERIFY(anyPixel(image, valueOf1, isWhite));

    // The notice is green, and leaves the amber label alone.
    setStack({8, 8});
    doubleClick(3);
    clipboard_.completeNext(true);
    image = grabbed();
    QVERIFY(anyPixel(image, valueOf1, isGreen));
    QVERIFY(!anyPixel(image, valueOf1, isWhite));
    QVERIFY(anyPixel(image, labelOf1, isAmber));
}

// The notice appears once a level has no row: above four levels at rest, above three while typing,
// as the input row takes a place.
void TestStackDisplay::depthShowsWhenLevelsAreHidden_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("entering");
    QTest::addColumn<QString>("text");

    QTest::newRow("four levels, all on screen") << 4 << false << "";
    QTest::newRow("five levels") << 5 << false << "depth 5";
    QTest::newRow("three levels while typing") << 3 << true << "";
    QTest::newRow("four levels while typing") << 4 << true << "depth 4";
    QTest::newRow("a thousand levels") << 1000 << false << "depth 1000";
}

void TestStackDisplay::depthShowsWhenLevelsAreHidden() {
    QFETCH(int, depth);
    QFETCH(bool, entering);
    QFETCH(QString, text);

    QList<double> levels;
    for (int i = 0; i < depth; ++i) {
        levels << 1234567.0;
    }
    setStack(levels, entering, entering ? QStringLiteral("5") : QString());
    QLabel* label = display_->depthLabel();
    QCOMPARE(label->isVisible(), !text.isEmpty());
    QCOMPARE(label->text(), text);
    // A hidden label must have no name either, or a screen reader could still offer an old depth.
    QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name),
             text.isEmpty() ? QString() : QStringLiteral("Stack depth: %1").arg(depth));

    // Dim, in the corner above the top row's label, and never over the label itself.
    const QImage image = grabbed();
    const QRect corner(16, 0, 80, 15);
    // The comparison works both ways: something is drawn in the corner exactly when a text is
    // expected.
    QCOMPARE(anyPixel(image, corner, [](QRgb c) { return c != 0xFF111111; }), !text.isEmpty());
    QVERIFY(!anyPixel(image, corner, brighterThanGreyLabel));
    if (!text.isEmpty()) {
        QVERIFY(label->geometry().bottom() < 16);
        QVERIFY(display_->rect().contains(label->geometry()));
    }
    // A double click in the corner still reaches the top row under it.
    QCOMPARE(display_->childAt(QPoint(20, 6)), display_->rowView(0));
}

void TestStackDisplay::angleUnitInTheBottomCorner_data() {
    QTest::addColumn<AngleUnit>("unit");
    QTest::addColumn<bool>("entering");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("degrees") << AngleUnit::degrees << false << "DEG"
                             << "Angle unit: degrees";
    QTest::newRow("radians") << AngleUnit::radians << false << "RAD"
                             << "Angle unit: radians";
    QTest::newRow("gradians") << AngleUnit::gradians << false << "GRAD"
                              << "Angle unit: gradians";
    QTest::newRow("gradians under the input marker") << AngleUnit::gradians << true << "GRAD"
                                                     << "Angle unit: gradians";
}

// Compares the panel with and without the label to show that it covers nothing and touches nothing
// outside its own area.
void TestStackDisplay::angleUnitInTheBottomCorner() {
    QFETCH(AngleUnit, unit);
    QFETCH(bool, entering);
    QFETCH(QString, text);
    QFETCH(QString, spoken);

    // A long level 1 reaches as far left as a value can.
    setStack({-1.2345678901234567e-300, 2, 3, 4, 5}, entering, "123456789012345678901234");
    display_->setAngleUnit(unit);
    QLabel* label = display_->angleLabel();
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), text);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QCOMPARE(iface->text(QAccessible::Name), spoken);

    // Below level 1's label, inside the label column: it never meets a value or the depth.
    const QRect at = label->geometry();
    QCOMPARE(at.left(), panel::SideMargin);
    QVERIFY(at.right() < panel::SideMargin + panel::LabelWidth + panel::Gap);
    // Three row heights are the top of the bottom row, so the label has to start inside level 1's
    // row.
    QVERIFY(at.top() > 3 * panel::RowHeight);
    QVERIFY(display_->rect().contains(at));
    QVERIFY(!at.intersects(display_->depthLabel()->geometry()));

    // Dim, and drawn where the panel is otherwise bare.
    const QImage shown = grabbed();
    // The label is hidden for one grab only, which makes it the single difference between the two
    // images.
    label->hide();
    const QImage bare = grabbed();
    label->show();
    const auto isBackground = [](QRgb c) { return c == 0xFF111111; };
    QVERIFY(!anyPixel(bare, at, [&](QRgb c) { return !isBackground(c); }));
    QVERIFY(anyPixel(shown, at, [&](QRgb c) { return !isBackground(c); }));
    QVERIFY(!anyPixel(shown, at, brighterThanGreyLabel));
    // The label's area is overwritten with the bare pixels. If the images are then equal, the
    // label has changed nothing elsewhere.
    QImage outside = shown;
    // setPixel() counts device pixels, so the area must be scaled first.
    const QRect device = devicePixels(shown, at);
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            outside.setPixel(x, y, bare.pixel(x, y));
        }
    }
    QCOMPARE(outside, bare);

    // A double click there still reaches level 1's row.
    QCOMPARE(display_->childAt(at.center()), display_->rowView(3));

    // The same unit again draws nothing anew.
    paintPending();
    PaintCounter counter;
    label->installEventFilter(&counter);
    display_->setAngleUnit(unit);
    paintPending();
    QCOMPARE(counter.count(label), 0);

    // It keeps its corner when the panel shows fewer rows.
    display_->setRowCount(2);
    // Two rows fewer move the panel's bottom edge up by two row heights, and the label has to
    // follow. The check retries because the new position may come only with a later layout pass.
    QTRY_COMPARE(label->geometry().bottom(), at.bottom() - 2 * panel::RowHeight);
    QVERIFY(display_->rect().contains(label->geometry()));
}

// The corners keep what they drew between paints; a new depth or unit must not show the old.
void TestStackDisplay::cornersShowTheirNewTexts() {
    setDepth(6);
    display_->setAngleUnit(AngleUnit::degrees);
    // The image is not used. The grab makes the corners draw their first texts, without which
    // there would be no old drawing that could wrongly reappear.
    grabbed();
    setDepth(7);
    display_->setAngleUnit(AngleUnit::gradians);

    // Has never drawn another text, so it shows what the corners must look like. Its size, levels
    // and format have to repeat what setDepth(7) gave the shared panel.
    StackDisplay fresh;
    fresh.resize(display_->size());
    QList<double> levels;
    for (int level = 1; level <= 7; ++level) {
        levels << 10.0 * level;
    }
    fresh.setInputs(makeStack(levels), "", false, {-1, false});
    fresh.setAngleUnit(AngleUnit::gradians);
    QCOMPARE(grabbed(), fresh.grab().toImage().convertToFormat(QImage::Format_ARGB32));
}

void TestStackDisplay::fewerRowsKeepTheBottomOnes_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("entering");
    QTest::addColumn<QString>("text");

    QTest::newRow("three rows, three levels") << 3 << 3 << false << "";
    QTest::newRow("three rows, four levels") << 3 << 4 << false << "depth 4";
    QTest::newRow("two rows, two levels") << 2 << 2 << false << "";
    QTest::newRow("two rows, three levels") << 2 << 3 << false << "depth 3";
    QTest::newRow("two rows while typing on one level") << 2 << 1 << true << "";
    QTest::newRow("two rows while typing on two levels") << 2 << 2 << true << "depth 2";
    // Two rows are the minimum, so that level 1 still has a place above the input row.
    QTest::newRow("one row asked for: two kept") << 1 << 3 << false << "depth 3";
}

// Reduces the rows, checks what is left and where, and then restores all four to show that nothing
// was lost.
void TestStackDisplay::fewerRowsKeepTheBottomOnes() {
    QFETCH(int, rows);
    QFETCH(int, depth);
    QFETCH(bool, entering);
    QFETCH(QString, text);

    QList<double> levels;
    for (int i = 0; i < depth; ++i) {
        levels << 10.0 + i;
    }
    setStack(levels, entering, QStringLiteral("5"));
    display_->setRowCount(rows);
    const int kept = std::max(rows, 2);
    QCOMPARE(display_->rowCount(), kept);
    QCOMPARE(display_->height(), 48 * kept);
    // Moving the rows waits for a posted layout request. Delivering it here makes the geometry
    // below the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // The bottom places stay, from the top of the panel down; level 1 and the row below it
    // (the input row while typing) are always among them.
    const std::size_t hidden = StackDisplay::PlaceCount - static_cast<std::size_t>(kept);
    for (std::size_t place = 0; place < StackDisplay::PlaceCount; ++place) {
        QCOMPARE(display_->rowView(place)->isVisible(), place >= hidden);
        if (place >= hidden) {
            QCOMPARE(display_->rowView(place)->geometry(),
                     QRect(16, 48 * static_cast<int>(place - hidden), display_->width() - 32, 48));
        }
    }
    QCOMPARE(shown(StackDisplay::PlaceCount - 1),
             entering ? QStringLiteral("Input: 5") : QStringLiteral("Level 1: 10"));

    // The corner counts the levels out of view, hidden rows included.
    QLabel* label = display_->depthLabel();
    QCOMPARE(label->text(), text);
    QCOMPARE(label->isVisible(), !text.isEmpty());
    QVERIFY(display_->rect().contains(label->geometry()) || text.isEmpty());

    // A message still lands on level 1's row.
    display_->showMessage(QStringLiteral("not a number"));
    // The top of the last row on screen: 48 with two rows, 96 with three.
    QCOMPARE(display_->messageLabel()->geometry().top(), 48 * (kept - 1));

    // And all four come back.
    display_->setRowCount(4);
    QCOMPARE(display_->height(), 192);
    // No case here has more levels than four rows can show, so the notice has to disappear again.
    QCOMPARE(label->text(),
             depth > (entering ? 3 : 4) ? QStringLiteral("depth %1").arg(depth) : QString());
    for (std::size_t place = 0; place < StackDisplay::PlaceCount; ++place) {
        QVERIFY(display_->rowView(place)->isVisible());
    }
}

void TestStackDisplay::longValuesShrinkBeforeTheyAreCut_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("decimals");
    QTest::addColumn<bool>("fitted"); // shrunk or cut, so the tooltip gives the whole text

    // Each value is tried at three widths, and the width goes into the row's name to keep the
    // names distinct.
    for (const int width : {280, 360, 800}) {
        const auto row = [width](const char* what, double value, qint64 decimals, bool fitted) {
            QTest::addRow("%s at %d", what, width) << width << value << decimals << fitted;
        };
        row("short", 1234.5, -1, false);
        // Its many digits fit only at 800, so the same value covers both outcomes.
        row("-2/3", -2.0 / 3.0, -1, width < 800);
        // 2^60 has 19 digits; with its separators and 20 decimals it is too long at each of these
        // widths.
        row("2^60 grouped with 20 decimals", std::ldexp(1.0, 60), 20, true);
        row("1e300", 1e300, -1, false);
        row("-Infinity", -HUGE_VAL, -1, false);
        row("Error", std::nan(""), -1, false);
    }
}

// Whether a value was fitted is read from the tooltip: it holds the whole text when the drawn one
// was shrunk or cut, and is empty otherwise.
void TestStackDisplay::longValuesShrinkBeforeTheyAreCut() {
    QFETCH(int, width);
    QFETCH(double, value);
    QFETCH(qint64, decimals);
    QFETCH(bool, fitted);

    display_->resize(width, display_->height());
    setStack({value}, false, {}, decimals, true);
    auto* row = display_->rowView(3);
    // Takes the label off the accessible text, which keeps the full value however small or short
    // it is drawn.
    const QString whole = shown(3).mid(QStringLiteral("Level 1: ").size());
    QVERIFY(!whole.isEmpty());
    const QImage image = grabbed();
    // Drawn: nothing reaches into the label column, and the value column is not empty.
    const QRect rowRect = row->geometry();
    // A strip of 12 pixels towards the end of the label column. Red and blue must both exceed 0x66
    // to count, so neither the grey nor the amber of a label is mistaken for a value.
    QVERIFY(!anyPixel(image, QRect(rowRect.left() + 30, rowRect.top(), 12, rowRect.height()),
                      [](QRgb c) { return c != 0xFF111111 && qRed(c) > 0x66 && qBlue(c) > 0x66; }));
    QVERIFY(
        anyPixel(image, QRect(rowRect.right() - 20, rowRect.top(), 20, rowRect.height()), isWhite));
    QCOMPARE(row->toolTip(), fitted ? whole : QString());
}

// Here the long value is level 2, whose colour is not white, so the test for its end only asks for
// something brighter than a label.
void TestStackDisplay::wideValueStaysInItsColumn() {
    display_->resize(200, display_->height());
    // 100,000,000,000,000,000,000.00000000000000000000
    setStack({1, 1e20}, false, {}, 20, true);
    const QImage image = grabbed();
    // Row "2:" is far too wide for 200 pixels: its label column keeps only the grey label,
    // and the end of the value is still drawn at the right edge.
    QVERIFY(!anyPixel(image, QRect(16, 96, 28, 48), brighterThanGreyLabel));
    // The row ends at 200 - 16 = 184, and the strip covers its last 14 pixels.
    QVERIFY(anyPixel(image, QRect(170, 96, 14, 48), brighterThanGreyLabel));
}

// One step of what a panel is shown: the stack levels, and whether a number is being typed.
struct Shown {
    // Level 1 comes first, as in setStack().
    QList<double> levels;
    bool entering = false;
    QString buffer;
    // The same width that init() gives the panel, so a step that does not set one causes no
    // resize.
    int width = 360;
    qint64 decimalPlaces = -1;
};
using ShownSteps = QList<Shown>;
// The whole list of steps travels in one data column, which needs its type known to QVariant.
Q_DECLARE_METATYPE(ShownSteps)

namespace {

// A step at rest, in the default width and format.
Shown levels(QList<double> values) {
    Shown s;
    s.levels = std::move(values);
    return s;
}

// A step with a number being typed; the values are the stack below it.
Shown typing(QList<double> values, QString buffer) {
    Shown s = levels(std::move(values));
    s.entering = true;
    s.buffer = std::move(buffer);
    return s;
}

// Twenty decimals make 1e20 a text of 48 characters: 21 digits, 6 separators, the point and 20
// zeros. It has to be fitted anew when the width changes.
Shown wide(QList<double> values, int width) {
    Shown s = levels(std::move(values));
    s.width = width;
    s.decimalPlaces = 20;
    return s;
}

} // namespace

void TestStackDisplay::repaintsMatchFreshPanels_data() {
    QTest::addColumn<ShownSteps>("steps");
    // Values move up a place on ENTER and back on DROP, and change colour as they reach or
    // leave level 1; typed text becomes a level. Each step must look exactly as it would if
    // nothing had been drawn before.
    QTest::newRow("enter then drop") << ShownSteps{levels({1, 2}), levels({1, 2, 2}),
                                                   levels({1, 2}), levels({1}), levels({1, 2})};
    // The text 42 is drawn first as input, then as level 2, then in both roles at once, and last
    // as level 1, so a drawing kept for one role would show up wrongly in another.
    QTest::newRow("typed text becomes level 1")
        << ShownSteps{typing({7}, "42"), levels({7, 42}), typing({7, 42}, "42"), levels({42, 7})};
    // A single text in each role, so that only the colour tells the drawings apart.
    QTest::newRow("same texts in other colours")
        << ShownSteps{levels({8, 8}), levels({8, 8, 8}), levels({8}), typing({8}, "8")};
    QTest::newRow("a key and back, long values drawn smaller") << ShownSteps{
        levels({1234567.25, -98765.5, 3.0e-7, 42}), levels({1234567.25, -98765.5, 3.0e-7, 43}),
        levels({1234567.25, -98765.5, 3.0e-7, 42}), levels({-98765.5, 3.0e-7, 42}),
        levels({2.0 / 3.0, 1152921504606846976.0}), levels({1234567.25, -98765.5, 3.0e-7, 42})};
    // Changes the width and the order of the values in turn, so that a drawing fitted to 360
    // pixels would be noticed at 200 and the other way round.
    QTest::newRow("narrower, then wide again") << ShownSteps{
        wide({1e20, 3}, 360), wide({1e20, 3}, 200), wide({3, 1e20}, 200), wide({3, 1e20}, 360)};
}

// The shared panel goes through all the steps and may reuse what it drew before, while each step
// gets a new panel that is set up once. Any difference comes from what the earlier steps left
// behind.
void TestStackDisplay::repaintsMatchFreshPanels() {
    QFETCH(ShownSteps, steps);
    for (const Shown& step : steps) {
        display_->resize(step.width, display_->height());
        setStack(step.levels, step.entering, step.buffer, step.decimalPlaces, true);
        const QImage repainted = grabbed();

        StackDisplay fresh;
        fresh.resize(step.width, fresh.height());
        fresh.setInputs(makeStack(step.levels), step.buffer.toStdString(), step.entering,
                        {step.decimalPlaces, true});
        QCOMPARE(repainted, fresh.grab().toImage().convertToFormat(QImage::Format_ARGB32));
    }
}

void TestStackDisplay::rowsDrawnAsQtDrawsThem_data() {
    test::addRowDrawingCases();
}

void TestStackDisplay::rowsDrawnAsQtDrawsThem() {
    test::compareRowsWithQt(*display_);
}

void TestStackDisplay::copiedNoticeDrawnAsQtDrawsIt() {
    setStack({1234.5, 2});
    doubleClick(3);
    clipboard_.completeNext(true);
    detail::PanelRowView& row = *display_->rowView(3);
    // Makes sure that the notice is really up; otherwise the comparison would only test an
    // ordinary value.
    QCOMPARE(row.look().text, std::string(panel::CopiedNotice));
    // Grabs the row alone, so the panel's corner labels are not in the picture. The conversion
    // gives both images the same format for the comparison.
    QCOMPARE(row.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             test::rowAsQtDrawsIt(row));
}

// A notch is 120 units and moves the view by one level; positive turns go deeper. The view can
// move by depth minus the stack rows on screen, so by 8 for twelve levels at rest and by 2 for
// five levels while typing.
void TestStackDisplay::wheelMovesTheView_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("entering");
    QTest::addColumn<QList<int>>("turns");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("rows");

    const QStringList atRest{"Level 4: 40", "Level 3: 30", "Level 2: 20", "Level 1: 10"};
    QTest::newRow("one notch: one level deeper")
        << 12 << false << QList<int>{120} << true
        << QStringList{"Level 5: 50", "Level 4: 40", "Level 3: 30", "Level 2: 20"};
    QTest::newRow("a touchpad's small steps add up to a level")
        << 12 << false << QList<int>{40, 40, 40} << true
        << QStringList{"Level 5: 50", "Level 4: 40", "Level 3: 30", "Level 2: 20"};
    QTest::newRow("half a notch is not yet a level")
        << 12 << false << QList<int>{60} << true << atRest;
    // After 120 and 60 the view is one level down with 60 left over. Dropping these lets -120
    // count as a full level back; if they were kept, only -60 would remain and the view would stay
    // where it was.
    QTest::newRow("a turn back drops the half notch left over")
        << 12 << false << QList<int>{120, 60, -120} << true << atRest;
    QTest::newRow("three down, one back")
        << 12 << false << QList<int>{360, -120} << true
        << QStringList{"Level 6: 60", "Level 5: 50", "Level 4: 40", "Level 3: 30"};
    // Twenty levels are asked for, eight are possible, which puts level 12 in the top place.
    QTest::newRow("never past the deepest level")
        << 12 << false << QList<int>{120 * 20} << true
        << QStringList{"Level 12: 120", "Level 11: 110", "Level 10: 100", "Level 9: 90"};
    QTest::newRow("never above level 1") << 12 << false << QList<int>{-120} << true << atRest;
    // Two turns of the largest int would overflow if simply added as int. The view has to stop at
    // the deepest level and then return to level 1 with the last turn.
    QTest::newRow("the largest turns there are")
        << 12 << false
        << QList<int>{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                      std::numeric_limits<int>::min()}
        << true << atRest;
    QTest::newRow("typing: the input row stays")
        << 5 << true << QList<int>{240} << true
        << QStringList{"Level 5: 50", "Level 4: 40", "Level 3: 30", "Input: 7"};
    QTest::newRow("every level on screen: the wheel is left to the window")
        << 4 << false << QList<int>{120} << false << atRest;
}

void TestStackDisplay::wheelMovesTheView() {
    QFETCH(int, depth);
    QFETCH(bool, entering);
    QFETCH(QList<int>, turns);
    QFETCH(bool, taken);
    QFETCH(QStringList, rows);

    setDepth(depth, entering);
    for (const int angle : turns) {
        // Holds for turns that move nothing too: with levels out of view, the panel also takes
        // half a notch or a turn back at level 1.
        QCOMPARE(turnWheel(angle), taken);
    }
    QCOMPARE(names(), rows);
    // In each case the top place holds a stack row above level 1, and only level 1 is highlighted.
    QVERIFY(!std::get<StackRow>(display_->rows()[0]).highlighted);
}

// setInputs() has to tell a mere change of format from a change of content. The first keeps the
// scroll offset, the second sets it to 0.
void TestStackDisplay::rebuildKeepsOrEndsTheMovedView() {
    ValueStack stack = makeStack({10, 20, 30, 40, 50, 60, 70, 80});
    display_->setInputs(stack, "", false, {-1, false});
    display_->scrollBy(3);
    QCOMPARE(shown(3), QStringLiteral("Level 4: 40"));

    // The same stack in other settings: the view stays, the rows take the new format.
    display_->setInputs(stack, "", false, {2, false});
    QCOMPARE(display_->scrollOffset(), std::size_t{3});
    QCOMPARE(shown(3), QStringLiteral("Level 4: 40.00"));

    // Any change of the stack brings the view back to level 1, even one that keeps its depth.
    ValueStack swapped = stack;
    // The 10 is taken off and another 10 put in its place, so depth and values are as before; the
    // change must be noticed all the same.
    swapped.pop();
    swapped.push(10);
    display_->setInputs(swapped, "", false, {2, false});
    QCOMPARE(display_->scrollOffset(), std::size_t{0});
    QCOMPARE(shown(3), QStringLiteral("Level 1: 10.00"));
    QVERIFY(std::get<StackRow>(display_->rows()[3]).highlighted);

    // So does the start of a number, and each change of it; not a rebuild that keeps it.
    display_->scrollBy(2);
    display_->setInputs(swapped, "1", true, {2, false});
    QCOMPARE(display_->scrollOffset(), std::size_t{0});
    display_->scrollBy(2);
    // Repeats the call with the same stack and text, as a rebuild for another reason would, and so
    // must not move the view.
    display_->setInputs(swapped, "1", true, {2, false});
    QCOMPARE(display_->scrollOffset(), std::size_t{2});
    QCOMPARE(shown(3), QStringLiteral("Input: 1"));
    display_->setInputs(swapped, "12", true, {2, false});
    QCOMPARE(display_->scrollOffset(), std::size_t{0});

    // Fewer rows on screen reach deeper; more rows bring a view past the end back within it.
    display_->setInputs(stack, "", false, {-1, false});
    display_->setRowCount(2);
    // Asks for far more than there is: eight levels less two rows leave 6. Place 2 is the upper of
    // the two rows kept and shows level 8.
    display_->scrollBy(100);
    QCOMPARE(display_->scrollOffset(), std::size_t{6});
    QCOMPARE(shown(2), QStringLiteral("Level 8: 80"));
    display_->setRowCount(4);
    // Four rows allow only 8 - 4 = 4, so the offset of 6 is reduced and level 8 stays in the top
    // row.
    QCOMPARE(display_->scrollOffset(), std::size_t{4});
    QCOMPARE(shown(0), QStringLiteral("Level 8: 80"));
}

// Scrolled by 8, the top place shows level 12, and the copy must take that value, not level 4's
// that stands there at rest.
void TestStackDisplay::doubleClickCopiesADeepRow() {
    setDepth(12);
    display_->scrollBy(8);
    doubleClick(0);
    QCOMPARE(clipboard_.texts, QStringList{"120"});
    clipboard_.completeNext(true);
    QVERIFY(display_->isCopied(0));
    QCOMPARE(shown(0), QStringLiteral("Level 12: copied"));
    QVERIFY(!display_->isCopied(3));
    delay_.fireNext();
    QCOMPARE(shown(0), QStringLiteral("Level 12: 120"));

    // Ctrl+C's copy is level 1's: the view comes back first, and the notice shows there.
    display_->scrollBy(2);
    display_->copyLevelOne();
    // If the view had stayed, place 3 would be level 3 and the notice would stand beside a value
    // that was not copied.
    QCOMPARE(display_->scrollOffset(), std::size_t{0});
    QCOMPARE(clipboard_.texts.last(), QStringLiteral("10"));
    clipboard_.completeNext(true);
    QVERIFY(display_->isCopied(3));
    QCOMPARE(shown(3), QStringLiteral("Level 1: copied"));
}

// The panel's own name gives the visible range once the view has moved: an offset of 4 with four
// rows gives levels 5 to 8. At level 1 it is plain "Stack", although levels are hidden then as
// well.
void TestStackDisplay::movedViewReadsItsLevels() {
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(display_.get());
    setDepth(12);
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Stack"));
    display_->scrollBy(4);
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Stack, levels 5 to 8 of 12"));
    QCOMPARE(panel->child(0)->text(QAccessible::Name), QStringLiteral("Level 8: 80"));
    QCOMPARE(panel->child(3)->text(QAccessible::Name), QStringLiteral("Level 5: 50"));
    QCOMPARE(panel->child(3)->text(QAccessible::Value), QStringLiteral("50"));
    // The depth in the corner still counts every level.
    QCOMPARE(display_->depthLabel()->text(), QStringLiteral("depth 12"));
    display_->scrollToLevelOne();
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Stack"));
    QCOMPARE(panel->child(3)->text(QAccessible::Name), QStringLiteral("Level 1: 10"));
    // A change of the stack that brings the view back says so too.
    display_->scrollBy(1);
    setDepth(13);
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Stack"));
}

void TestStackDisplay::markerShowsWhereTheViewIs() {
    // Compares the exact colour, so the marker and its track can be told apart.
    const auto isThumb = [](QRgb c) { return c == QRgb(panel::MarkerThumb); };
    const QRect margin(display_->width() - panel::SideMargin, 0, panel::SideMargin, 192);
    const QRect top(display_->width() - panel::SideMargin, 0, panel::SideMargin, 48);
    const QRect bottom(display_->width() - panel::SideMargin, 144, panel::SideMargin, 48);
    // True for a pixel that differs from the background, so its negated checks mean that an area
    // is bare.
    const auto plain = [](QRgb c) { return c != 0xFF111111; };

    setDepth(12);
    // Twelve levels hide eight, but the marker stays away until the view has moved.
    QVERIFY(!anyPixel(grabbed(), margin, plain));
    display_->scrollBy(1);
    QImage image = grabbed();
    // Level 1 is at the bottom of the panel, so a view moved by one level has its marker low, and
    // the deepest view has it at the top.
    QVERIFY(anyPixel(image, bottom, isThumb));
    QVERIFY(!anyPixel(image, top, isThumb));
    // The track shows the whole depth's extent, dimmer than the marker.
    QVERIFY(anyPixel(image, top, [](QRgb c) { return c == QRgb(panel::MarkerTrack); }));
    display_->scrollBy(100);
    image = grabbed();
    QVERIFY(anyPixel(image, top, isThumb));
    QVERIFY(!anyPixel(image, bottom, isThumb));
    // Outside the right margin nothing changed.
    QVERIFY(!anyPixel(image, QRect(0, 0, panel::SideMargin, 192), plain));

    display_->scrollToLevelOne();
    QVERIFY(!anyPixel(grabbed(), margin, plain));
}

void TestStackDisplay::deepLevelNumbersKeepTheirColumn() {
    QList<double> levels(100000, 5.0);
    // The last element is the deepest level, here level 100000; its nine digits make a long value
    // beside a long level number.
    levels.last() = 123456789.0;
    setStack(levels, false, {}, -1, false);
    // The largest step there is must stop at 100000 - 4 = 99996, which puts level 99997 in the
    // bottom place.
    display_->scrollBy(std::numeric_limits<std::int64_t>::max());
    QCOMPARE(shown(0), QStringLiteral("Level 100000: 123456789"));
    QCOMPARE(shown(3), QStringLiteral("Level 99997: 5"));
    // The whole number is drawn in the grey of the labels, past the usual column and gap, and the
    // value beside it is not cut.
    const QImage image = grabbed();
    // Red above 0x30 leaves out the background's 0x11, and the limit of 0x70 leaves out the
    // brighter value.
    const auto labelGrey = [](QRgb c) {
        return qRed(c) > 0x30 && qRed(c) <= 0x70 && qGreen(c) <= 0x70 && qBlue(c) <= 0x70;
    };
    // (Below the depth in the corner, which is as grey.)
    QVERIFY(anyPixel(image, QRect(16 + 28 + 8 + 2, 18, 20, 30), labelGrey));
    // An empty tooltip means that the value was neither shrunk nor cut to make room for the wide
    // number.
    QVERIFY(display_->rowView(0)->toolTip().isEmpty());
}

// Provides the main function with a QApplication, which the widgets need, and runs the slots of
// the class.
QTEST_MAIN(TestStackDisplay)
#include "test_stack_display.moc"
