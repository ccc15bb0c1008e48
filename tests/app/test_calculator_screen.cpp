/*
 * Drives a complete CalculatorScreen inside a shown window and checks what the engine, the
 * display, the keypad, the settings sheet and the preferences file hold afterwards. Input goes in
 * as labels through onButton(), as key events, or as mouse clicks on the widgets. The stored
 * settings arrive from the event loop after the screen is built, so a case either waits for that
 * refresh or acts on purpose before it. What the load is to find must therefore be written with
 * store() before makeScreen(), and what a change left on disk is read back through reopenStore().
 */
#include "app/calculator_screen.h"
#include "app/clipboard_reader.h"
#include "app/preferences_store.h"
#include "app/settings.h"
#include "app/settings_sheet.h"
#include "app_test_support.h"
#include "display/number_format.h"
#include "display/panel_row_view.h"
#include "display/stack_display.h"
#include "engine/key_labels.h"
#include "keypad/button_grid.h"
#include "keypad/calc_button.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace orvane;

namespace {

// Works for levels 1 to 4 of an unscrolled display: level 1 is rows()[3], the bottom row, and
// level 4 is rows()[0]. While a number is being typed the bottom row is an InputRow, and std::get
// would throw for level 1, so callers press ENTER or an operator first.
std::string levelText(const CalculatorScreen& screen, std::size_t level) {
    const auto& row = screen.display()->rows()[4 - level];
    return std::get<StackRow>(row).value;
}

// Sends a key press (and its release) to the window the way the platform would.
void typeKey(QWidget* window, Qt::Key key, const QString& text = {},
             Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false) {
    // sendEvent() delivers straight to the window before it returns. Unlike QTest::keyClick() it
    // does not consult Qt's shortcut map, so this reaches the window's own key handling but no
    // QAction or QShortcut; cases about Ctrl+C, Ctrl+V or Ctrl+F use keyClick() instead.
    QKeyEvent press(QEvent::KeyPress, key, mods, text, autoRepeat);
    QApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text, autoRepeat);
    QApplication::sendEvent(window, &release);
}

// A clipboard whose owner answers when the test says so, from a thread of its own as the X11
// source does.
struct FakeClipboard {
    // Counts the reads asked for, which shows whether a second Ctrl+V started another one.
    int fetches = 0;
    // The limit passed with the latest fetch; -1 until there has been one.
    qsizetype maxChars = -1;
    // The callback of the fetch still unanswered; empty before the first fetch, after an answer,
    // and once the source is destroyed.
    ClipboardSource::Deliver deliver;

    // The exchange empties `deliver` before the callback runs, so one fetch gets at most one
    // answer. Joining the thread means the callback has returned by the end of this call, though
    // the screen may act on the text later from its own event loop; callers wait for
    // pastePending() to turn false.
    void answer(std::optional<QString> text) {
        QVERIFY(deliver);
        std::thread([d = std::exchange(deliver, {}), text = std::move(text)] { d(text); }).join();
    }
};

// The screen owns the source through a unique_ptr, so the case cannot keep hold of the source
// itself. The shared FakeClipboard is what both sides reach: the source records requests in it,
// and the case inspects and answers them.
class FakeClipboardSource : public ClipboardSource {
public:
    explicit FakeClipboardSource(std::shared_ptr<FakeClipboard> state)
        : state_(std::move(state)) {}
    // Drops the callback with the source, so a later answer() stops at its own check instead of
    // calling back for a source that is gone.
    ~FakeClipboardSource() override { state_->deliver = {}; }
    // The time limit is ignored: this source stays silent until answer() is called. The end of a
    // paste without an answer therefore has to come from the screen's own bound, which is what the
    // "no answer" row depends on.
    void fetch(qsizetype maxChars, std::chrono::milliseconds, Deliver deliver) override {
        ++state_->fetches;
        state_->maxChars = maxChars;
        // A new fetch replaces the callback of the one before, so answer() replies to the latest
        // request.
        state_->deliver = std::move(deliver);
    }

private:
    std::shared_ptr<FakeClipboard> state_;
};

// The stack, level 1 first, then the number being typed and the message shown, if any.
QString screenState(const CalculatorScreen& screen) {
    // Values are formatted with fixed arguments, automatic places and no separators, so the text
    // does not depend on the screen's settings. A paste of 42 after 5 ENTER 3 reads "42 3 5"; one
    // without an answer reads "5 typing 3 clipboard not answering".
    QStringList shown;
    for (const Number held : screen.engine().stack()) {
        const double v = held.binaryValue();
        shown << QString::fromStdString(fmt(-1, false, v));
    }
    if (screen.engine().entering()) {
        shown << QStringLiteral("typing ") + QString::fromStdString(screen.engine().buffer());
    }
    // isVisible() is true only if the label's parents are shown as well, so the window must be up
    // before a message can count.
    if (const QLabel* message = screen.display()->messageLabel(); message->isVisible()) {
        shown << message->text();
    }
    return shown.join(u' ');
}

} // namespace

// Qt Test runs the private slots in order of declaration, with init() before and cleanup() after
// each run of a case. A slot whose name ends in _data fills the table for the case of the same
// name, which then runs once for each row, so rows share no window and no file.
class TestCalculatorScreen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithDefaultsOnEmptyStore();
    void appliesStoredSettingsOnceLoaded();
    void disposedBeforeStoreArrivesAppliesNothing();
    void changeMadeBeforeStoreArrivesIsKept();
    void oneRefreshPerLabel_data();
    void oneRefreshPerLabel();
    void gridSeesUndoAndDepthOfWholeStack();
    void gridSeesAStoredZeroAsHeld();
    void keypadTapRunsEngine();
    void memoryKeysSayTheirValues();

    void keyboardDrivesEngine();
    void shortcutsPressTheirKeys_data();
    void shortcutsPressTheirKeys();
    void pasteTakesOneNumber_data();
    void pasteTakesOneNumber();
    void pasteWaitsWhileKeysGoOn_data();
    void pasteWaitsWhileKeysGoOn();
    void pasteWhilePendingAddsNothing();
    void copyTakesLevelOneAsShown();
    void escapeClosesTheSheetAndArmsNothing();
    void settingsWithoutTheHold();
    void focusTravelsOverTheKeysAndSpacePresses();
    void keyboardIgnoresReleasesAndModifiers();
    void autoRepeatRepeatsLabel();
    void keysReachNothingAfterScreenIsGone();

    void longPressOnAcOpensSheetInEveryState_data();
    void longPressOnAcOpensSheetInEveryState();
    void sheetOpensWithCurrentValues();
    void sheetChangesApplyBehindAndAreStored();
    void keysReachCalculatorWhileSheetIsOpen();
    void closingKeepsChangesAndReopeningShowsThem();
    void backdropClickCloses();
    void notationShowsInRowsAndRegisters_data();
    void notationShowsInRowsAndRegisters();
    void decimalModelComputesShowsAndIsStored_data();
    void decimalModelComputesShowsAndIsStored();
    void sheetAngleUnitDrivesTrigonometry_data();
    void sheetAngleUnitDrivesTrigonometry();
    void drgCyclesAndStoresTheUnit();
    void drgBeforeStoreArrivesIsKept();

    void scrollKeysMoveTheView_data();
    void scrollKeysMoveTheView();
    void changesBringTheViewBackToLevelOne_data();
    void changesBringTheViewBackToLevelOne();
    void scrollKeysLeaveTheStackBehindAnOpenSheet();

    void functionPanelShowsFromItsWidth_data();
    void functionPanelShowsFromItsWidth();
    void functionRowsLineUpWithTheKeypad();
    void functionsActionWidensAndNarrows_data();
    void functionsActionWidensAndNarrows();
    void functionKeysByKeyboard_data();
    void functionKeysByKeyboard();
    void functionKeysTapLikeKeypadKeys();
    void contextMenuIsInTheAccessibilityTree();

private:
    // Holds the preferences file and the copies read back from it; resetting it deletes them, so
    // it has to outlive the shared store's use of the file.
    std::unique_ptr<QTemporaryDir> dir_;
    QString prefsPath_;
    std::unique_ptr<QWidget> window_;
    // The window owns the screen as its child. The QPointer turns null when either is deleted,
    // which the cases that delete the screen early check.
    QPointer<CalculatorScreen> screen_;
    // The theme choices the screen reported through its callback, in order. Nothing here passes
    // them back to the screen.
    std::vector<ThemeSetting> themeCalls_;
    // Numbers the copies made by reopenStore(), so that two reads within one case use different
    // paths.
    int copies_ = 0;

    void makeScreen(ThemeSetting mode = ThemeSetting::dark);
    // A screen that fills its window by layout, so that resizing the window resizes it.
    void makeLaidOutScreen(int width);
    // The argument's exact type picks the overload. A plain int would be ambiguous between the
    // first two, and a bare string literal would convert to bool before QString, so callers write
    // std::int64_t{2} and QStringLiteral("decimal").
    void store(const char* key, std::int64_t v);
    void store(const char* key, bool v);
    void store(const char* key, const QString& v);
    std::unique_ptr<PreferencesStore> reopenStore();
    // Level n holds n, the deepest pushed first.
    void pushLevels(int depth);
};

// A new directory for each run means the preferences file does not exist until store() or the
// screen's own writes create it, so a case starts from the defaults.
void TestCalculatorScreen::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    prefsPath_ = dir_->filePath(QStringLiteral("Orvane.conf"));
    themeCalls_.clear();
}

// The order matters: the window and its screen go while the shared store and its file are still
// there, then the shared store is pointed away from prefsPath_, and last the directory is deleted.
void TestCalculatorScreen::cleanup() {
    window_.reset();
    PreferencesStore::useFileForShared(QString());
    dir_.reset();
}

// The shared store must be given its file before the screen is constructed, since the screen asks
// for the shared store's settings. The function returns without waiting for them, which leaves a
// case free to press keys or change settings first.
void TestCalculatorScreen::makeScreen(ThemeSetting mode) {
    PreferencesStore::useFileForShared(prefsPath_);
    window_ = std::make_unique<QWidget>();
    window_->resize(360, 640);
    screen_ = new CalculatorScreen(
        mode, [this](ThemeSetting m) { themeCalls_.push_back(m); }, nullptr, window_.get());
    // No layout ties the screen to the window, so a case that wants another size resizes the
    // screen itself. The cases that resize the window use makeLaidOutScreen().
    screen_->setGeometry(window_->rect());
    window_->show();
}

// The layout is added to a window already shown, so the new size reaches the screen by way of the
// event loop. Waiting for the exact width keeps a case from measuring the keypad while the screen
// still has its 360 pixels.
void TestCalculatorScreen::makeLaidOutScreen(int width) {
    makeScreen();
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen_);
    window_->resize(width, 640);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_COMPARE(screen_->width(), width);
}

