/*
 * Drives a real ButtonGrid with mouse events, accessibility actions and state changes, then checks
 * what it sends, says, lays out and paints. Each test starts from a newly shown 360 by 600 grid
 * whose haptics and signals write into one shared log, so a single comparison covers both what
 * happened and in which order. GridInputs values passed to setInputs decide which keys accept
 * taps. Checks that depend on timers or queued repaints poll with the QTRY macros, which keep the
 * event loop running while they wait. Two tests add a second, local grid for the function panel,
 * and another builds one without haptics.
 */
#include "engine/key_labels.h"
#include "hex_color.h"
#include "keypad/button_grid.h"
#include "keypad/calc_button.h"
#include "keypad/key_names.h"
#include "paint_counter.h"
#include "recording_haptics.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QStyleHints>
#include <QtTest>

#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

using namespace orvane;
using detail::BtnStyle;
namespace k = orvane::keys;

namespace {

using Log = std::vector<std::string>;

// The labels of the keys on the keypad, in table order.
std::vector<std::string_view> keypadLabels() {
    // Reads the key table rather than a fixed list, so a key added to the keypad panel joins the
    // naming, label-fit and repaint tests by itself. Function panel keys are filtered out because
    // grid_ has no button for them.
    std::vector<std::string_view> labels;
    for (const orvane::keys::KeyDef& def : orvane::keys::Table) {
        if (def.place.panel == orvane::keys::Panel::keypad) {
            labels.push_back(def.label);
        }
    }
    return labels;
}

// The shortest way to a plausible calculator state: undo is possible as soon as the stack holds
// something. Modes and registers keep their defaults, so tests set just the fields they are about.
GridInputs depth(std::size_t values) {
    GridInputs in;
    in.stackDepth = values;
    in.canUndo = values > 0;
    return in;
}

// Asks the platform for its hold time instead of fixing a number, since it differs between systems
// and can be changed by the user.
int pressAndHoldMs() {
    return QGuiApplication::styleHints()->mousePressAndHoldInterval();
}

// Passes the length explicitly because a string_view need not end in a null character. Decoding as
// UTF-8 keeps labels outside ASCII intact.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Registers both types with Qt's meta-type system, so they can be columns of a test data table and
// be read back with QFETCH.
Q_DECLARE_METATYPE(GridInputs)
Q_DECLARE_METATYPE(Log)

class TestButtonGrid : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function, and again for each row of a
    // data-driven one, so no key state or log entry carries over between rows.
    void init();
    void cleanup();

    // Qt Test pairs a slot with its data by the _data suffix; renaming one without the other
    // leaves the test without its rows.
    void tapSendsLabelAfterHaptic_data();
    void tapSendsLabelAfterHaptic();
    void accessiblePressFollowsKeypadRules_data();
    void accessiblePressFollowsKeypadRules();
    void keysAreNamedAndTipped();
    void memoryKeysDescribeTheirRegisters();
    void hapticsOffSendsOnlyTheLabel();
    void gridWithoutHapticsStillSends();

    void longPressOnAcOpensSettingsOnly();
    void longPressOnAnotherKeyIsAPlainTap();
    void acHoldShowsItsProgress();
    void refusedKeyShowsNoPress();

    void rowsFillTheHeight();
    void functionPanelHoldsTheFunctionKeys();
    void rowFloorAlignsTwoGrids();
    void labelsStayInsideTheirFaces_data();
    void labelsStayInsideTheirFaces();
    void storeKeyTakesEnterStyleWhileArmed();
    void rebuildRepaintsOnlyChangedKeys();

    void faceColorsOnScreen_data();
    void faceColorsOnScreen();
    void lightnessBlendsBetweenThemes();

private:
    // Gives null for a label the grid does not carry, so callers pass labels that are on the
    // keypad panel.
    CalcButton* key(std::string_view label) const { return grid_->button(label); }

