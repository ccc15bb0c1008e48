/*
 * Checks scrolling through a stack deeper than the panel. An offset counts the levels hidden below
 * the view, so 0 is the resting view with level 1 at the bottom. scrolledBy() turns a step into a
 * new offset within the stack, and that offset then selects the rows, the position text and the
 * place of the marker. While a number is typed, the input row takes one place, so one level fewer
 * is on screen and the largest offset grows by one.
 */
#include "display/stack_scroll.h"
#include "engine/value_stack.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cstdint>
#include <limits>
#include <variant>

using namespace orvane;

namespace {

// Level n holds 10 * n, so every row says which level it really shows.
ValueStack levelsTimesTen(std::size_t depth) {
    ValueStack stack;
    // Pushes the deepest level first so that level 1 ends on top. The loop stops at 0 because an
    // unsigned level would wrap around below it; a depth of 0 gives an empty stack.
    for (std::size_t level = depth; level > 0; --level) {
        stack.push(10.0 * static_cast<double>(level));
    }
    return stack;
}

// A place in words: "12: 120", "1:* 10" for a highlighted label, "▶ 7" for the input row.
QStringList describe(const PanelRows& rows) {
    QStringList result;
    for (const auto& row : rows) {
        if (const auto* input = std::get_if<InputRow>(&row)) {
            // Takes the typed text as stored, so an empty one would show as nothing here, not as
            // 0.
            result << QStringLiteral("\u25B6 ") + QString::fromStdString(input->text);
            continue;
        }
        const auto& stackRow = std::get<StackRow>(row);
        result << QString::fromStdString(stackRow.label) + (stackRow.highlighted ? ":* " : ": ") +
                      QString::fromStdString(stackRow.value);
    }
    return result;
}

// The extreme steps: adding Far to an offset above 0 would overflow, and Home has no positive
// counterpart to negate. Both must still end at a limit of the stack.
constexpr std::int64_t Home = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Far = std::numeric_limits<std::int64_t>::max();

} // namespace

class TestStackScroll : public QObject {
    Q_OBJECT

private slots:
    void scrolledRows_data();
    void scrolledRows();
    void scrolledBy_data();
    void scrolledBy();
    void positionText_data();
    void positionText();
    void marker_data();
    void marker();
};

// The lowest level shown is offset + 1. Level 1 carries the highlight, so no row has one once it
// is scrolled away.
void TestStackScroll::scrolledRows_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("entering");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("at rest: the top four, level 1 highlighted")
        << 12 << false << 0 << QStringList{"4: 40", "3: 30", "2: 20", "1:* 10"};
    QTest::newRow("one level down: level 1 out of view, nothing highlighted")
        << 12 << false << 1 << QStringList{"5: 50", "4: 40", "3: 30", "2: 20"};
    QTest::newRow("all the way down: the deepest level on top")
        << 12 << false << 8 << QStringList{"12: 120", "11: 110", "10: 100", "9: 90"};
    QTest::newRow("five levels, one down")
        << 5 << false << 1 << QStringList{"5: 50", "4: 40", "3: 30", "2: 20"};
    QTest::newRow("typing: the input row stays at the bottom")
        << 12 << true << 1 << QStringList{"4: 40", "3: 30", "2: 20", "\u25B6 7"};
    // Three levels are on screen, so the largest offset is 12 - 3 = 9, against 8 when nothing is
    // typed.
    QTest::newRow("typing, all the way down")
        << 12 << true << 9 << QStringList{"12: 120", "11: 110", "10: 100", "\u25B6 7"};
    QTest::newRow("a thousand levels, near the bottom")
        << 1000 << false << 995 << QStringList{"999: 9990", "998: 9980", "997: 9970", "996: 9960"};
}

void TestStackScroll::scrolledRows() {
    QFETCH(int, depth);
    QFETCH(bool, entering);
    QFETCH(int, offset);
    QFETCH(QStringList, expected);

    const ValueStack stack = levelsTimesTen(static_cast<std::size_t>(depth));
    const PanelRows rows = orvane::scrolledRows(stack, entering ? "7" : "", entering,
                                                static_cast<std::size_t>(offset), {-1, false});
    QCOMPARE(describe(rows), expected);
    if (offset == 0) {
        // Compares the rows themselves, which also covers whatever describe() leaves out:
        // scrolling by nothing must be the same as the plain panel.
        QVERIFY(rows == panelRows(stack, entering ? "7" : "", entering, {-1, false}));
    }
}