// Writes through a store object of its own, not the shared one, and flushes so that the value is
// on disk when a later makeScreen() points the shared store at the file.
void TestCalculatorScreen::store(const char* key, std::int64_t v) {
    auto s = PreferencesStore::openFile(prefsPath_);
    QVERIFY(s);
    s->writeInt(QLatin1StringView(key), v);
    s->flush();
}

void TestCalculatorScreen::store(const char* key, bool v) {
    auto s = PreferencesStore::openFile(prefsPath_);
    QVERIFY(s);
    s->writeBool(QLatin1StringView(key), v);
    s->flush();
}

// Expects an empty stack. For a depth of 12 it presses 1, 2, ENTER, then 1, 1, ENTER, and so on
// down to 1, ENTER, so level 12 holds 12 and level 1 holds 1. A value read from a row then tells
// which level it came from; a depth of 0 presses nothing.
void TestCalculatorScreen::pushLevels(int depth) {
    for (int level = depth; level > 0; --level) {
        // The keypad has one label for each digit, so a number of two or three digits is sent one
        // character at a time.
        for (const QChar digit : QString::number(level)) {
            screen_->onButton(QString(digit).toStdString());
        }
        screen_->onButton(keys::Enter);
    }
}

void TestCalculatorScreen::store(const char* key, const QString& v) {
    auto s = PreferencesStore::openFile(prefsPath_);
    QVERIFY(s);
    s->writeString(QLatin1StringView(key), v);
    s->flush();
}

// Doubles as a point of synchronization: it waits until the shared store has loaded and its writes
// are flushed before it copies the file. It returns null if the wait or the copy fails, so callers
// check the result before reading from it.
std::unique_ptr<PreferencesStore> TestCalculatorScreen::reopenStore() {
    return test::storedOnDisk(this, prefsPath_,
                              dir_->filePath(QStringLiteral("copy-%1.conf").arg(++copies_)));
}

void TestCalculatorScreen::startsWithDefaultsOnEmptyStore() {
    makeScreen();
    QCOMPARE(screen_->settings(), Settings{});
    QCOMPARE(screen_->engine().undoLimit(), 10);
    // The screen counts its refreshes. The count rises when the load is applied even if the file
    // held nothing, which makes it a usable sign that the load has arrived when no setting
    // changes.
    const int before = screen_->refreshCount();
    QTRY_VERIFY(screen_->refreshCount() > before); // the load arrived and was applied
    QCOMPARE(screen_->settings(), Settings{});
    QCOMPARE(screen_->engine().undoLimit(), 10);
}

// The file sets four values away from their defaults. Comparing the whole Settings record also
// shows that the settings the file does not mention keep theirs.
void TestCalculatorScreen::appliesStoredSettingsOnceLoaded() {
    store(prefkeys::DecimalPlaces, std::int64_t{2});
    store(prefkeys::ThousandsSep, true);
    store(prefkeys::HapticEnabled, false);
    store(prefkeys::UndoLimit, std::int64_t{20});
    makeScreen();
    // These keys are pressed before the load is waited for. The stored settings then have to
    // reformat a value already on the stack: 1234 becomes "1,234.00" with separators and two
    // places.
    for (const char* k : {"1", "2", "3", "4", "ENTER"}) {
        screen_->onButton(k);
    }
    QTRY_COMPARE(
        screen_->settings(),
        (Settings{
            .decimalPlaces = 2, .thousandsSep = true, .hapticEnabled = false, .undoLimit = 20}));
    QCOMPARE(screen_->engine().undoLimit(), 20);
    QCOMPARE(levelText(*screen_, 1), std::string("1,234.00"));
}

void TestCalculatorScreen::disposedBeforeStoreArrivesAppliesNothing() {
    store(prefkeys::DecimalPlaces, std::int64_t{4});
    makeScreen();
    // Deleted before the event loop has run again, so the request for the stored settings is still
    // open when its receiver goes. The window stays and is shown without a screen.
    delete screen_.data();
    QVERIFY(screen_.isNull());
    // The shared load still completes; its delivery to the gone screen does nothing.
    bool loaded = false;
    // The test object is the context of this second request, so its answer does not depend on the
    // deleted screen.
    PreferencesStore::obtainShared(this, [&](PreferencesStore&) { loaded = true; });
    QTRY_VERIFY(loaded);
}

// The file says 8 places with separators on, and the change asks for 2 places before that is
// known. The change has to win for the setting it names. The record passed along also carries
// separators off, but that setting was not named, so the file's value is the one kept.
void TestCalculatorScreen::changeMadeBeforeStoreArrivesIsKept() {
    store(prefkeys::DecimalPlaces, std::int64_t{8});
    store(prefkeys::ThousandsSep, true);
    makeScreen();
    // Before the load has been delivered.
    screen_->changeSetting(Settings{.decimalPlaces = 2}, Setting::decimalPlaces);
    auto stored = reopenStore(); // by now the load has been applied and the write made
    QVERIFY(stored);
    // Untouched settings still come from the store.
    QCOMPARE(screen_->settings(), (Settings{.decimalPlaces = 2, .thousandsSep = true}));
    QCOMPARE(stored->readInt(prefkeys::DecimalPlaces), std::optional<std::int64_t>(2));
}

void TestCalculatorScreen::oneRefreshPerLabel_data() {
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("label");
    QTest::newRow("digit starts entry") << QStringList{} << QStringLiteral("7");
    // The 3 is a length in UTF-8 bytes, not in characters.
    QTest::newRow("operator pushes and computes")
        << QStringList{"3", "ENTER", "4"} << QString::fromUtf8(keys::Subtract.data(), 3);
    // Leaves a value on the stack and another in register 1, so AC has several things to empty and
    // must still refresh once.
    QTest::newRow("AC empties everything")
        << QStringList{"3", "ENTER", "STO", "M1"} << QStringLiteral("AC");
    // SWAP has nothing to exchange on an empty stack, and the screen refreshes all the same.
    QTest::newRow("key that does nothing") << QStringList{} << QStringLiteral("SWAP");
    QTest::newRow("label outside the vocabulary") << QStringList{"STO"} << QStringLiteral("x");
}

void TestCalculatorScreen::oneRefreshPerLabel() {
    QFETCH(QStringList, setup);
    QFETCH(QString, label);
    makeScreen();
    for (const QString& k : setup) {
        screen_->onButton(k.toStdString());
    }
    // The count is taken after the setup and compared without returning to the event loop, so the
    // arrival of the stored settings cannot add a refresh in between.
    const int before = screen_->refreshCount();
    screen_->onButton(label.toStdString());
    QCOMPARE(screen_->refreshCount(), before + 1);
}

// The grid needs the true depth and not the four levels on display, and it needs to offer undo
// during entry although no snapshot exists yet.
void TestCalculatorScreen::gridSeesUndoAndDepthOfWholeStack() {
    makeScreen();
    // A reference to the grid's own inputs, so the checks below see the values after each key
    // without fetching them again.
    const GridInputs& in = screen_->grid()->inputs();
    QCOMPARE(in.canUndo, false);
    screen_->onButton("5");
    QCOMPARE(in.canUndo, true); // typing, with an empty history
    QCOMPARE(screen_->engine().historyLength(), std::size_t{0});
    // The first ENTER pushes the typed 5 and the other six duplicate it, which makes seven levels,
    // more than the display has rows.
    for (int i = 0; i < 7; ++i) {
        screen_->onButton("ENTER");
    }
    QCOMPARE(in.stackDepth, std::size_t{7});
    screen_->onButton("AC");
    // AC clears the history along with the stack, so there is nothing left to undo.
    QCOMPARE(in.canUndo, false);
    QCOMPARE(in.stackDepth, std::size_t{0});
}

// A register that holds 0 must not look like an empty one. The held flag carries the difference:
// after storing, register 1 is held with the text "0", and after CLR M1 it is not held and its
// text is empty.
void TestCalculatorScreen::gridSeesAStoredZeroAsHeld() {
    makeScreen();
    const GridInputs& in = screen_->grid()->inputs();
    for (const char* key : {"0", "ENTER", "STO", "M1"}) {
        screen_->onButton(key);
    }
    QCOMPARE(in.memoryHeld[0], true);
    QCOMPARE(in.memoryTexts[0], std::string("0"));
    QCOMPARE(in.memoryHeld[1], false);
    QCOMPARE(screen_->grid()->button(keys::M1)->flags().memoryEmpty, false);
    screen_->onButton("CLR");
    screen_->onButton("M1");
    QCOMPARE(in.memoryHeld[0], false);
    QCOMPARE(in.memoryTexts[0], std::string());
}

void TestCalculatorScreen::keypadTapRunsEngine() {
    makeScreen();
    // Real clicks on the key widgets cover the path from a tap to the engine. The multiply key
    // enters the typed 2 before it computes, so 4 ENTER 2 and the key leave 8 as the single level.
    QTest::mouseClick(screen_->grid()->button(keys::Digit4), Qt::LeftButton);
    QTest::mouseClick(screen_->grid()->button(keys::Enter), Qt::LeftButton);
    QTest::mouseClick(screen_->grid()->button(keys::Digit2), Qt::LeftButton);
    QTest::mouseClick(screen_->grid()->button(keys::Multiply), Qt::LeftButton);
    QCOMPARE(screen_->engine().stackDepth(), std::size_t{1});
    QCOMPARE(screen_->engine().stack().top(), 8.0);
    QCOMPARE(levelText(*screen_, 1), std::string("8"));
}

void TestCalculatorScreen::memoryKeysSayTheirValues() {
    makeScreen();
    CalcButton* m2 = screen_->grid()->button(keys::M2);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(m2);
    // Joins the tooltip and the accessible description, so one comparison covers what a pointer
    // user and a screen reader user are told. Both are read again at each call, since they change
    // with the engine and with the settings.
    const auto said = [&] {
        return m2->toolTip() + QStringLiteral(" | ") + iface->text(QAccessible::Description);
    };
    QCOMPARE(said(), QStringLiteral("Memory 2 (F2): empty | Empty (F2)"));

    for (const char* k : {"1", "2", "3", "4", ".", "5", "ENTER", "STO", "M2"}) {
        screen_->onButton(k);
    }
    QCOMPARE(said(), QStringLiteral("Memory 2 (F2): 1234.5 | Holds 1234.5 (F2)"));
    // Arming STO changes only the spoken description, to "Store target"; the register's value and
    // the tooltip stay as they were.
    screen_->onButton("STO");
    QCOMPARE(said(), QStringLiteral("Memory 2 (F2): 1234.5 | Store target, holds 1234.5 (F2)"));
    // DROP ends the store mode, so the texts checked below say "Holds" again.
    screen_->onButton("DROP");

    // The display settings apply to what the keys say as they do to the stack.
    screen_->openSettings();
    // The sheet stays open over the next two clicks, and the register texts have to change after
    // each of them, without waiting for the sheet to close.
    SettingsSheet* sheet = screen_->settingsSheet();
    QTest::mouseClick(sheet->thousandsSwitch(), Qt::LeftButton);
    QCOMPARE(said(), QStringLiteral("Memory 2 (F2): 1,234.5 | Holds 1,234.5 (F2)"));
    QTest::mouseClick(sheet->pill(Setting::decimalPlaces, "2"), Qt::LeftButton);
    QCOMPARE(said(), QStringLiteral("Memory 2 (F2): 1,234.50 | Holds 1,234.50 (F2)"));
    sheet->close();

    // CLR followed by a register key empties that one register, and both texts return to their
    // first form.
    for (const char* k : {"CLR", "M2"}) {
        screen_->onButton(k);
    }
    QCOMPARE(said(), QStringLiteral("Memory 2 (F2): empty | Empty (F2)"));
}