    // Haptics and grid signals both append here, which is what makes their relative order visible.
    // It is declared before the two objects that write to it and therefore outlives them.
    Log log_;
    std::unique_ptr<RecordingHaptics> haptics_;
    std::unique_ptr<ButtonGrid> grid_;
};

// The grid gets a raw pointer to the haptics and the haptics one to the log, so they are built in
// that order. The connections run directly in the same thread, so log entries appear in the order
// the grid acts. The 360 by 600 size is the basis of the pixel numbers in the geometry tests: six
// columns of 60 or four of 90, and rows of 50 or 100.
void TestButtonGrid::init() {
    log_.clear();
    haptics_ = std::make_unique<RecordingHaptics>(&log_);
    grid_ = std::make_unique<ButtonGrid>(haptics_.get());
    // Copies the label into an owned string, since the signal passes just a view.
    connect(grid_.get(), &ButtonGrid::keyPressed, this,
            [this](std::string_view label) { log_.emplace_back(label); });
    connect(grid_.get(), &ButtonGrid::settingsRequested, this,
            [this] { log_.emplace_back("settings"); });
    // Set explicitly so that the tests do not depend on the grid's default.
    grid_->setHapticEnabled(true);
    grid_->resize(360, 600);
    grid_->show();
    // Waits until the window is really on screen; layout and painting checks need that.
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
}

// The grid goes first because it was handed a raw pointer to the haptics.
void TestButtonGrid::cleanup() {
    grid_.reset();
    haptics_.reset();
}

// Each row gives a state, a key to tap and the complete log expected afterwards. An empty log
// means that the key must refuse the tap, without even a haptic. The accessibility test uses the
// same rows.
void TestButtonGrid::tapSendsLabelAfterHaptic_data() {
    QTest::addColumn<GridInputs>("inputs");
    QTest::addColumn<QString>("label");
    QTest::addColumn<Log>("expected");

    const auto q = [](std::string_view s) {
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    };
    const auto tapped = [](std::string_view s) { return Log{"haptic", std::string(s)}; };

    // Storing may target an empty register, while clearing needs one that holds a value. Registers
    // count from zero, so memoryHeld[1] is M2: under CLR, M2 accepts a tap and M1 does not.
    GridInputs store = depth(1);
    store.storeMode = true;
    GridInputs clear = depth(1);
    clear.clearMode = true;
    clear.memoryHeld[1] = true;

    QTest::newRow("digit in the start state") << GridInputs{} << q(k::Digit7) << tapped(k::Digit7);
    QTest::newRow("operator with two values") << depth(2) << q(k::Multiply) << tapped(k::Multiply);
    QTest::newRow("AC") << GridInputs{} << q(k::AllClear) << tapped(k::AllClear);
    QTest::newRow("disabled DROP on an empty stack") << GridInputs{} << q(k::Drop) << Log{};
    QTest::newRow("disabled operator with one value") << depth(1) << q(k::Add) << Log{};
    QTest::newRow("empty register, nothing armed") << depth(1) << q(k::M3) << Log{};
    QTest::newRow("empty register under STO") << store << q(k::M3) << tapped(k::M3);
    QTest::newRow("empty register under CLR") << clear << q(k::M1) << Log{};
    QTest::newRow("clear target under CLR") << clear << q(k::M2) << tapped(k::M2);
    QTest::newRow("armed STO key") << store << q(k::Store) << tapped(k::Store);
}

void TestButtonGrid::tapSendsLabelAfterHaptic() {
    QFETCH(GridInputs, inputs);
    QFETCH(QString, label);
    QFETCH(Log, expected);

    grid_->setInputs(inputs);
    const std::string utf8 = label.toStdString();
    QTest::mouseClick(key(utf8), Qt::LeftButton);
    QCOMPARE(log_, expected);
}

// Shares the mouse test's table, so a rule added there is required of assistive technology too.
void TestButtonGrid::accessiblePressFollowsKeypadRules_data() {
    tapSendsLabelAfterHaptic_data();
}