// Positive steps go deeper, negative ones back towards level 1. The largest offset is the depth
// less the levels on screen, and 0 if they all fit.
void TestStackScroll::scrolledBy_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("entering");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("from");
    QTest::addColumn<qint64>("steps");
    QTest::addColumn<int>("to");

    QTest::newRow("four levels: all on screen, nothing to scroll")
        << 4 << false << 4 << 0 << qint64(1) << 0;
    QTest::newRow("five levels: one down") << 5 << false << 4 << 0 << qint64(1) << 1;
    QTest::newRow("five levels: a page stops at the deepest")
        << 5 << false << 4 << 0 << qint64(4) << 1;
    QTest::newRow("a page down twelve") << 12 << false << 4 << 0 << qint64(4) << 4;
    // 5 + 4 would be 9, but 12 - 4 = 8 is the limit.
    QTest::newRow("a page from five stops at eight") << 12 << false << 4 << 5 << qint64(4) << 8;
    QTest::newRow("back a page from three stops at rest")
        << 12 << false << 4 << 3 << qint64(-4) << 0;
    QTest::newRow("home from the deepest") << 12 << false << 4 << 8 << qint64(Home) << 0;
    QTest::newRow("the farthest step") << 12 << false << 4 << 0 << qint64(Far) << 8;
    QTest::newRow("typing: three levels on screen, so four levels scroll one")
        << 4 << true << 4 << 0 << qint64(1) << 1;
    QTest::newRow("two rows on screen") << 12 << false << 2 << 0 << qint64(100) << 10;
    // One of the two rows holds the typed text, so the limit is 12 - 1 = 11.
    QTest::newRow("two rows while typing: one level on screen")
        << 12 << true << 2 << 0 << qint64(100) << 11;
    // A step of 0 still pulls the offset into range: 8 becomes 6 - 4 = 2.
    QTest::newRow("an offset past a shallower stack comes back within it")
        << 6 << false << 4 << 8 << qint64(0) << 2;
    // The old offset is limited before the step is taken: 8 becomes 2, then 1. Adding first would
    // give 7, limited to 2, and the step back would show no effect.
    QTest::newRow("back from past a shallower stack") << 6 << false << 4 << 8 << qint64(-1) << 1;
}

void TestStackScroll::scrolledBy() {
    QFETCH(int, depth);
    QFETCH(bool, entering);
    QFETCH(int, rows);
    QFETCH(int, from);
    QFETCH(qint64, steps);
    QFETCH(int, to);

    QCOMPARE(orvane::scrolledBy(static_cast<std::size_t>(from), steps,
                                static_cast<std::size_t>(depth), entering,
                                static_cast<std::size_t>(rows)),
             static_cast<std::size_t>(to));
}

// The text runs from offset + 1 to offset plus the levels on screen: offset 1 with four levels
// gives 2 to 5. A single level gets the singular form without a range.
void TestStackScroll::positionText_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("entering");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("text");

    QTest::newRow("at rest nothing is said") << 0 << 12 << false << 4 << "";
    QTest::newRow("one down") << 1 << 12 << false << 4 << "levels 2 to 5 of 12";
    QTest::newRow("the deepest") << 8 << 12 << false << 4 << "levels 9 to 12 of 12";
    QTest::newRow("typing: three levels") << 1 << 12 << true << 4 << "levels 2 to 4 of 12";
    QTest::newRow("one level on screen") << 4 << 12 << true << 2 << "level 5 of 12";
}

void TestStackScroll::positionText() {
    QFETCH(int, offset);
    QFETCH(int, depth);
    QFETCH(bool, entering);
    QFETCH(int, rows);
    QFETCH(QString, text);

    QCOMPARE(QString::fromStdString(scrollPositionText(static_cast<std::size_t>(offset),
                                                       static_cast<std::size_t>(depth), entering,
                                                       static_cast<std::size_t>(rows))),
             text);
}

// The marker's height is the visible share of the track: 4 of 8 levels on 184 pixels gives 92. The
// remaining pixels are the way it can travel, from the bottom near rest up to the top at the
// deepest level.
void TestStackScroll::marker_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");

    QTest::newRow("no marker at rest") << 0 << 12 << 184 << 0 << 0;
    QTest::newRow("eight levels, all the way down: half the track, on top")
        << 4 << 8 << 184 << 0 << 92;
    // The largest offset is 4, so offset 2 is half of the 92 free pixels: top 46.
    QTest::newRow("eight levels, half way") << 2 << 8 << 184 << 46 << 92;
    // The true share would be under one pixel, so the height is held at 8, leaving 176 to travel.
    // One step of 996 moves it by less than a fifth of a pixel, and the top stays at 176.
    QTest::newRow("a thousand levels, one down: the least length, at the bottom")
        << 1 << 1000 << 184 << 176 << 8;
    QTest::newRow("a thousand levels, all the way down") << 996 << 1000 << 184 << 0 << 8;
    QTest::newRow("a million levels, half way") << 499998 << 1000000 << 184 << 88 << 8;
    // The least length of 8 does not fit into 5 pixels, so the span is empty instead of running
    // over the track.
    QTest::newRow("a track too short for a marker") << 1 << 12 << 5 << 0 << 0;
}

void TestStackScroll::marker() {
    QFETCH(int, offset);
    QFETCH(int, depth);
    QFETCH(int, track);
    QFETCH(int, top);
    QFETCH(int, height);

    // The view is fixed to four rows without typing, so the largest offset in these cases is the
    // depth less 4.
    const MarkerSpan span = scrollMarker(static_cast<std::size_t>(offset),
                                         static_cast<std::size_t>(depth), false, 4, track);
    QCOMPARE(span.top, top);
    QCOMPARE(span.height, height);
    // Holds for an empty span as well, since 0 and 0 lie within the track.
    QVERIFY(span.top >= 0 && span.top + span.height <= track);
}

QTEST_GUILESS_MAIN(TestStackScroll)
#include "test_stack_scroll.moc"