void TestCalculatorScreen::shortcutsPressTheirKeys_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("after"); // the stack, level 1 first, then "M1=" ... as stored

    const int none = Qt::NoModifier;
    QTest::newRow("N changes the sign of X")
        << QStringList{"5", "ENTER"} << int(Qt::Key_N) << none << "-5";
    // With a number in entry the sign change applies to the typed text: 7 becomes -7 and the 5
    // below it is untouched.
    QTest::newRow("N changes the sign of the typed number")
        << QStringList{"5", "ENTER", "7"} << int(Qt::Key_N) << none << "5 typing -7";
    QTest::newRow("X swaps") << QStringList{"1", "ENTER", "2", "ENTER"} << int(Qt::Key_X) << none
                             << "1 2";
    // From level 1 down the stack is 3 2 1. ROLL brings the deepest value, 1, to level 1 and moves
    // the others one level deeper, giving 1 3 2.
    QTest::newRow("R rolls") << QStringList{"1", "ENTER", "2", "ENTER", "3", "ENTER"}
                             << int(Qt::Key_R) << none << "1 3 2";
    // The + enters the typed 2 and adds in one undoable step. One undo takes back both, so the
    // stack is 1 and not 2 1.
    QTest::newRow("Ctrl+Z undoes")
        << QStringList{"1", "ENTER", "2", "+"} << int(Qt::Key_Z) << int(Qt::ControlModifier) << "1";
    QTest::newRow("S arms store, F2 stores")
        << QStringList{"7", "ENTER", "STO"} << int(Qt::Key_F2) << none << "7 M2=7";
    QTest::newRow("S arms store") << QStringList{"7", "ENTER"} << int(Qt::Key_S) << none << "7 STO";
    QTest::newRow("F1 recalls") << QStringList{"4", "ENTER", "STO", "M1"} << int(Qt::Key_F1) << none
                                << "4 4 M1=4";
    QTest::newRow("Ctrl+Delete clears all")
        << QStringList{"4", "ENTER", "STO", "M1"} << int(Qt::Key_Delete) << int(Qt::ControlModifier)
        << "";
    // Refused as a tap is: an empty register is no clear target, so CLR stays armed.
    QTest::newRow("F3 on an empty register under CLR is refused")
        << QStringList{"5", "ENTER", "CLR"} << int(Qt::Key_F3) << none << "5 CLR";
}

void TestCalculatorScreen::shortcutsPressTheirKeys() {
    QFETCH(QStringList, before);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, after);

    makeScreen();
    // Qt activates window shortcuts only in the active window, so the key would be lost before
    // this wait has succeeded.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    for (const QString& k : before) {
        screen_->onButton(k.toStdString());
    }
    const int refreshes = screen_->refreshCount();
    QTest::keyClick(window_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    const CalculatorEngine& e = screen_->engine();
    QStringList state;
    for (const Number held : e.stack()) {
        const double v = held.binaryValue();
        state << QString::number(v);
    }
    if (e.entering()) {
        state << QStringLiteral("typing") << QString::fromStdString(e.buffer());
    }
    // Registers are optional values: an empty one adds nothing to the text, a held zero would. The
    // index starts at 0 and the label at 1, so index 1 prints as "M2=7".
    for (std::size_t i = 0; i < e.memory().size(); ++i) {
        if (e.memory()[i]) {
            state << QStringLiteral("M%1=%2").arg(i + 1).arg(e.memory()[i]->binaryValue());
        }
    }
    if (e.storeMode()) {
        state << QStringLiteral("STO");
    }
    if (e.clearMode()) {
        state << QStringLiteral("CLR");
    }
    QCOMPARE(state.join(u' '), after);
    // One tap, one refresh; a refused key sends nothing.
    const bool refused = QByteArray(QTest::currentDataTag()).endsWith("refused");
    QCOMPARE(screen_->refreshCount() - refreshes, refused ? 0 : 1);
}

// The rows go through the system clipboard. Accepted text is one number with optional spaces
// around it, grouping commas, a typographic minus sign or an exponent; anything else has to leave
// the stack alone and show a message.
void TestCalculatorScreen::pasteTakesOneNumber_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("stack"); // level 1 first, as the display shows the values

    const QStringList five{"5", "ENTER"};
    QTest::newRow("plain") << five << "42"
                           << "42 5";
    QTest::newRow("grouped, with space around") << five << "  1,234,567.5\n"
                                                << "1234567.5 5";
    QTest::newRow("signed") << five << QString::fromUtf8("\u22127") << "-7 5";
    QTest::newRow("exponent") << five << "1.5E-7"
                              << "1.5e-7 5";
    QTest::newRow("Infinity") << five << "-Infinity"
                              << "-Infinity 5";
    // The 3 still in entry is pushed before the pasted 2, so that the number being typed is not
    // lost: 2 3 5 from level 1 down.
    QTest::newRow("a number being typed is entered first") << QStringList{"5", "ENTER", "3"} << "2"
                                                           << "2 3 5";
    QTest::newRow("two numbers") << five << "1 2"
                                 << "5 not a number";
    QTest::newRow("letters") << five << "abc"
                             << "5 not a number";
    QTest::newRow("empty") << five << ""
                           << "5 not a number";
    // 1 << 20 is 1,048,576 nines. They would read as one number, so this is refused for its length
    // and not for its characters.
    QTest::newRow("a megabyte") << five << QString(1 << 20, u'9') << "5 not a number";
}

void TestCalculatorScreen::pasteTakesOneNumber() {
    QFETCH(QStringList, before);
    QFETCH(QString, clipboard);
    QFETCH(QString, stack);

    makeScreen();
    // The stored settings' arrival rebuilds the panel, which ends a message: let it come first.
    const int initial = screen_->refreshCount();
    QTRY_VERIFY(screen_->refreshCount() > initial);
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    for (const QString& k : before) {
        screen_->onButton(k.toStdString());
    }
    // Taken after the setup keys, so the difference below counts the paste alone.
    const std::size_t snapshots = screen_->engine().historyLength();
    QGuiApplication::clipboard()->setText(clipboard);
    QTest::keyClick(window_.get(), Qt::Key_V, Qt::ControlModifier);
    // The clipboard is read in the background. The result may be compared only after the pending
    // flag has dropped, whether the text was taken or refused.
    QTRY_VERIFY(!screen_->pastePending());

    QStringList shown;
    for (const Number held : screen_->engine().stack()) {
        const double v = held.binaryValue();
        shown << QString::fromStdString(fmt(-1, false, v));
    }
    QLabel* message = screen_->display()->messageLabel();
    if (message->isVisible()) {
        shown << message->text();
    }
    QCOMPARE(shown.join(u' '), stack);
    const bool refused = stack.endsWith(u"not a number");
    // A row that does not end in ENTER leaves a number in entry. For 5 ENTER 3 and a pasted 2 the
    // history grows by two: one snapshot for entering the 3 and one for pushing the 2.
    const bool typing = before.last() != u"ENTER";
    // A paste is one snapshot, after the one that entering a typed number takes.
    QCOMPARE(screen_->engine().historyLength(), snapshots + (refused ? 0 : typing ? 2 : 1));
    if (refused) {
        // The message goes with the next key.
        screen_->onButton("1");
        QVERIFY(!message->isVisible());
    }
}

void TestCalculatorScreen::pasteWaitsWhileKeysGoOn_data() {
    QTest::addColumn<std::optional<QString>>("answer"); // nothing: the owner never answers
    QTest::addColumn<QString>("shown");                 // after the answer or the timeout

    // The answer comes after the 3 has been typed, so the 3 is entered first and 42 lands above
    // it. The space and the line break around the number are dropped.
    QTest::newRow("answer enters the number typed meanwhile, then pushes")
        << std::optional<QString>(QStringLiteral(" 42\n")) << "42 3 5";
    QTest::newRow("no answer: a notice, the typed number stays")
        << std::optional<QString>() << "5 typing 3 clipboard not answering";
    // One character more than the 4096 asked for. The text is refused as a whole and not cut to a
    // number that would fit.
    QTest::newRow("longer than the limit")
        << std::optional<QString>(QString(4097, u'9')) << "5 typing 3 not a number";
    // 4095 spaces and a 7 make exactly 4096 characters. The text is accepted, which shows that the
    // limit counts the characters as delivered, before the spaces are trimmed.
    QTest::newRow("exactly at the limit")
        << std::optional<QString>(QString(4095, u' ') + u'7') << "7 3 5";
    // An empty text is still an answer, unlike the missing one above, so the message says it is no
    // number and not that the clipboard is silent.
    QTest::newRow("empty") << std::optional<QString>(QString()) << "5 typing 3 not a number";
}

void TestCalculatorScreen::pasteWaitsWhileKeysGoOn() {
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, shown);

    makeScreen();
    auto clipboard = std::make_shared<FakeClipboard>();
    // The fake replaces the real source before the first paste, so the case alone decides when an
    // answer comes.
    screen_->setClipboardSource(std::make_unique<FakeClipboardSource>(clipboard));
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // The stored settings' arrival rebuilds the display, which would end a message early.
    QTRY_VERIFY(screen_->refreshCount() >= 2);
    screen_->onButton("5");
    screen_->onButton("ENTER");

    QTest::keyClick(window_.get(), Qt::Key_V, Qt::ControlModifier);
    // The fake has not answered, so the paste is pending as soon as the key has been handled. A
    // screen that waited for the clipboard inside its key handler would not get this far.
    QVERIFY(screen_->pastePending());
    QCOMPARE(clipboard->maxChars, 4096);
    // Keys go on while the clipboard is read.
    typeKey(window_.get(), Qt::Key_3, QStringLiteral("3"));
    QCOMPARE(screenState(*screen_), QStringLiteral("5 typing 3"));

    // Started a little after the screen's own time limit began, because a key was typed in
    // between. The measured wait can therefore come out shorter than PasteTimeout, and the check
    // below allows 50 ms for it.
    QElapsedTimer waited;
    waited.start();
    if (answer) {
        clipboard->answer(*answer);
    }
    // The macro gives up after five seconds by default, so PasteTimeout has to stay below that for
    // the row without an answer.
    QTRY_VERIFY(!screen_->pastePending());
    QCOMPARE(screenState(*screen_), shown);
    if (!answer) {
        QVERIFY(waited.elapsed() >= CalculatorScreen::PasteTimeout.count() - 50);
        // An answer after the bound changes nothing.
        clipboard->answer(QStringLiteral("42"));
        // Gives a wrongly accepted late answer time to pass through the event loop; comparing at
        // once would miss it.
        QTest::qWait(50);
        QCOMPARE(screenState(*screen_), shown);
    }
}