void TestButtonGrid::accessiblePressFollowsKeypadRules() {
    QFETCH(GridInputs, inputs);
    QFETCH(QString, label);
    QFETCH(Log, expected);

    grid_->setInputs(inputs);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(key(label.toStdString()));
    QVERIFY(iface != nullptr && iface->actionInterface() != nullptr);
    // A key that ignores taps must read as unavailable, whatever the reason.
    QCOMPARE(iface->state().disabled, expected.empty());
    // Invoked for disabled keys as well: the action itself must do nothing, beyond the state being
    // reported as unavailable.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // An empty expectation would match the still empty log at once, so just the rows that expect
    // entries wait here. The comparison after the key has come up again catches an entry that
    // should not be there.
    if (!expected.empty()) {
        QTRY_COMPARE(log_, expected);
    }
    // Qt's accessible Press is an animated click: the key stays down until it lands.
    QTRY_VERIFY(!key(label.toStdString())->isDown());
    QCOMPARE(log_, expected);
}

// The loop ties each key's accessible name and tooltip to the naming helpers; the literal
// comparisons after it pin the actual wording for a few keys, so a change in the helpers
// themselves also shows up.
void TestButtonGrid::keysAreNamedAndTipped() {
    QCOMPARE(QAccessible::queryAccessibleInterface(grid_.get())->text(QAccessible::Name),
             QStringLiteral("Keypad"));
    for (std::string_view label : keypadLabels()) {
        CalcButton* button = key(label);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(iface->text(QAccessible::Name), q(detail::keyName(label)));
        QCOMPARE(button->toolTip(), QString::fromStdString(detail::keyToolTip(label)));
    }
    QCOMPARE(key(k::Divide)->toolTip(), QStringLiteral("Divide (/)"));
    QCOMPARE(key(k::AllClear)->toolTip(),
             QStringLiteral("All clear (Ctrl+Delete; hold for settings)"));
    // Keys with a shortcut give it to screen readers as the Press action's key binding.
    QAccessibleInterface* swap = QAccessible::queryAccessibleInterface(key(k::Swap));
    QCOMPARE(
        swap->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
        QStringList{QStringLiteral("X")});

    // Arming STO restyles its key; it keeps its name.
    GridInputs armed = depth(1);
    armed.storeMode = true;
    grid_->setInputs(armed);
    QCOMPARE(QAccessible::queryAccessibleInterface(key(k::Store))->text(QAccessible::Name),
             QStringLiteral("Store"));
}

// Walks M1, which holds a value, and M2, which is empty, through the idle, store and clear states.
// Only the description changes with the state; the shortcut stays at its end.
void TestButtonGrid::memoryKeysDescribeTheirRegisters() {
    const auto description = [this](std::string_view label) {
        return QAccessible::queryAccessibleInterface(key(label))->text(QAccessible::Description);
    };
    // Each says its register, then its shortcut as every other key's description does.
    QCOMPARE(description(k::M1), QStringLiteral("Empty (F1)"));

    GridInputs in = depth(1);
    // A register holding zero is still a held one: memoryHeld decides between "Holds 0.00" and
    // "Empty", not the text or the value.
    in.memoryHeld[0] = true;
    in.memoryTexts[0] = "0.00";
    grid_->setInputs(in);
    QCOMPARE(description(k::M1), QStringLiteral("Holds 0.00 (F1)"));
    QCOMPARE(key(k::M1)->toolTip(), QStringLiteral("Memory 1 (F1): 0.00"));
    QCOMPARE(key(k::M2)->toolTip(), QStringLiteral("Memory 2 (F2): empty"));
    QCOMPARE(description(k::M2), QStringLiteral("Empty (F2)"));

    in.storeMode = true;
    grid_->setInputs(in);
    QCOMPARE(description(k::M1), QStringLiteral("Store target, holds 0.00 (F1)"));
    QCOMPARE(description(k::M2), QStringLiteral("Store target, empty (F2)"));

    // The two modes are switched over rather than combined. Under CLR the empty M2 is no target,
    // so it reads plainly as empty and is disabled, unlike under STO.
    in.storeMode = false;
    in.clearMode = true;
    grid_->setInputs(in);
    QCOMPARE(description(k::M1), QStringLiteral("Clear target, holds 0.00 (F1)"));
    QCOMPARE(description(k::M2), QStringLiteral("Empty (F2)"));
    QVERIFY(QAccessible::queryAccessibleInterface(key(k::M2))->state().disabled);
}