// A second Ctrl+V during a read is dropped and not queued. Two key presses make one fetch, and the
// single answer pushes one 8.
void TestCalculatorScreen::pasteWhilePendingAddsNothing() {
    makeScreen();
    auto clipboard = std::make_shared<FakeClipboard>();
    screen_->setClipboardSource(std::make_unique<FakeClipboardSource>(clipboard));
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // The stored settings' arrival rebuilds the display, which would end a message early.
    QTRY_VERIFY(screen_->refreshCount() >= 2);

    QTest::keyClick(window_.get(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(window_.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(clipboard->fetches, 1);
    clipboard->answer(QStringLiteral("8"));
    QTRY_VERIFY(!screen_->pastePending());
    QCOMPARE(screenState(*screen_), QStringLiteral("8"));

    // Once answered, the next Ctrl+V reads again.
    QTest::keyClick(window_.get(), Qt::Key_V, Qt::ControlModifier);
    // The first paste must have cleared its pending state completely, or this key would be dropped
    // like the second one above.
    QCOMPARE(clipboard->fetches, 2);
    clipboard->answer(QStringLiteral("9"));
    QTRY_COMPARE(screenState(*screen_), QStringLiteral("9 8"));
}

void TestCalculatorScreen::copyTakesLevelOneAsShown() {
    makeScreen();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // Separators are turned on so that the copied text differs from the plain number: the
    // clipboard must read "1,234,567", in the form the row has on screen.
    screen_->changeSetting(Settings{.thousandsSep = true}, Setting::thousandsSep);
    for (const char* k : {"1", "2", "3", "4", "5", "6", "7", "ENTER"}) {
        screen_->onButton(k);
    }
    QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1,234,567"));
    // Row index 3 is the bottom row, which shows level 1; the copied mark has to appear there.
    QTRY_VERIFY(screen_->display()->isCopied(3));

    for (const char* k : {"1", "2", ".", "5"}) {
        screen_->onButton(k);
    }
    // 12.5 is still in entry, so the copy takes the typed text and not the 1,234,567 below it.
    QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("12.5"));
}

// Escape has two meanings, closing the sheet and arming CLR. A register is filled first so that
// CLR would have something to act on; with the sheet open the key must not reach the engine, which
// the unchanged refresh count shows as well.
void TestCalculatorScreen::escapeClosesTheSheetAndArmsNothing() {
    makeScreen();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    for (const char* k : {"5", "ENTER", "STO", "M1"}) {
        screen_->onButton(k);
    }
    screen_->openSettings();
    QPointer<SettingsSheet> sheet = screen_->settingsSheet();
    QVERIFY(sheet);
    const int refreshes = screen_->refreshCount();
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QVERIFY(!screen_->engine().clearMode());
    QCOMPARE(screen_->refreshCount(), refreshes);
    // The sheet is deleted some time after the key, so the pointer is polled until it turns null.
    QTRY_VERIFY(sheet.isNull());

    // With the sheet gone, Escape is CLR again.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QVERIFY(screen_->engine().clearMode());
}

void TestCalculatorScreen::settingsWithoutTheHold() {
    makeScreen();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(screen_->settingsSheet() != nullptr);
    QTRY_VERIFY(screen_->settingsSheet() == nullptr || screen_->settingsSheet()->isVisible());

    // The display's right-click menu offers the same three, and the function panel.
    QStringList offered;
    // Reads each entry's text and shortcut in menu order, so a moved entry fails the comparison
    // just as a renamed one does.
    for (const QAction* action : screen_->contextMenu()->actions()) {
        offered << action->text() + u' ' + action->shortcut().toString();
    }
    QCOMPARE(offered, (QStringList{"Copy Ctrl+C", "Paste Ctrl+V", "Functions Ctrl+F",
                                   QString::fromUtf8("Settings\u2026 Ctrl+,")}));
    // With this policy Qt emits a signal for a right click and shows no menu by itself, so the
    // screen can open its own.
    QCOMPARE(screen_->display()->contextMenuPolicy(), Qt::CustomContextMenu);
}

// Follows keyboard focus over the grid: no key has it at first, Tab brings it in, the arrows move
// it by position, and Space presses the focused key. The ring is a separate widget laid over the
// focused key, so it is checked by its geometry.
void TestCalculatorScreen::focusTravelsOverTheKeysAndSpacePresses() {
    makeScreen();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    ButtonGrid* grid = screen_->grid();
    QWidget* ring = grid->focusRing();
    // Null both when nothing has focus and when the focused widget is not a calculator key.
    const auto focused = [] { return qobject_cast<CalcButton*>(QApplication::focusWidget()); };
    // Keys go where the platform sends them: to the focused widget, else the window.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : window_.get(), key, mods);
    };
    const auto ringOn = [&](std::string_view label) {
        return ring->isVisible() && ring->geometry() == grid->button(label)->geometry();
    };

    // A pointer user never gets a focused key: none at the start, none after a click.
    QVERIFY(focused() == nullptr);
    QTest::mouseClick(grid->button(keys::Digit5), Qt::LeftButton);
    QTest::mouseClick(grid->button(keys::Enter), Qt::LeftButton);
    QVERIFY(focused() == nullptr);
    QVERIFY(!ring->isVisible());
    // The same count serves twice: Space without a focused key must leave it alone, and moving the
    // focus about must not raise it before the final press adds one.
    const int refreshes = screen_->refreshCount();
    press(Qt::Key_Space);
    QCOMPARE(screen_->refreshCount(), refreshes);

    // Tab goes to the first key that takes taps (the empty registers do not), then the arrows.
    press(Qt::Key_Tab);
    QCOMPARE(focused(), grid->button(keys::Undo));
    QVERIFY(ringOn(keys::Undo));
    // The arrows follow the layout of the keys: Right goes from Undo to Store, and from Undo again
    // Down leads to Enter and then to 7.
    press(Qt::Key_Right);
    QCOMPARE(focused(), grid->button(keys::Store));
    press(Qt::Key_Left);
    press(Qt::Key_Down);
    QCOMPARE(focused(), grid->button(keys::Enter));
    press(Qt::Key_Down);
    QCOMPARE(focused(), grid->button(keys::Digit7));
    QVERIFY(ringOn(keys::Digit7));
    // Shift+Tab has to leave the 7 for another key, and Tab has to come back to it, so the two
    // orders mirror each other at this point.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(focused() != nullptr && focused() != grid->button(keys::Digit7));
    press(Qt::Key_Tab);
    QCOMPARE(focused(), grid->button(keys::Digit7));

    // Space presses the focused key as a tap does.
    press(Qt::Key_Space);
    QCOMPARE(screen_->engine().buffer(), std::string("7"));
    QCOMPARE(screen_->refreshCount(), refreshes + 1);

    // The ring shows in both themes, in the theme's ring colour.
    for (const double lightness : {0.0, 1.0}) {
        screen_->setLightness(lightness);
        // grab() renders the grid with its children, so the ring is part of the image.
        const QImage image = grid->grab().toImage();
        const QRect key = grid->button(keys::Digit7)->geometry();
        const QRgb expected = lightness == 0.0 ? 0xFF88BBDD : 0xFF1A5C9A;
        // The sample is taken midway along the key, one pixel below its top edge, where the ring
        // runs. The colours are compared as hexadecimal text so that a mismatch prints legibly.
        QCOMPARE(QString::number(image.pixel(key.center().x(), key.top() + 1), 16),
                 QString::number(expected, 16));
    }
}

// Follows one calculation through the key map: 12 Return 3 + gives 15, then 4 and * from the
// number pad give 60, Delete drops it, and Escape arms CLR.
void TestCalculatorScreen::keyboardDrivesEngine() {
    makeScreen();
    typeKey(window_.get(), Qt::Key_1, "1");
    typeKey(window_.get(), Qt::Key_2, "2");
    typeKey(window_.get(), Qt::Key_Return, "\r");
    typeKey(window_.get(), Qt::Key_3, "3");
    typeKey(window_.get(), Qt::Key_Plus, "+");
    QCOMPARE(screen_->engine().stack().top(), 15.0);
    typeKey(window_.get(), Qt::Key_4, "4", Qt::KeypadModifier);
    typeKey(window_.get(), Qt::Key_Asterisk, "*", Qt::KeypadModifier);
    QCOMPARE(screen_->engine().stack().top(), 60.0);
    typeKey(window_.get(), Qt::Key_Delete);
    QCOMPARE(screen_->engine().stackDepth(), std::size_t{0});
    typeKey(window_.get(), Qt::Key_Delete); // DROP on an empty stack still reaches the engine
    typeKey(window_.get(), Qt::Key_Escape);
    QVERIFY(screen_->engine().clearMode());
}

void TestCalculatorScreen::keyboardIgnoresReleasesAndModifiers() {
    makeScreen();
    // A release without a press before it, as a window gets when a key went down elsewhere; it
    // must not type a 5.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, "5");
    QApplication::sendEvent(window_.get(), &release);
    QVERIFY(!screen_->engine().entering());
    // With Ctrl, Alt or Meta held, the digits and the C are not input, although the events carry
    // text. Shift is different: many layouts need it for * and for a capital E, so the two keys
    // further down do count.
    typeKey(window_.get(), Qt::Key_1, "1", Qt::ControlModifier);
    typeKey(window_.get(), Qt::Key_5, "5", Qt::AltModifier);
    typeKey(window_.get(), Qt::Key_C, "c", Qt::MetaModifier);
    QVERIFY(!screen_->engine().entering());
    typeKey(window_.get(), Qt::Key_Asterisk, "*", Qt::ShiftModifier);
    typeKey(window_.get(), Qt::Key_E, "E", Qt::ShiftModifier);
    // The * finds an empty stack and does nothing. E with no number in entry starts one as "1e0",
    // which is the whole buffer.
    QCOMPARE(screen_->engine().buffer(), std::string("1e0"));
}

// Holding a key sends further presses marked as repeats, with no release between them. The first
// press and the three repeats each type a digit, so the buffer is 7777.
void TestCalculatorScreen::autoRepeatRepeatsLabel() {
    makeScreen();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QApplication::sendEvent(window_.get(), &down);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7", true);
        QApplication::sendEvent(window_.get(), &repeat);
    }
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, "7");
    QApplication::sendEvent(window_.get(), &up);
    QCOMPARE(screen_->engine().buffer(), std::string("7777"));
}

void TestCalculatorScreen::keysReachNothingAfterScreenIsGone() {
    makeScreen();
    typeKey(window_.get(), Qt::Key_1, "1");
    // The window outlives the screen, so it still receives the two keys that follow.
    delete screen_.data();
    // A key filter left behind would run on a destroyed screen here.
    typeKey(window_.get(), Qt::Key_2, "2");
    typeKey(window_.get(), Qt::Key_Return, "\r");
    QVERIFY(screen_.isNull());
}

// The hold on AC is a way into the settings, so it has to work at the start, during entry, and
// with STO or CLR waiting for a register.
void TestCalculatorScreen::longPressOnAcOpensSheetInEveryState_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("start state, most keys disabled") << QStringList{};
    QTest::newRow("typing a number") << QStringList{"1", "2"};
    QTest::newRow("STO armed") << QStringList{"5", "ENTER", "STO"};
    QTest::newRow("CLR armed") << QStringList{"5", "ENTER", "STO", "M1", "CLR"};
}

void TestCalculatorScreen::longPressOnAcOpensSheetInEveryState() {
    QFETCH(QStringList, keys);
    makeScreen();
    for (const QString& k : keys) {
        screen_->onButton(k.toStdString());
    }
    // The state is recorded before the press, because a tap on AC would wipe the entry and the
    // stack and end an armed mode.
    const std::string buffer = screen_->engine().buffer();
    const std::size_t depth = screen_->engine().stackDepth();
    const bool storeMode = screen_->engine().storeMode();
    const bool clearMode = screen_->engine().clearMode();

    CalcButton* ac = screen_->grid()->button(keys::AllClear);
    QTest::mousePress(ac, Qt::LeftButton);
    // The time for a long press comes from the platform's style hints, so the wait is derived from
    // it; the extra 150 ms allow for a late timer.
    QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 150);
    // The release comes after the sheet has opened. It must not be taken for a tap as well, which
    // the comparisons below would show.
    QTest::mouseRelease(ac, Qt::LeftButton);

    QVERIFY(screen_->settingsSheet());
    // The press became a long press, so no "AC" was sent.
    QCOMPARE(screen_->engine().buffer(), buffer);
    QCOMPARE(screen_->engine().stackDepth(), depth);
    QCOMPARE(screen_->engine().storeMode(), storeMode);
    QCOMPARE(screen_->engine().clearMode(), clearMode);
}

// Three places is valid in the file but has no pill in the sheet. No pill in that row may be
// selected then, since a selected one would state a value that is not in use.
void TestCalculatorScreen::sheetOpensWithCurrentValues() {
    store(prefkeys::DecimalPlaces, std::int64_t{3}); // not one of the offered values
    makeScreen(ThemeSetting::system);
    QTRY_COMPARE(screen_->settings().decimalPlaces, 3);
    screen_->openSettings();
    SettingsSheet* sheet = screen_->settingsSheet();
    QVERIFY(sheet);
    using Row = Setting;
    for (const char* label : {"Auto", "0", "2", "4", "8"}) {
        QVERIFY2(!sheet->pill(Row::decimalPlaces, label)->isSelected(), label);
    }
    // The theme comes from the constructor argument, not from the stored settings like the places
    // above.
    QVERIFY(sheet->pill(Row::themeMode, "System")->isSelected());
    QVERIFY(sheet->pill(Row::undoLimit, "10")->isSelected());
    QVERIFY(!sheet->thousandsSwitch()->isChecked());
    QVERIFY(sheet->hapticSwitch()->isChecked());
}

// A change in the sheet takes effect with the click, without a confirming step: the row behind the
// sheet goes from 1234567 to 1,234,567 and then to 1,234,567.00 while the sheet is open.
void TestCalculatorScreen::sheetChangesApplyBehindAndAreStored() {
    makeScreen();
    for (const char* k : {"1", "2", "3", "4", "5", "6", "7", "ENTER"}) {
        screen_->onButton(k);
    }
    QCOMPARE(levelText(*screen_, 1), std::string("1234567"));
    screen_->openSettings();
    SettingsSheet* sheet = screen_->settingsSheet();
    using Row = Setting;

    QTest::mouseClick(sheet->thousandsSwitch(), Qt::LeftButton);
    QCOMPARE(levelText(*screen_, 1), std::string("1,234,567"));
    QTest::mouseClick(sheet->pill(Row::decimalPlaces, "2"), Qt::LeftButton);
    QCOMPARE(levelText(*screen_, 1), std::string("1,234,567.00"));
    QTest::mouseClick(sheet->hapticSwitch(), Qt::LeftButton);
    QCOMPARE(screen_->settings().hapticEnabled, false);
    // The infinity pill stands for an undo limit of 0, in the engine and in the file.
    QTest::mouseClick(sheet->pill(Row::undoLimit, "\u221E"), Qt::LeftButton);
    QCOMPARE(screen_->engine().undoLimit(), 0);
    QTest::mouseClick(sheet->pill(Row::themeMode, "Light"), Qt::LeftButton);
    // The theme leaves the screen through the callback given at construction; one click must
    // report it exactly once.
    QCOMPARE(themeCalls_, std::vector<ThemeSetting>{ThemeSetting::light});

    auto stored = reopenStore();
    QVERIFY(stored);
    QCOMPARE(stored->readBool(prefkeys::ThousandsSep), std::optional<bool>(true));
    QCOMPARE(stored->readInt(prefkeys::DecimalPlaces), std::optional<std::int64_t>(2));
    QCOMPARE(stored->readBool(prefkeys::HapticEnabled), std::optional<bool>(false));
    QCOMPARE(stored->readInt(prefkeys::UndoLimit), std::optional<std::int64_t>(0));
}

// The sheet covers the display but does not take the calculator's keys. Digits typed over it reach
// the engine and the row behind it.
void TestCalculatorScreen::keysReachCalculatorWhileSheetIsOpen() {
    makeScreen();
    screen_->openSettings();
    QVERIFY(screen_->settingsSheet());
    typeKey(window_.get(), Qt::Key_4, "4");
    typeKey(window_.get(), Qt::Key_2, "2");
    QCOMPARE(screen_->engine().buffer(), std::string("42"));
    // The number in entry takes the bottom row, so index 3 holds an InputRow at this point and not
    // a StackRow.
    QCOMPARE(std::get<InputRow>(screen_->display()->rows()[3]).text, std::string("42"));
    typeKey(window_.get(), Qt::Key_Delete); // DROP abandons the typing; the sheet stays
    QVERIFY(!screen_->engine().entering());
    QVERIFY(screen_->settingsSheet());
}

// The sheet is deleted on closing and built anew on opening, so what it shows the second time has
// to come from the screen and not from the old widgets.
void TestCalculatorScreen::closingKeepsChangesAndReopeningShowsThem() {
    makeScreen();
    screen_->openSettings();
    QPointer<SettingsSheet> sheet = screen_->settingsSheet();
    using Row = Setting;
    QTest::mouseClick(sheet->pill(Row::decimalPlaces, "4"), Qt::LeftButton);
    QTest::mouseClick(sheet->pill(Row::themeMode, "Light"), Qt::LeftButton);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(sheet.isNull());
    QCOMPARE(screen_->settings().decimalPlaces, 4);

    screen_->setThemeMode(ThemeSetting::light); // what the root hands on after the choice
    screen_->openSettings();
    sheet = screen_->settingsSheet();
    QVERIFY(sheet->pill(Row::decimalPlaces, "4")->isSelected());
    QVERIFY(sheet->pill(Row::themeMode, "Light")->isSelected());
    QVERIFY(!sheet->pill(Row::decimalPlaces, "Auto")->isSelected());
}

void TestCalculatorScreen::backdropClickCloses() {
    makeScreen();
    screen_->openSettings();
    QPointer<SettingsSheet> sheet = screen_->settingsSheet();
    // Waits until the panel has reached the bottom of the sheet, so that the click further down is
    // aimed at a settled layout. QRect::bottom() is the last row inside, hence the height less
    // one.
    QTRY_COMPARE(sheet->panel()->geometry().bottom(), sheet->height() - 1);
    const int refreshes = screen_->refreshCount();
    // Five pixels below the top, in the middle: a point on the backdrop above the panel.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 5));
    QTRY_VERIFY(sheet.isNull());
    QCOMPARE(screen_->refreshCount(), refreshes); // closing changes nothing
}

void TestCalculatorScreen::scrollKeysMoveTheView_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("keys"); // Shift with each, unless "plain"
    QTest::addColumn<int>("offset");

    QTest::newRow("Shift+Up: one level") << 12 << "Up" << 1;
    QTest::newRow("Shift+Up three times") << 12 << "Up Up Up" << 3;
    QTest::newRow("Shift+Down: one back") << 12 << "Up Up Down" << 1;
    QTest::newRow("Shift+Down at level 1 stays") << 12 << "Down" << 0;
    QTest::newRow("Shift+Page Up: four") << 12 << "PageUp" << 4;
    // Four rows of a stack of twelve leave 12 - 4 = 8 as the largest offset. Three pages of four
    // would make 12, so the view stops at 8.
    QTest::newRow("Shift+Page Up stops at the deepest") << 12 << "PageUp PageUp PageUp" << 8;
    QTest::newRow("Shift+Page Down: four back") << 12 << "PageUp PageUp PageDown" << 4;
    QTest::newRow("Shift+Home: back to level 1") << 12 << "PageUp Up Home" << 0;
    QTest::newRow("Shift+End: the deepest level") << 12 << "End" << 8;
    // The typed 7 takes the bottom row and leaves three rows for levels, so the end lies one
    // further on: 12 - 3 = 9.
    QTest::newRow("Shift+End while typing") << 12 << "plain:7 End" << 9;
    QTest::newRow("every level on screen: nothing moves") << 4 << "Up PageUp" << 0;
    // Thirty pages ask for 120 levels, and the offset stops at 100 - 4 = 96.
    QTest::newRow("a hundred levels, all the way down")
        << 100 << QString("PageUp ").repeated(30) << 96;
    QTest::newRow("an arrow without Shift is the keypad's") << 12 << "plain:Up" << 0;
}