// The log is not cleared between the two clicks, so the second comparison contains the first
// click's lone label followed by the haptic and label of the second.
void TestButtonGrid::hapticsOffSendsOnlyTheLabel() {
    grid_->setHapticEnabled(false);
    QTest::mouseClick(key(k::Digit5), Qt::LeftButton);
    QCOMPARE(log_, Log{"5"});

    grid_->setHapticEnabled(true);
    QTest::mouseClick(key(k::Digit5), Qt::LeftButton);
    QCOMPARE(log_, (Log{"5", "haptic", "5"}));
}

// A null haptics pointer is a valid argument even with haptics switched on: the label must still
// go out. The local list is declared before the grid, so it outlives the connection that writes to
// it.
void TestButtonGrid::gridWithoutHapticsStillSends() {
    Log sent;
    ButtonGrid grid(nullptr);
    connect(&grid, &ButtonGrid::keyPressed, this,
            [&sent](std::string_view label) { sent.emplace_back(label); });
    grid.setHapticEnabled(true);
    grid.resize(300, 480);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTest::mouseClick(grid.button(k::Point), Qt::LeftButton);
    QCOMPARE(sent, Log{"."});
}

void TestButtonGrid::longPressOnAcOpensSettingsOnly() {
    // Start state: many keys are disabled, AC's long press still works.
    CalcButton* ac = key(k::AllClear);
    // The button is held while the event loop runs, and the settings request must arrive before
    // any release. The release that follows must not add an AC tap, which would clear the
    // calculator on the way to the settings.
    QTest::mousePress(ac, Qt::LeftButton);
    QTRY_COMPARE(log_, Log{"settings"});
    QTest::mouseRelease(ac, Qt::LeftButton);
    QCOMPARE(log_, Log{"settings"});
    QVERIFY(!ac->isDown());

    // The next short press is an ordinary tap again.
    QTest::mouseClick(ac, Qt::LeftButton);
    QCOMPARE(log_, (Log{"settings", "haptic", "AC"}));
}

// Covers both ways a hold can end. Let go early, it counts as a tap; held to the end, it opens the
// settings. In both cases the progress must return to exactly zero.
void TestButtonGrid::acHoldShowsItsProgress() {
    CalcButton* ac = key(k::AllClear);
    QCOMPARE(grid_->holdProgress(), 0.0);
    QTest::mousePress(ac, Qt::LeftButton);
    // Catches the hold midway: far enough for the bar to be visible, but before it completes and
    // resets. AC is 90 pixels wide, so 0.3 of that is 27 pixels, past the probe 10 pixels from the
    // left.
    QTRY_VERIFY(grid_->holdProgress() > 0.3);
    QVERIFY(grid_->holdProgress() < 1.0);
    // The bar fills from the left along the bottom of AC's face.
    const QImage image = grid_->grab().toImage();
    const QRect face = ac->geometry();
    // Compares as hexadecimal text so that a failure prints readable colour digits.
    QCOMPARE(QString::number(image.pixel(face.left() + 10, face.bottom() - 9), 16),
             QString::number(0xFF88BBDDu, 16));
    // Let go early: AC, and the bar goes.
    QTest::mouseRelease(ac, Qt::LeftButton);
    QCOMPARE(grid_->holdProgress(), 0.0);
    QCOMPARE(log_, (Log{"haptic", "AC"}));

    // Held to the end: the settings, and the bar goes as well.
    QTest::mousePress(ac, Qt::LeftButton);
    QTRY_COMPARE(log_, (Log{"haptic", "AC", "settings"}));
    QCOMPARE(grid_->holdProgress(), 0.0);
    QTest::mouseRelease(ac, Qt::LeftButton);
}

void TestButtonGrid::longPressOnAnotherKeyIsAPlainTap() {
    // Two values on the stack enable SWAP; a disabled key would stay silent and prove nothing
    // about holding.
    grid_->setInputs(depth(2));
    CalcButton* swap = key(k::Swap);
    QTest::mousePress(swap, Qt::LeftButton);
    // Waits 150 ms beyond the platform's hold time, so a long press would have fired by now. The
    // log must still be empty because an ordinary tap is sent on release.
    QTest::qWait(pressAndHoldMs() + 150);
    QVERIFY(log_.empty());
    QTest::mouseRelease(swap, Qt::LeftButton);
    QCOMPARE(log_, (Log{"haptic", "SWAP"}));
}

// Starts without any inputs set, where DROP has nothing to drop and M1 is empty, so both are
// disabled.
void TestButtonGrid::refusedKeyShowsNoPress() {
    CalcButton* drop = key(k::Drop);
    CalcButton* m1 = key(k::M1);
    QVERIFY(!drop->isEnabled());
    QVERIFY(!m1->isEnabled());
    QTest::mousePress(drop, Qt::LeftButton);
    QVERIFY(!drop->isDown());
    QTest::mouseRelease(drop, Qt::LeftButton);

    QVERIFY(log_.empty());

    // A rebuild that makes a pressed key refuse taps ends the press without a tap.
    GridInputs armed = depth(1);
    // Store mode turns the empty M3 into a valid target. Leaving that mode during the press
    // disables it again, so the press must end at once and the later release must send nothing.
    armed.storeMode = true;
    grid_->setInputs(armed);
    CalcButton* m3 = key(k::M3);
    QTest::mousePress(m3, Qt::LeftButton);
    QVERIFY(m3->isDown());
    grid_->setInputs(depth(1));
    QVERIFY(!m3->isDown());
    QTest::mouseRelease(m3, Qt::LeftButton);
    QVERIFY(log_.empty());
}

// Seven rows share 600 pixels: two half rows of 50 and five full ones of 100. Each row divides the
// 360 pixels by its own number of keys, so a key in column 2 of a four-key row starts at 180.
void TestButtonGrid::rowsFillTheHeight() {
    const auto rows = detail::keyRows(false);
    const std::vector<int> heights = {50, 50, 100, 100, 100, 100, 100};
    QCOMPARE(rows.size(), heights.size());
    int top = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int width = 360 / static_cast<int>(rows[r].size());
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            QVERIFY(key(rows[r][c].label) != nullptr);
            QCOMPARE(key(rows[r][c].label)->geometry(),
                     QRect(static_cast<int>(c) * width, top, width, heights[r]));
        }
        top += heights[r];
    }
    QCOMPARE(top, 600);
    // A label that no key carries gives null. The subtract key does not use the ASCII hyphen as
    // its label.
    QVERIFY(grid_->button("-") == nullptr);

    // An odd size still leaves no gap at the bottom or the right.
    grid_->resize(363, 607);
    // QRect's right and bottom are inclusive, so a 363 by 607 grid ends at 362 and 606. Neither 4
    // nor 6 divides 363 evenly, so the leftover pixels have to be given to some keys in both kinds
    // of row.
    QCOMPARE(key(k::Add)->geometry().bottom(), 606);
    QCOMPARE(key(k::Add)->geometry().right(), 362);
    QCOMPARE(key(k::M6)->geometry().right(), 362);
    QCOMPARE(key(k::Enter)->geometry().top(), key(k::Undo)->geometry().bottom() + 1);
}