void TestCalculatorScreen::scrollKeysMoveTheView() {
    QFETCH(int, depth);
    QFETCH(QString, keys);
    QFETCH(int, offset);

    makeScreen();
    pushLevels(depth);
    const int refreshes = screen_->refreshCount();
    // Gives the names used in the rows; at() throws on a name that is not listed, so a misspelt
    // row cannot pass unnoticed.
    const std::map<QString, Qt::Key> named{{"Up", Qt::Key_Up},
                                           {"Down", Qt::Key_Down},
                                           {"PageUp", Qt::Key_PageUp},
                                           {"PageDown", Qt::Key_PageDown},
                                           {"Home", Qt::Key_Home},
                                           {"End", Qt::Key_End},
                                           {"7", Qt::Key_7}};
    // Taken by value because the "plain:" prefix is cut off in place.
    for (QString key : keys.split(u' ', Qt::SkipEmptyParts)) {
        const bool plain = key.startsWith(u"plain:");
        key.remove(QStringLiteral("plain:"));
        typeKey(window_.get(), named.at(key), key == u"7" ? key : QString(),
                plain ? Qt::NoModifier : Qt::ShiftModifier);
    }
    StackDisplay* display = screen_->display();
    // While typing, the three rows above the input row show the levels.
    const bool typing = screen_->engine().entering();
    // Index of the lowest row that shows a level. With offset 9 while typing, row 2 reads level 9
    // + 1 = 10 and row 0 level 9 + 2 + 1 = 12. Level n holds n, so the same number stands on both
    // sides of the colon.
    const std::size_t lowest = typing ? 2 : 3;
    QCOMPARE(display->scrollOffset(), static_cast<std::size_t>(offset));
    QCOMPARE(display->rowView(lowest)->accessibleText(),
             QStringLiteral("Level %1: %1").arg(offset + 1));
    QCOMPARE(display->rowView(0)->accessibleText(),
             QStringLiteral("Level %1: %1").arg(offset + static_cast<int>(lowest) + 1));
    // Moving the view is not a key of the calculator's.
    QCOMPARE(screen_->refreshCount(), refreshes + (typing ? 1 : 0));
    QCOMPARE(screen_->engine().stackDepth(), static_cast<std::size_t>(depth));
}

// The sheet covers the stack: a scroll key there would move a view nobody sees, and take the
// key from the sheet.
void TestCalculatorScreen::scrollKeysLeaveTheStackBehindAnOpenSheet() {
    makeScreen();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // Twelve levels leave room to scroll, so an offset that stays at 0 is due to the open sheet
    // and not to a short stack.
    pushLevels(12);
    screen_->openSettings();
    QVERIFY(screen_->settingsSheet());
    typeKey(window_.get(), Qt::Key_PageUp, {}, Qt::ShiftModifier);
    typeKey(window_.get(), Qt::Key_Up, {}, Qt::ShiftModifier);
    QCOMPARE(screen_->display()->scrollOffset(), std::size_t{0});
    screen_->settingsSheet()->close();
    // The scroll keys are the stack's again once the sheet is gone, and closing takes time, so
    // this waits before it presses the next one.
    QTRY_VERIFY(!screen_->settingsSheet());
    typeKey(window_.get(), Qt::Key_PageUp, {}, Qt::ShiftModifier);
    QCOMPARE(screen_->display()->scrollOffset(), std::size_t{4});
}

// In each row the view is first moved up by four levels, so the bottom row reads level 5. A change
// to the stack or to the number being typed must bring it back to level 1; the last rows are
// actions that must not.
void TestCalculatorScreen::changesBringTheViewBackToLevelOne_data() {
    QTest::addColumn<QStringList>("before"); // labels pressed before the view moves
    QTest::addColumn<QString>("action");     // a label, or what the test does by name
    QTest::addColumn<QString>("bottom");     // what the bottom row then reads

    const QStringList none;
    const QStringList typing{"5"};
    // A string_view need not end in a zero byte, so its length is passed along.
    const auto label = [](std::string_view l) { return QString::fromUtf8(l.data(), l.size()); };
    QTest::newRow("a digit starts a number") << none << "7"
                                             << "Input: 7";
    QTest::newRow("a digit changes the number") << typing << "7"
                                                << "Input: 57";
    QTest::newRow("Backspace") << QStringList{"5", "6"} << label(keys::Backspace) << "Input: 5";
    QTest::newRow("ENTER ends the number") << typing << label(keys::Enter) << "Level 1: 5";
    QTest::newRow("CLR drops the number") << typing << label(keys::Clear) << "Level 1: 1";
    // Level 1 holds 1 and level 2 holds 2, so the sum at level 1 is 3.
    QTest::newRow("an operator") << none << label(keys::Add) << "Level 1: 3";
    // The last step was entering the 1. Taking it back leaves the 2 at level 1.
    QTest::newRow("UNDO") << none << label(keys::Undo) << "Level 1: 2";
    QTest::newRow("DROP from the keyboard") << none << "Delete"
                                            << "Level 1: 2";
    QTest::newRow("SWAP") << none << label(keys::Swap) << "Level 1: 2";
    // Level 12 holds 12 and comes to level 1.
    QTest::newRow("ROLL") << none << label(keys::Roll) << "Level 1: 12";
    QTest::newRow("+/-") << none << label(keys::ChangeSign) << "Level 1: -1";
    // The setup stores the 1 from level 1 in register 1, and the action recalls it. The text would
    // be the same without the recall, so this row is mainly about the view's offset.
    QTest::newRow("a register's value")
        << QStringList{label(keys::Store), label(keys::M1)} << label(keys::M1) << "Level 1: 1";
    QTest::newRow("a pasted number") << none << "paste 42"
                                     << "Level 1: 42";
    QTest::newRow("Ctrl+C copies level 1, in view") << none << "copy"
                                                    << "Level 1: copied";
    QTest::newRow("AC") << none << label(keys::AllClear) << "Level 1: empty";
    // What changes neither the stack nor the number leaves the view where it is.
    QTest::newRow("STO only arms") << none << label(keys::Store) << "Level 5: 5";
    QTest::newRow("a pasted text that is no number") << none << "paste abc"
                                                     << "Level 5: 5";
    // The view keeps its place, but the row in view is formatted again: level 5 changes from 5 to
    // 5.00.
    QTest::newRow("decimal places from the settings") << none << "two places"
                                                      << "Level 5: 5.00";
}

void TestCalculatorScreen::changesBringTheViewBackToLevelOne() {
    QFETCH(QStringList, before);
    QFETCH(QString, action);
    QFETCH(QString, bottom);

    makeScreen();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    pushLevels(12);
    for (const QString& k : before) {
        screen_->onButton(k.toStdString());
    }
    StackDisplay* display = screen_->display();
    typeKey(window_.get(), Qt::Key_PageUp, {}, Qt::ShiftModifier);
    QCOMPARE(display->scrollOffset(), std::size_t{4});

    // The actions that are not labels are told apart by name. "paste " has six characters, so
    // mid(6) is the text for the clipboard.
    if (action.startsWith(u"paste ")) {
        QGuiApplication::clipboard()->setText(action.mid(6));
        QTest::keyClick(window_.get(), Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(!screen_->pastePending());
    } else if (action == u"copy") {
        QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier);
        QTRY_VERIFY(display->isCopied(3));
        // Level 1 was out of view when the key was pressed, and the clipboard must hold its 1, not
        // the 5 from the bottom row.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1"));
    } else if (action == u"Delete") {
        typeKey(window_.get(), Qt::Key_Delete);
    } else if (action == u"two places") {
        screen_->changeSetting(Settings{.decimalPlaces = 2}, Setting::decimalPlaces);
    } else {
        screen_->onButton(action.toStdString());
    }
    // The expected offset follows from the expected text: a bottom row at level 5 means the view
    // is still four levels up.
    const bool stays = bottom.startsWith(u"Level 5");
    QCOMPARE(display->scrollOffset(), std::size_t{stays ? 4U : 0U});
    QCOMPARE(display->rowView(3)->accessibleText(), bottom);
}

// The sheet's notation applies at once to the rows and to what the register keys say, and is
// stored; zero keeps its text.
void TestCalculatorScreen::notationShowsInRowsAndRegisters_data() {
    QTest::addColumn<QString>("pill");
    QTest::addColumn<qint64>("places");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("level1");
    QTest::addColumn<QString>("level2");

    QTest::newRow("scientific, automatic") << "Scientific" << qint64(-1) << "scientific"
                                           << "1.2346e+4"
                                           << "0";
    // 12346 is 1.2346 times ten to the fourth; two places round that to 1.23e+4, and zero takes
    // the places but no exponent.
    QTest::newRow("scientific, 2 places") << "Scientific" << qint64(2) << "scientific"
                                          << "1.23e+4"
                                          << "0.00";
    // Engineering notation keeps the exponent a multiple of three, so the same value reads
    // 12.346e+3.
    QTest::newRow("engineering, automatic") << "Engineering" << qint64(-1) << "engineering"
                                            << "12.346e+3"
                                            << "0";
    QTest::newRow("standard") << "Standard" << qint64(-1) << "standard"
                              << "12346"
                              << "0";
}

void TestCalculatorScreen::notationShowsInRowsAndRegisters() {
    QFETCH(QString, pill);
    QFETCH(qint64, places);
    QFETCH(QString, stored);
    QFETCH(QString, level1);
    QFETCH(QString, level2);

    makeScreen();
    const int before = screen_->refreshCount();
    QTRY_VERIFY(screen_->refreshCount() > before); // the stored settings are in
    // The places are set before the notation is chosen, and -1 stands for automatic. The click on
    // the pill has to keep them, as the row with two places shows.
    screen_->changeSetting(Settings{.decimalPlaces = places}, Setting::decimalPlaces);
    // Leaves 0 on level 2 and 12346 on level 1, with 12346 in register 1 too, so the row and the
    // register key can be compared with the same text.
    for (const char* k : {"0", "ENTER", "1", "2", "3", "4", "6", "ENTER", "STO", "M1"}) {
        screen_->onButton(k);
    }
    screen_->openSettings();
    QTest::mouseClick(screen_->settingsSheet()->pill(Setting::notation, pill), Qt::LeftButton);
    QCOMPARE(QString::fromStdString(levelText(*screen_, 1)), level1);
    QCOMPARE(QString::fromStdString(levelText(*screen_, 2)), level2);
    QCOMPARE(QString::fromStdString(screen_->grid()->inputs().memoryTexts[0]), level1);

    auto written = reopenStore();
    QVERIFY(written);
    QCOMPARE(written->readString(prefkeys::Notation), std::optional<QString>(stored));
}

// The decimal model, chosen in the sheet or stored from a run before, computes 0.1 + 0.2 as 0.3;
// a row shows sixteen digits of a third while its accessible name, the register key and, once
// the row is shrunk, its tooltip give all 34.
void TestCalculatorScreen::decimalModelComputesShowsAndIsStored_data() {
    QTest::addColumn<bool>("fromSheet");
    QTest::newRow("chosen in the sheet") << true;
    QTest::newRow("stored before the start") << false;
}