void TestButtonGrid::functionPanelHoldsTheFunctionKeys() {
    // Shares the fixture's haptics but sends its labels to its own list. That is why the final
    // checks find the haptic in log_ and the label in sent.
    ButtonGrid panel(haptics_.get(), nullptr, keys::Panel::functions);
    Log sent;
    connect(&panel, &ButtonGrid::keyPressed, this,
            [&sent](std::string_view label) { sent.emplace_back(label); });
    panel.setHapticEnabled(true);
    panel.resize(270, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(QAccessible::queryAccessibleInterface(&panel)->text(QAccessible::Name),
             QStringLiteral("Functions"));
    QVERIFY(panel.button(k::Enter) == nullptr);
    // The keypad's row grid: the same rows at the same heights.
    QCOMPARE(panel.button("LASTx")->geometry(), QRect(0, 0, 90, 50));
    // Three columns of 270 / 3 = 90 pixels. The third row starts below two half rows, at 50 + 50 =
    // 100, and the last one at 500.
    QCOMPARE(panel.button("sin")->geometry(), QRect(0, 100, 90, 100));
    QCOMPARE(panel.button("1/x")->geometry(), QRect(180, 500, 90, 100));

    // Enablement from the same inputs; a tap sends its label after the haptic.
    QVERIFY(!panel.button("sin")->isEnabled());
    QVERIFY(!panel.button("LASTx")->isEnabled());
    QVERIFY(panel.button("\u03C0")->isEnabled());
    // One value is enough for sin but not for yˣ, and LASTx depends on lastXHeld rather than on
    // the stack depth.
    GridInputs in = depth(1);
    in.lastXHeld = true;
    panel.setInputs(in);
    QVERIFY(panel.button("sin")->isEnabled());
    QVERIFY(!panel.button("y\u02E3")->isEnabled());
    QVERIFY(panel.button("LASTx")->isEnabled());
    QTest::mouseClick(panel.button("sin"), Qt::LeftButton);
    QCOMPARE(sent, Log{"sin"});
    QCOMPARE(log_, Log{"haptic"});
}

void TestButtonGrid::rowFloorAlignsTwoGrids() {
    // Grids side by side take the larger of their rows' least heights (π needs a taller row
    // than the command row beside it), so their rows line up also at the least height.
    ButtonGrid panel(nullptr, nullptr, keys::Panel::functions);
    // Measured before any floor is set, as the height to which the grid must return once the floor
    // is lifted.
    const int alone = grid_->minimumSizeHint().height();
    // The floors are exchanged in both directions, since either grid may have the more demanding
    // row. With one direction missing, the other grid could still be too short in some row.
    grid_->setRowFloor(panel.rowMinimums());
    panel.setRowFloor(grid_->rowMinimums());
    const int least = grid_->minimumSizeHint().height();
    QVERIFY(least > alone);
    QCOMPARE(panel.minimumSizeHint().height(), least);
    grid_->resize(360, least);
    panel.resize(270, least);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const auto keypadRows = detail::keyRows(false);
    const auto panelRows = detail::keyRows(keys::Panel::functions, false);
    // The first key stands for its whole row, as the keys of a row share top and height.
    for (std::size_t r = 0; r < detail::RowCount; ++r) {
        const QRect a = key(keypadRows[r][0].label)->geometry();
        const QRect b = panel.button(panelRows[r][0].label)->geometry();
        QCOMPARE(a.top(), b.top());
        QCOMPARE(a.height(), b.height());
    }

    // An empty floor removes the constraint; the earlier minimum must come back instead of the
    // largest one seen so far.
    grid_->setRowFloor({});
    QCOMPARE(grid_->minimumSizeHint().height(), alone);
}

void TestButtonGrid::labelsStayInsideTheirFaces_data() {
    // 0 and below stand for the grid's least width or height and that many pixels more.
    QTest::addColumn<QSize>("size");

    QTest::newRow("the keypad of the 360x640 window") << QSize(360, 447);
    QTest::newRow("the keypad of the 480 high window, least width") << QSize(0, 287);
    QTest::newRow("least size") << QSize(0, 0);
    QTest::newRow("least height, wide") << QSize(800, 0);
    QTest::newRow("a little over the least height") << QSize(341, -7);
    QTest::newRow("least width, tall") << QSize(0, 900);
}

void TestButtonGrid::labelsStayInsideTheirFaces() {
    QFETCH(QSize, size);
    // Taken from the live grid because it depends on the font metrics of the machine running the
    // test.
    const QSize least = grid_->minimumSizeHint();
    // Labels of 13 to 26 pixels need rows of more than that; two half rows, five full ones.
    const detail::RowHeights& rows = grid_->rowMinimums();
    QVERIFY(rows[0] > 14 && rows[1] > 13 && rows[2] > 26);
    QCOMPARE(least.height(), std::accumulate(rows.begin(), rows.end(), 0));
    // The fullest rows have six keys, so the least width must allow each more than 14 pixels.
    QVERIFY(least.width() > 6 * 14);
    // Subtracting a value of zero or below adds its size to the minimum: a height of -7 becomes
    // least.height() + 7, and 0 becomes the minimum itself.
    const QSize at(size.width() <= 0 ? least.width() - size.width() : size.width(),
                   size.height() <= 0 ? least.height() - size.height() : size.height());
    grid_->resize(at);

    // Starts as a null rectangle, which takes on the first key's geometry when united with it and
    // then grows to the bounding box of all keys.
    QRect keys;
    for (const std::string_view label : keypadLabels()) {
        const CalcButton* b = key(label);
        QVERIFY(b != nullptr);
        keys |= b->geometry();
        // The margin depends on the key's style, so the face is worked out per key and not from
        // the cell alone.
        const int margin = detail::outerMargin(b->definition().style);
        const QRectF face = QRectF(b->rect()).adjusted(margin, margin, -margin, -margin);
        const QSizeF text = b->labelSize();
        // Centred as it is painted, with room from the rounded sides.
        QRectF drawn(QPointF(), text);
        // Places the label's box where painting puts it, then widens it by LabelSideRoom on both
        // sides. Containment in the face therefore also demands clearance from the rounded ends,
        // not just that the text fits.
        drawn.moveCenter(face.center());
        drawn.adjust(-detail::LabelSideRoom, 0, detail::LabelSideRoom, 0);
        QVERIFY2(face.contains(drawn),
                 qPrintable(QStringLiteral("%1: label %2x%3 in a face of %4x%5 at %6x%7")
                                .arg(q(label))
                                .arg(text.width())
                                .arg(text.height())
                                .arg(face.width())
                                .arg(face.height())
                                .arg(at.width())
                                .arg(at.height())));
    }
    // Every key on the keypad, and the keys fill it.
    QCOMPARE(keys, grid_->rect());
}

// Compares STO's colours with those of a live key of the expected style, so the test holds
// whatever theme is in effect. Disarming must undo the change completely.
void TestButtonGrid::storeKeyTakesEnterStyleWhileArmed() {
    GridInputs armed = depth(1);
    armed.storeMode = true;
    grid_->setInputs(armed);
    QCOMPARE(key(k::Store)->definition().style, BtnStyle::enter);
    QCOMPARE(hex(key(k::Store)->shownBgColor()), hex(key(k::Enter)->shownBgColor()));
    QCOMPARE(key(k::M5)->flags().storeTarget, true);

    grid_->setInputs(depth(1));
    QCOMPARE(key(k::Store)->definition().style, BtnStyle::action);
    QCOMPARE(hex(key(k::Store)->shownBgColor()), hex(key(k::Drop)->shownBgColor()));
}

void TestButtonGrid::rebuildRepaintsOnlyChangedKeys() {
    // The starting state is applied and painted before the counter is installed, so repaints left
    // over from setup are not counted.
    grid_->setInputs(depth(1));
    paintPending();

    // The counter only watches and lets events through. Being local, it is destroyed before the
    // grid, and Qt drops a destroyed event filter by itself.
    PaintCounter counter;
    for (std::string_view label : keypadLabels()) {
        key(label)->installEventFilter(&counter);
    }

    // The same state again: nothing to repaint.
    grid_->setInputs(depth(1));
    paintPending();
    QVERIFY(counter.painted().isEmpty());

    // A value in M1 changes M1 (no longer empty) and CLR (now enabled), nothing else.
    GridInputs stored = depth(1);
    // The two states differ in this single field, so any further repaint would come from a key
    // whose appearance did not change.
    stored.memoryHeld[0] = true;
    grid_->setInputs(stored);
    // Waits for both keys to have been painted, then handles what is still pending, so that a
    // second paint of either key or a late one of a third would show in the counts.
    QTRY_COMPARE(counter.painted().size(), 2);
    paintPending();
    QCOMPARE(counter.count(key(k::M1)), 1);
    QCOMPARE(counter.count(key(k::Clear)), 1);
    QCOMPARE(counter.painted().size(), 2);
}

// Colours are written as alpha, red, green, blue. The inputs stay in the start state, so DROP and
// M2 are disabled here, yet their faces are expected fully opaque: disabling dims the label, not
// the face.
void TestButtonGrid::faceColorsOnScreen_data() {
    QTest::addColumn<double>("lightness");
    QTest::addColumn<QString>("label");
    QTest::addColumn<uint>("face");

    QTest::newRow("digit, dark") << 0.0 << "7" << 0xFF2C2C2Cu;
    QTest::newRow("digit, light") << 1.0 << "7" << 0xFFE8E8E8u;
    QTest::newRow("operator, light") << 1.0 << "+" << 0xFFD06000u;
    QTest::newRow("disabled key keeps its face, dark") << 0.0 << "DROP" << 0xFF1E2E3Eu;
    QTest::newRow("empty register keeps its face, light") << 1.0 << "M2" << 0xFFCCCCE0u;
}

void TestButtonGrid::faceColorsOnScreen() {
    QFETCH(double, lightness);
    QFETCH(QString, label);
    QFETCH(uint, face);

    grid_->setLightness(lightness);
    const CalcButton* button = key(label.toStdString());
    const QImage image = grid_->grab().toImage();
    // Inside the face, clear of its rounded corners and of the centred label.
    const QRect cell = button->geometry();
    // Six pixels in from the left at mid height: past the margin, away from the corners and left
    // of the label.
    const QPoint probe(cell.left() + 6, cell.center().y());
    QCOMPARE(hex(image.pixel(probe)), hex(face));
    // The margin outside the face is not painted with the face colour.
    QVERIFY(image.pixel(cell.topLeft()) != face);
}

// Checks both ends of the range and its middle. DROP is disabled in the start state, so at 0.5 its
// label must still have the dimmed alpha of 0x50, which is 80 of 255.
void TestButtonGrid::lightnessBlendsBetweenThemes() {
    CalcButton* seven = key(k::Digit7);
    grid_->setLightness(0.0);
    QCOMPARE(hex(seven->shownBgColor()), hex(0xFF2C2C2C));
    QCOMPARE(hex(seven->shownFgColor()), hex(0xFFEEEEEE));
    grid_->setLightness(1.0);
    QCOMPARE(hex(seven->shownBgColor()), hex(0xFFE8E8E8));
    QCOMPARE(hex(seven->shownFgColor()), hex(0xFF111111));
    grid_->setLightness(0.5);
    // The expected colour comes from the blending helper, so this checks which two colours the
    // grid mixes and in what proportion.
    QCOMPARE(hex(seven->shownBgColor()), hex(detail::blendArgb(0xFF2C2C2C, 0xFFE8E8E8, 0.5)));
    // A disabled label stays dimmed all the way through the change.
    QCOMPARE(qAlpha(key(k::Drop)->shownFgColor()), 0x50);
}

// Supplies main and runs the slots. The .moc include must follow because a Q_OBJECT class defined
// in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(TestButtonGrid)
#include "test_button_grid.moc"