void TestCalculatorScreen::decimalModelComputesShowsAndIsStored() {
    QFETCH(bool, fromSheet);
    // Written before the screen exists, so that the model arrives with the load and not through a
    // change.
    if (!fromSheet) {
        store(prefkeys::NumberModel, QStringLiteral("decimal"));
    }
    makeScreen();
    const int before = screen_->refreshCount();
    QTRY_VERIFY(screen_->refreshCount() > before); // the stored settings are in
    if (fromSheet) {
        QCOMPARE(screen_->engine().numberModel(), NumberModel::binary);
        screen_->openSettings();
        QTest::mouseClick(
            screen_->settingsSheet()->pill(Setting::numberModel, "Decimal (34 digits)"),
            Qt::LeftButton);
    }
    QCOMPARE(screen_->engine().numberModel(), NumberModel::decimal);
    QCOMPARE(screen_->settings().numberModel, NumberModel::decimal);

    const auto press = [this](std::initializer_list<std::string_view> labels) {
        for (const std::string_view k : labels) {
            screen_->onButton(k);
        }
    };
    // In binary doubles this sum would show as 0.30000000000000004, so the text 0.3 proves that
    // the decimal model did the computing and not only the display.
    press({"0", ".", "1", "ENTER", "0", ".", "2", keys::Add});
    QCOMPARE(levelText(*screen_, 1), std::string("0.3"));
    // A third has no finite decimal form, so it fills the 34 digits and shows where a text is cut.
    // STO M1 puts it in a register, whose text is not shortened to sixteen digits.
    press({"1", "ENTER", "3", keys::Divide, "STO", "M1"});
    const QString third = QStringLiteral("0.3333333333333333333333333333333333");
    QCOMPARE(levelText(*screen_, 1), std::string("0.3333333333333333"));
    QAccessibleInterface* row =
        QAccessible::queryAccessibleInterface(screen_->display()->rowView(3));
    QVERIFY(row);
    QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Level 1: ") + third);
    QCOMPARE(QString::fromStdString(screen_->grid()->inputs().memoryTexts[0]), third);
    // Negated, the row is too long for the window and shrinks; its tooltip gives every digit.
    press({"+/-"});
    QCOMPARE(levelText(*screen_, 1), std::string("-0.3333333333333333"));
    // The tooltip depends on the row having been fitted to its width, which can happen after the
    // key returns, so the comparison is repeated until it holds.
    QTRY_COMPARE(screen_->display()->rowView(3)->toolTip(), u'-' + third);

    auto written = reopenStore();
    QVERIFY(written);
    QCOMPARE(written->readString(prefkeys::NumberModel),
             std::optional<QString>(QStringLiteral("decimal")));
}

void TestCalculatorScreen::sheetAngleUnitDrivesTrigonometry_data() {
    QTest::addColumn<QString>("pill");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("result");

    const QString sin = QString::fromUtf8(keys::Sine);
    const QString pi = QString::fromUtf8(keys::Pi);
    const QString divide = QString::fromUtf8(keys::Divide);
    // Exactly 0.5, unlike the result of the row with pi divided by 6, so the sine in degrees is
    // not simply that of a rounded angle in radians.
    QTest::newRow("30 degrees") << "Degrees"
                                << "degrees"
                                << "DEG" << QStringList{"3", "0", sin} << "0.5";
    QTest::newRow("30 radians") << "Radians"
                                << "radians"
                                << "RAD" << QStringList{"3", "0", sin} << "-0.9880316240928618";
    // The double nearest π/6 lies a little below it: its sine is the double just below 0.5.
    QTest::newRow("the double nearest pi/6 in radians")
        << "Radians"
        << "radians"
        << "RAD" << QStringList{pi, "6", divide, sin} << "0.49999999999999994";
    QTest::newRow("100 gradians") << "Gradians"
                                  << "gradians"
                                  << "GRAD" << QStringList{"1", "0", "0", sin} << "1";
    // A right angle has 100 gradians, so 30 of them are 30 * 0.9 = 27 degrees.
    QTest::newRow("30 gradians are 27 degrees")
        << "Gradians"
        << "gradians"
        << "GRAD" << QStringList{"3", "0", sin} << "0.4539904997395468";
}

// A choice in the sheet reaches the engine at once, shows in the panel's corner, and is stored.
void TestCalculatorScreen::sheetAngleUnitDrivesTrigonometry() {
    QFETCH(QString, pill);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QStringList, keys);
    QFETCH(QString, result);

    makeScreen();
    screen_->openSettings();
    QTest::mouseClick(screen_->settingsSheet()->pill(Setting::angleUnit, pill), Qt::LeftButton);
    // Compared before any key is pressed: the click alone must have set the engine and the corner
    // label, or the sine would be taken in the old unit.
    QCOMPARE(toStoredString(screen_->engine().angleUnit()), stored);
    QCOMPARE(screen_->display()->angleLabel()->text(), shown);
    for (const QString& k : keys) {
        screen_->onButton(k.toStdString());
    }
    QCOMPARE(QString::fromStdString(levelText(*screen_, 1)), result);

    auto written = reopenStore();
    QVERIFY(written);
    QCOMPARE(written->readString(prefkeys::AngleUnit), std::optional<QString>(stored));
}

// "DRG" cycles the unit as the engine does, and the screen keeps it as a setting: in the
// corner, in the open sheet and in the store, so a new screen starts with it.
void TestCalculatorScreen::drgCyclesAndStoresTheUnit() {
    makeScreen();
    const int before = screen_->refreshCount();
    QTRY_VERIFY(screen_->refreshCount() > before); // the stored settings are in
    // Leaves one level, one snapshot and a 7 in entry. These are the three things a change of unit
    // must leave alone, and they are checked after each step.
    for (const char* k : {"5", "ENTER", "7"}) {
        screen_->onButton(k);
    }
    screen_->openSettings();
    SettingsSheet* sheet = screen_->settingsSheet();
    QVERIFY(sheet);
    const std::string drg(keys::AngleUnitKey);

    struct Step {
        AngleUnit unit;
        const char* shown;
        const char* spoken;
        const char* pill;
        const char* stored;
    };
    // Three presses go once round from degrees, and a fourth goes on to radians. The file then
    // ends with a unit that is not the default, so the restart below can tell a stored unit from a
    // missing one.
    const Step steps[] = {
        {AngleUnit::radians, "RAD", "Angle unit: radians", "Radians", "radians"},
        {AngleUnit::gradians, "GRAD", "Angle unit: gradians", "Gradians", "gradians"},
        {AngleUnit::degrees, "DEG", "Angle unit: degrees", "Degrees", "degrees"},
        {AngleUnit::radians, "RAD", "Angle unit: radians", "Radians", "radians"},
    };
    for (const Step& step : steps) {
        const int refreshes = screen_->refreshCount();
        screen_->onButton(drg);
        QCOMPARE(screen_->refreshCount(), refreshes + 1);
        QCOMPARE(screen_->engine().angleUnit(), step.unit);
        QCOMPARE(screen_->settings().angleUnit, step.unit);
        QCOMPARE(sheet->values().angleUnit, step.unit);
        QVERIFY(sheet->pill(Setting::angleUnit, step.pill)->isSelected());
        QLabel* corner = screen_->display()->angleLabel();
        QCOMPARE(corner->text(), QString::fromLatin1(step.shown));
        QCOMPARE(QAccessible::queryAccessibleInterface(corner)->text(QAccessible::Name),
                 QString::fromLatin1(step.spoken));
        // No value changes and no snapshot is taken; the number being typed stays typed.
        QCOMPARE(screen_->engine().stackDepth(), std::size_t{1});
        QCOMPARE(screen_->engine().historyLength(), std::size_t{1});
        QCOMPARE(screen_->engine().buffer(), std::string("7"));
        // The file is read after every step and not once at the end, since a later write would
        // hide a missing one.
        auto written = reopenStore();
        QVERIFY(written);
        QCOMPARE(written->readString(prefkeys::AngleUnit),
                 std::optional<QString>(QString::fromLatin1(step.stored)));
    }

    // A restart: the new screen starts in the unit last chosen.
    window_.reset();
    // Takes the shared store off the file; makeScreen() then points it there again, so that the
    // new screen gets its unit from what was written.
    PreferencesStore::useFileForShared(QString());
    makeScreen();
    QTRY_COMPARE(screen_->engine().angleUnit(), AngleUnit::radians);
    QCOMPARE(screen_->settings().angleUnit, AngleUnit::radians);
    QCOMPARE(screen_->display()->angleLabel()->text(), QStringLiteral("RAD"));
}

// The three possible outcomes differ: radians means the press was kept, gradians that the load
// overwrote it, and degrees that the press was applied on top of the loaded unit.
void TestCalculatorScreen::drgBeforeStoreArrivesIsKept() {
    store(prefkeys::AngleUnit, QStringLiteral("gradians"));
    makeScreen();
    screen_->onButton(keys::AngleUnitKey); // degrees to radians, before the load is delivered
    auto written = reopenStore();          // by now the load has been applied and the write made
    QVERIFY(written);
    QCOMPARE(screen_->engine().angleUnit(), AngleUnit::radians);
    QCOMPARE(screen_->display()->angleLabel()->text(), QStringLiteral("RAD"));
    QCOMPARE(written->readString(prefkeys::AngleUnit), std::optional<QString>("radians"));
}

void TestCalculatorScreen::functionPanelShowsFromItsWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("shown");
    QTest::newRow("default width") << 360 << false;
    // One pixel to either side of the limit shows that WideWidth itself already counts as wide.
    QTest::newRow("just below") << CalculatorScreen::WideWidth - 1 << false;
    QTest::newRow("at the width") << CalculatorScreen::WideWidth << true;
    QTest::newRow("wide") << 780 << true;
}

void TestCalculatorScreen::functionPanelShowsFromItsWidth() {
    QFETCH(int, width);
    QFETCH(bool, shown);
    makeScreen();
    screen_->resize(width, 640);
    // A window that has never been wide has not made the panel (start-up time).
    QCOMPARE(screen_->findChildren<ButtonGrid*>().size(), shown ? 2 : 1);
    QCOMPARE(screen_->functionsWidth(), CalculatorScreen::WideWidth);
    QCOMPARE(screen_->functions()->isVisible(), shown);
    QCOMPARE(screen_->functionsAction()->isChecked(), shown);
    const QRect keypad = screen_->grid()->geometry();
    QCOMPARE(keypad.right(), width - 1);
    if (!shown) {
        // Alone, the keypad is exactly what it was: the whole width, its own rows.
        ButtonGrid alone(nullptr);
        alone.resize(keypad.size());
        alone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&alone));
        QCOMPARE(keypad.left(), 0);
        QCOMPARE(screen_->grid()->button(keys::Enter)->geometry(),
                 alone.button(keys::Enter)->geometry());
        return;
    }
    // The panel on the left, its three columns as wide as the keypad's four.
    const QRect panel = screen_->functions()->geometry();
    QCOMPARE(panel.left(), 0);
    // right() is the last column inside the panel, so the keypad starts at the next one: no gap
    // and no overlap.
    QCOMPARE(panel.right() + 1, keypad.left());
    QCOMPARE(panel.top(), keypad.top());
    QCOMPARE(panel.height(), keypad.height());
    const int fnKey = screen_->functions()->button("sin")->width();
    const int kpKey = screen_->grid()->button(keys::Enter)->width();
    // The width is divided into whole pixels separately for the two grids, so their keys may
    // differ by one.
    QVERIFY2(std::abs(fnKey - kpKey) <= 1,
             qPrintable(QStringLiteral("%1 %2").arg(fnKey).arg(kpKey)));
    // What the panel shows follows the engine, as the keypad does.
    QVERIFY(!screen_->functions()->button("sin")->isEnabled());
    screen_->onButton("4");
    QVERIFY(screen_->functions()->button("sin")->isEnabled());
}

void TestCalculatorScreen::functionRowsLineUpWithTheKeypad() {
    makeScreen();
    // Short enough that some rows keep their least height, where the two grids' needs differ.
    for (const int height : {640, 900, screen_->minimumSizeHint().height()}) {
        screen_->resize(800, height);
        // Compares each function key with the keypad keys of the same row number, top and height,
        // so that the two grids read as one. The pairs come from the key table, so a key added
        // there is covered without a change here.
        for (const keys::KeyDef& fn : keys::Table) {
            if (fn.place.panel != keys::Panel::functions) {
                continue;
            }
            for (const keys::KeyDef& kp : keys::Table) {
                if (kp.place.panel == keys::Panel::keypad && kp.place.row == fn.place.row) {
                    const QRect a = screen_->functions()->button(fn.label)->geometry();
                    const QRect b = screen_->grid()->button(kp.label)->geometry();
                    QCOMPARE(a.top(), b.top());
                    QCOMPARE(a.height(), b.height());
                }
            }
        }
    }
}

// With the panel the window needs 7/4 of its width: 630 pixels for 360, and 910 for 520. The
// second row reaches the other branch of the case on a screen narrower than 910.
void TestCalculatorScreen::functionsActionWidensAndNarrows_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("default width") << 360;
    QTest::newRow("the screen stops the widening") << 520;
}

void TestCalculatorScreen::functionsActionWidensAndNarrows() {
    QFETCH(int, width);
    makeLaidOutScreen(width);
    const QRect available = window_->screen()->availableGeometry();
    QAction* functions = screen_->functionsAction();
    QCOMPARE(functions->text(), QStringLiteral("Functions"));
    QVERIFY(functions->isCheckable());
    QVERIFY(!functions->isChecked());
    // Measured while the panel is hidden, to be compared with the keypad's width beside the panel
    // and again after the panel has gone.
    const int keypad = screen_->grid()->width();

    functions->trigger();
    QTRY_VERIFY(screen_->functions()->isVisible());
    QVERIFY(functions->isChecked());
    QVERIFY(window_->width() <= available.width());
    QVERIFY(window_->frameGeometry().right() <= available.right());
    // Three columns join the four of the keypad, hence the factor 7/4. If that fits on the screen
    // the keypad keeps its width; otherwise the window stops at the available width, frame
    // included.
    if (width * 7 / 4 <= available.width()) {
        // The keypad keeps its width; the panel comes beside it.
        QVERIFY(std::abs(screen_->grid()->width() - keypad) <= 1);
    } else {
        QCOMPARE(window_->frameGeometry().width(), available.width());
    }

    functions->trigger();
    QTRY_VERIFY(!screen_->functions()->isVisible());
    QVERIFY(!functions->isChecked());
    // Hiding the panel gives back the width the window had before, also when the widening was cut
    // short by the screen.
    QCOMPARE(window_->width(), width);
    QCOMPARE(screen_->grid()->width(), keypad);

    // Ctrl+F does the same.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(screen_->functions()->isVisible());
    QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(!screen_->functions()->isVisible());
}

void TestCalculatorScreen::functionKeysByKeyboard_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("after");

    const int none = Qt::NoModifier;
    const int alt = Qt::AltModifier;
    // Each runs with the panel hidden and shown: shown, the key's own shortcut must not press
    // it a second time (16 Q gives 4, not 2).
    for (const int width : {360, 800}) {
        const QByteArray panel = width < CalculatorScreen::WideWidth ? "hidden: " : "shown: ";
        // Puts the panel's state before the name, so that the same list of rows gives distinct
        // names at both widths.
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(panel + name);
        };
        row("Q square root") << width << QStringList{"1", "6", "ENTER"} << int(Qt::Key_Q) << none
                             << "4";
        row("Q pushes the typed number first")
            << width << QStringList{"1", "6"} << int(Qt::Key_Q) << none << "4";
        row("Y power") << width << QStringList{"2", "ENTER", "3"} << int(Qt::Key_Y) << none << "8";
        // 27 ENTER 3 takes the third root of 27, while plain Y on the same two values would raise
        // 27 to the third power.
        row("Alt+Y root") << width << QStringList{"2", "7", "ENTER", "3"} << int(Qt::Key_Y) << alt
                          << "3";
        row("Alt+S sine in degrees")
            << width << QStringList{"3", "0"} << int(Qt::Key_S) << alt << "0.5";
        // The inverse cosine of 0.5 is 60 because the angle unit starts as degrees.
        row("Alt+Shift+C inverse cosine") << width << QStringList{"0", ".", "5"} << int(Qt::Key_C)
                                          << int(Qt::AltModifier | Qt::ShiftModifier) << "60";
        row("W square") << width << QStringList{"9"} << int(Qt::Key_W) << none << "81";
        row("I reciprocal") << width << QStringList{"4"} << int(Qt::Key_I) << none << "0.25";
        row("G common logarithm") << width << QStringList{"1", "0", "0", "0"} << int(Qt::Key_G)
                                  << none << "3";
        row("Alt+G ten to the X") << width << QStringList{"2"} << int(Qt::Key_G) << alt << "100";
        // The case prints with QString::number(), which gives six significant digits, so pi is cut
        // to 3.14159.
        row("P pi") << width << QStringList{} << int(Qt::Key_P) << none << "3.14159";
        // From 50 to 75 is a change of 25, which is 50 percent of 50. The base stays on the stack,
        // so the text reads "50 50".
        row("D percent change") << width << QStringList{"5", "0", "ENTER", "7", "5"}
                                << int(Qt::Key_D) << none << "50 50";
        // The + consumed the typed 3 as X. Recalling it puts 3 above the sum 5.
        row("Ctrl+L last X") << width << QStringList{"2", "ENTER", "3", "+"} << int(Qt::Key_L)
                             << int(Qt::ControlModifier) << "3 5";
        // 15 percent of 200 is 30, and the 200 stays below it, ready for an addition.
        row("% typed") << width << QStringList{"2", "0", "0", "ENTER", "1", "5"}
                       << int(Qt::Key_Percent) << none << "30 200";
        // The keyboard ignores what the keys show, as for the keypad's keys: on an empty stack
        // the engine does nothing.
        row("sine of nothing") << width << QStringList{} << int(Qt::Key_S) << alt << "";
    }
}

void TestCalculatorScreen::functionKeysByKeyboard() {
    QFETCH(int, width);
    QFETCH(QStringList, before);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, after);

    makeLaidOutScreen(width);
    // Confirms that the width really gave the state the row's name claims, since a panel that
    // failed to show would leave the double press untested.
    QCOMPARE(screen_->functions()->isVisible(), width >= CalculatorScreen::WideWidth);
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    for (const QString& k : before) {
        screen_->onButton(k.toStdString());
    }
    if (key == Qt::Key_Percent) {
        // Sent as a character, so that the event carries the text "%" along with the key code.
        QTest::keyClick(window_.get(), '%');
    } else {
        QTest::keyClick(window_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    QStringList state;
    for (const Number held : screen_->engine().stack()) {
        const double v = held.binaryValue();
        state << QString::number(v);
    }
    QCOMPARE(state.join(u' '), after);
}

void TestCalculatorScreen::functionKeysTapLikeKeypadKeys() {
    makeScreen();
    screen_->resize(800, 640);
    ButtonGrid* panel = screen_->functions();
    for (const char* k : {"2", "ENTER", "3"}) {
        screen_->onButton(k);
    }
    const int refreshes = screen_->refreshCount();
    // The label is a y with a raised x. The tap enters the typed 3 first and computes 2 to the
    // third power, 8, in one refresh.
    QTest::mouseClick(panel->button("y\u02E3"), Qt::LeftButton);
    QCOMPARE(screen_->refreshCount(), refreshes + 1);
    QCOMPARE(screen_->engine().stack().top(), 8.0);
    // Tooltips and the accessibility tree give the keys' shortcuts.
    CalcButton* sine = panel->button("sin");
    QCOMPARE(sine->toolTip(), QStringLiteral("Sine (Alt+S)"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(sine);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Sine"));
    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions != nullptr);
    // The binding is compared in the platform's native spelling, built from the same key sequence,
    // so the check holds where Alt is written differently.
    QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
             QStringList{QKeySequence(Qt::ALT | Qt::Key_S).toString(QKeySequence::NativeText)});
    QCOMPARE(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name),
             QStringLiteral("Functions"));
}

// Looks at the menu as a screen reader does, before it has been opened: it must be a child of the
// screen, with named items that lead back to it as their parent.
void TestCalculatorScreen::contextMenuIsInTheAccessibilityTree() {
    makeScreen();
    QMenu* menu = screen_->contextMenu();
    QCOMPARE(menu->parentWidget(), screen_.data());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
    QVERIFY(iface != nullptr);
    QCOMPARE(iface->role(), QAccessible::PopupMenu);
    QStringList items;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* item = iface->child(i);
        items << item->text(QAccessible::Name);
        QCOMPARE(item->role(), QAccessible::MenuItem);
        QCOMPARE(item->parent()->object(), menu);
    }
    QCOMPARE(items, (QStringList{QStringLiteral("Copy"), QStringLiteral("Paste"),
                                 QStringLiteral("Functions"), QStringLiteral("Settings\u2026")}));
    // Index 2 is the Functions item, which has to be announced as something that can be switched
    // on and off.
    QVERIFY(iface->child(2)->state().checkable);

    // A right click on the display opens it; its Functions item shows the panel.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // The event needs the position both within the display and on the screen, because a popup is
    // placed in global coordinates.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20),
                            screen_->display()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(screen_->display(), &click);
    QTRY_VERIFY(menu->isVisible());
    // Closes the popup so that it is not still open when cleanup() deletes the window it belongs
    // to.
    menu->close();
}

// Creates the QApplication and runs the slots. The moc output is included below because the class
// with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestCalculatorScreen)
#include "test_calculator_screen.moc"
