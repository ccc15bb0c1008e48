/*
 * Drives the application's main window against a preferences file in a temporary directory and
 * checks its theme, geometry, closing, settings sheet and scrolling. The shared store is pointed
 * at that file before each test row, and the test builds the window itself, so that it can seed
 * the file first. Stored values reach the window only once the shared load has arrived, so tests
 * look at the state before it, wait, then look again. What the window saved is read back through a
 * separate copy of the file. The window has to go before the shared store is pointed elsewhere and
 * the directory is removed.
 */
#include "app/calculator_screen.h"
#include "app/orvane_app.h"
#include "app/preferences_store.h"
#include "app/settings.h"
#include "app/settings_sheet.h"
#include "app_test_support.h"
#include "display/stack_display.h"
#include "keypad/button_grid.h"
#include "keypad/calc_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace orvane;

// Qt Test runs each private slot as a test, feeds it the rows of the slot with the same name plus
// `_data`, and calls init() and cleanup() around every row. One object serves all rows, so a
// member keeps its value from row to row unless cleanup() resets it.
class TestOrvaneApp : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowFrame();
    void startsDarkThenTakesStoredTheme_data();
    void startsDarkThenTakesStoredTheme();
    void themeChangeIsAnimated();
    void everyChoiceIsStored_data();
    void everyChoiceIsStored();
    void choiceBeforeLoadIsKept();
    void windowComesBackWhereItWasClosed_data();
    void windowComesBackWhereItWasClosed();
    void ctrlQCloses();
    void settingsSheetFitsEveryWindowSize_data();
    void settingsSheetFitsEveryWindowSize();
    void smallWindowScrollsToEveryKey_data();
    void smallWindowScrollsToEveryKey();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString prefsPath_;
    // Null until a test builds it: constructing it in init() would leave no moment to write stored
    // values before the window starts loading them.
    std::unique_ptr<OrvaneApp> app_;
    // Counts up over the whole run and is not reset by cleanup(), so no two reads share a copy's
    // file name.
    int copies_ = 0;

    void storeTheme(const QString& text);
    void waitForLoad();
    std::optional<QString> storedTheme();
};

// A failed check in init() makes Qt Test skip the test function, so no test runs without its own
// directory.
void TestOrvaneApp::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    prefsPath_ = dir_->filePath(QStringLiteral("Orvane.conf"));
    PreferencesStore::useFileForShared(prefsPath_);
}

void TestOrvaneApp::cleanup() {
    // The order matters: the window is destroyed while the shared store still names the temporary
    // file, and the directory goes last, when nothing here uses that file any more.
    app_.reset();
    PreferencesStore::useFileForShared(QString());
    dir_.reset();
}

// To be called before the window is built. The store opened here is separate from the shared one
// and is closed on return, after the flush has put the text in the file.
void TestOrvaneApp::storeTheme(const QString& text) {
    auto s = PreferencesStore::openFile(prefsPath_);
    QVERIFY(s);
    s->writeString(prefkeys::ThemeMode, text);
    s->flush();
}

void TestOrvaneApp::waitForLoad() {
    QVERIFY(test::waitForSharedStore(this));
}

// Gives nullopt both when the copy can't be opened and when it holds no theme, so a comparison
// with an expected text fails in either case instead of dereferencing null.
std::optional<QString> TestOrvaneApp::storedTheme() {
    auto s = test::storedOnDisk(this, prefsPath_,
                                dir_->filePath(QStringLiteral("copy-%1.conf").arg(++copies_)));
    return s ? s->readString(prefkeys::ThemeMode) : std::nullopt;
}

void TestOrvaneApp::windowFrame() {
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    QCOMPARE(app_->windowTitle(), QStringLiteral("Orvane"));
    QCOMPARE(app_->locale(), QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(app_->width() >= 300 && app_->width() <= 420);
    QVERIFY(app_->height() >= 560 && app_->height() <= 720);
    QVERIFY(app_->minimumWidth() > 0 && app_->minimumHeight() > 0);
    QVERIFY(app_->screen());
    // window() gives the top-level ancestor, so this holds only while the calculator screen is
    // nested in the application window and is not a window of its own.
    QCOMPARE(app_->screen()->window(), app_.get());
}

// Only the exact text "light" gives the light theme; the match is sensitive to case and spaces,
// and everything else tried here falls back to dark.
void TestOrvaneApp::startsDarkThenTakesStoredTheme_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << "light" << false;
    QTest::newRow("dark") << "dark" << true;
    QTest::newRow("capitalised Light is dark") << "Light" << true;
    QTest::newRow("empty text is dark") << "" << true;
    QTest::newRow("trailing space is dark") << "light " << true;
    QTest::newRow("any other word is dark") << "solarized" << true;
}

void TestOrvaneApp::startsDarkThenTakesStoredTheme() {
    QFETCH(QString, stored);
    QFETCH(bool, dark);
    storeTheme(stored);
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    // Checked before the event loop is turned again, so a stored "light" must not have shown yet.
    QCOMPARE(app_->lightness(), 0.0); // dark until the store arrives
    QVERIFY(app_->darkActive());
    waitForLoad();
    QCOMPARE(app_->darkActive(), dark);
    QTRY_COMPARE(app_->lightness(), dark ? 0.0 : 1.0);
    // The middle of the bottom pixel row is taken as bare page background; a layout that draws
    // something there would break this check.
    const QColor bg =
        app_->screen()->grab().toImage().pixelColor(app_->width() / 2, app_->height() - 1);
    QCOMPARE(bg, pageBackground(dark));
    QCOMPARE(app_->palette().color(QPalette::Window), fusionPalette(dark).color(QPalette::Window));

    // The display's menu and the tooltips, windows of their own, take the theme's colours.
    const auto darkish = [](const QColor& c) { return c.lightness() < 128; };
    // lightness() runs from 0 to 255, so 128 splits it in halves. The text check further down
    // expects the opposite half from its background, which keeps tooltips readable in both themes.
    QMenu* menu = app_->screen()->contextMenu();
    QCOMPARE(menu->palette().color(QPalette::Window), fusionPalette(dark).color(QPalette::Window));
    QCOMPARE(menu->palette().color(QPalette::WindowText),
             fusionPalette(dark).color(QPalette::WindowText));
    // popup() returns at once, where exec() would block the test in the menu's own event loop.
    menu->popup(app_->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(menu->isVisible());
    const QImage drawn = menu->grab().toImage();
    QCOMPARE(darkish(drawn.pixelColor(drawn.width() / 2, drawn.height() - 3)), dark);
    menu->close();
    QCOMPARE(darkish(QToolTip::palette().color(QPalette::ToolTipBase)), dark);
    QCOMPARE(darkish(QToolTip::palette().color(QPalette::ToolTipText)), !dark);
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase),
             fusionPalette(dark).color(QPalette::Window));
}

// Nothing is stored, so the window is still dark after the load and the change to light has the
// full way to go. The value is sampled every 10 ms, for 2 seconds at most; one sample strictly
// between 0 and 1 shows that the change is not a jump, and the 150 ms floor that it is not too
// quick to see.
void TestOrvaneApp::themeChangeIsAnimated() {
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    waitForLoad();
    QElapsedTimer clock;
    clock.start();
    app_->onThemeModeChanged(ThemeSetting::light);
    bool sawBetween = false;
    while (app_->lightness() < 1.0 && clock.elapsed() < 2000) {
        QTest::qWait(10);
        const double t = app_->lightness();
        sawBetween = sawBetween || (t > 0.0 && t < 1.0);
    }
    QCOMPARE(app_->lightness(), 1.0);
    QVERIFY(sawBetween);
    QVERIFY(clock.elapsed() >= 150);
}

void TestOrvaneApp::everyChoiceIsStored_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("stored");
    // No theme is stored at the start, so this row fails if choosing the theme already in force is
    // treated as no change and skips the write.
    QTest::newRow("dark again, already in force") << int(ThemeSetting::dark) << "dark";
    QTest::newRow("light") << int(ThemeSetting::light) << "light";
    QTest::newRow("system") << int(ThemeSetting::system) << "system";
}

void TestOrvaneApp::everyChoiceIsStored() {
    QFETCH(int, choice);
    QFETCH(QString, stored);
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    waitForLoad();
    app_->onThemeModeChanged(static_cast<ThemeSetting>(choice));
    QCOMPARE(app_->themeMode(), static_cast<ThemeSetting>(choice));
    QCOMPARE(storedTheme(), std::optional<QString>(stored));
}

void TestOrvaneApp::choiceBeforeLoadIsKept() {
    storeTheme(QStringLiteral("dark"));
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    // No wait stands between show() and this call. The older "dark" from the file must then
    // replace the choice neither in the window nor on disk.
    app_->onThemeModeChanged(ThemeSetting::light); // before the stored theme arrives
    QCOMPARE(storedTheme(), std::optional<QString>(QStringLiteral("light")));
    QCOMPARE(app_->themeMode(), ThemeSetting::light);
    QTRY_COMPARE(app_->lightness(), 1.0);
}

void TestOrvaneApp::windowComesBackWhereItWasClosed_data() {
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("placed"); // on the offscreen test screen of 800x800

    QTest::newRow("where it was") << QRect(40, 30, 320, 500) << QRect(40, 30, 320, 500);
    // The size is kept and only the position gives way: 700 + 400 passes the right edge at 800, so
    // x becomes 800 - 400 = 400, and 500 + 700 passes the bottom, so y becomes 800 - 700 = 100.
    QTest::newRow("moved back onto a smaller screen")
        << QRect(700, 500, 400, 700) << QRect(400, 100, 400, 700);
}

void TestOrvaneApp::windowComesBackWhereItWasClosed() {
    QFETCH(QRect, stored);
    QFETCH(QRect, placed);
    {
        // The inner scope closes this store before the window is built and the file is loaded.
        auto s = PreferencesStore::openFile(prefsPath_);
        QVERIFY(s);
        s->writeInt(prefkeys::WindowX, stored.x());
        s->writeInt(prefkeys::WindowY, stored.y());
        s->writeInt(prefkeys::WindowWidth, stored.width());
        s->writeInt(prefkeys::WindowHeight, stored.height());
        s->flush();
    }
    // The expected positions are worked out for this screen size, so another one should fail here
    // and not as a puzzling geometry mismatch.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    waitForLoad();
    QTRY_COMPARE(app_->geometry(), placed);

    // Has to differ from the stored rows, so that the values read back can only come from closing.
    // A size below the window's minimum would be enlarged by Qt and no longer match.
    app_->setGeometry(50, 60, 330, 520);
    app_->close();
    auto s = test::storedOnDisk(this, prefsPath_,
                                dir_->filePath(QStringLiteral("copy-%1.conf").arg(++copies_)));
    QVERIFY(s);
    // A key missing from the file reads as -1, which matches none of the expected numbers.
    QCOMPARE(QRect(int(s->readInt(prefkeys::WindowX).value_or(-1)),
                   int(s->readInt(prefkeys::WindowY).value_or(-1)),
                   int(s->readInt(prefkeys::WindowWidth).value_or(-1)),
                   int(s->readInt(prefkeys::WindowHeight).value_or(-1))),
             QRect(50, 60, 330, 520));
}

void TestOrvaneApp::ctrlQCloses() {
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    // Qt delivers shortcuts only in the active window, so the key press would be lost without this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(app_.get()));
    QTest::keyClick(app_.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!app_->isVisible());
}

void TestOrvaneApp::settingsSheetFitsEveryWindowSize_data() {
    QTest::addColumn<int>("height"); // 0 for the minimum height
    QTest::newRow("minimum height") << 0;
    QTest::newRow("tall window") << 900;
}

// At every width from the window's minimum up, each control of the sheet, scrolled into view,
// lies wholly inside the panel's view and the window, overlaps no other control (compared in
// the content's coordinates, which scrolling does not move) and has room for its label.
void TestOrvaneApp::settingsSheetFitsEveryWindowSize() {
    QFETCH(int, height);
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    waitForLoad();
    const QSize least = app_->minimumSize();
    if (height == 0) {
        height = least.height();
    }
    app_->resize(least.width(), height);
    app_->screen()->openSettings();
    SettingsSheet* sheet = app_->screen()->settingsSheet();
    QVERIFY(sheet);
    // Waits until the panel rests on the sheet's last pixel row. QRect::bottom() is top + height -
    // 1, so in a sheet 900 high it is 899.
    QTRY_COMPARE(sheet->panel()->geometry().bottom(), sheet->height() - 1);
    auto* scroll = sheet->panel()->findChild<QScrollArea*>();
    QVERIFY(scroll);
    // Collected once and used at every width, so the sheet must keep the same button objects when
    // it is resized.
    const QList<QAbstractButton*> controls = sheet->panel()->findChildren<QAbstractButton*>();
    QCOMPARE(controls.size(), 1 + 20 + 3); // the close cross, the pills, the switches

    auto inApp = [this](const QWidget* w) {
        return QRect(w->mapTo(app_.get(), QPoint()), w->size());
    };
    for (int width = least.width(); width <= 800; ++width) {
        app_->resize(width, height);
        QCOMPARE(sheet->size(), app_->size());
        // Carries out the pending layout work now, without turning the event loop; otherwise the
        // positions read below could still belong to the previous width.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        std::vector<QRect> placed;
        for (QAbstractButton* control : controls) {
            // Scrolled up or down only: the sheet has no sideways scrolling.
            const QRect inContent(control->mapTo(scroll->widget(), QPoint()), control->size());
            // The margin of half the height plus one brings in the whole control and not just its
            // centre: a control 40 high at y 0 has its centre at 19, and a margin of 21 covers -2
            // to 40.
            scroll->ensureVisible(0, inContent.center().y(), 0, inContent.height() / 2 + 1);
            const QRect r = inApp(control);
            // The & operator intersects rectangles, so a control cut off by the viewport, the
            // panel or the window fails alike.
            const QRect view = inApp(scroll->viewport()) & inApp(sheet->panel()) & app_->rect();
            const QString where = QStringLiteral("%1 at %2x%3: (%4,%5 %6x%7)")
                                      .arg(control->accessibleName())
                                      .arg(width)
                                      .arg(height)
                                      .arg(r.x())
                                      .arg(r.y())
                                      .arg(r.width())
                                      .arg(r.height());
            QVERIFY2(control->isVisible() && view.contains(r), qPrintable(where + " not in view"));
            QVERIFY2(control->fontMetrics().horizontalAdvance(control->text()) + 8 <= r.width(),
                     qPrintable(where + " too narrow for its label"));
            // Each control is compared with those placed before it at this width, which covers
            // every pair once. Rectangles that merely touch do not intersect.
            for (const QRect& other : placed) {
                QVERIFY2(!other.intersects(inContent), qPrintable(where + " overlaps another"));
            }
            placed.push_back(inContent);
        }
    }
}

void TestOrvaneApp::smallWindowScrollsToEveryKey_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("panelRows");
    QTest::addColumn<bool>("scrolls");

    // Sizes are in logical pixels, so a scaled screen is its size divided by the scale: 1024x768
    // at scale 3 is 341x256. As the height shrinks, the panel first gives up rows, from 4 down to
    // 2, and only then does the window scroll.
    QTest::newRow("360x640, as it opens") << QSize(360, 640) << 4 << false;
    QTest::newRow("360x400: three panel rows") << QSize(360, 400) << 3 << false;
    QTest::newRow("360x330: two panel rows") << QSize(360, 330) << 2 << false;
    QTest::newRow("1024x768 at scale 3") << QSize(341, 256) << 2 << true;
    QTest::newRow("1024x768 at scale 4") << QSize(256, 192) << 2 << true;
    QTest::newRow("100x100") << QSize(100, 100) << 2 << true;
    QTest::newRow("100x100 at scale 4") << QSize(25, 25) << 2 << true;
}

void TestOrvaneApp::smallWindowScrollsToEveryKey() {
    QFETCH(QSize, size);
    QFETCH(int, panelRows);
    QFETCH(bool, scrolls);

    app_ = std::make_unique<OrvaneApp>();
    // As on a screen of that size, which the window's minimum gives way to.
    app_->setMinimumSize(0, 0);
    app_->resize(size);
    app_->show();
    QVERIFY(QTest::qWaitForWindowActive(app_.get()));
    CalculatorScreen* screen = app_->screen();
    // Every key takes taps, and so the focus: two levels, six registers, a number being typed.
    for (const char* label : {"1", "ENTER", "2", "ENTER"}) {
        screen->onButton(label);
    }
    for (const char* m : {"M1", "M2", "M3", "M4", "M5", "M6"}) {
        screen->onButton("STO");
        screen->onButton(m);
    }
    screen->onButton("3");

    // QScrollArea puts its widget inside the viewport, so the scroll area is the screen's
    // grandparent. The cast gives null if another widget comes between them.
    auto* scroll = qobject_cast<QScrollArea*>(screen->parentWidget()->parentWidget());
    QVERIFY(scroll);
    QWidget* view = scroll->viewport();
    QCOMPARE(screen->display()->rowCount(), panelRows);
    const QSize least = screen->minimumSizeHint();
    // expandedTo() takes the larger value for width and height separately, so the screen fills the
    // view in one direction while it may overflow in the other.
    QCOMPARE(screen->size(), view->size().expandedTo(least));
    QCOMPARE(screen->size() != view->size(), scrolls);
    if (!scrolls) {
        // Without scrolling, the scroll area may take no space for a frame, margins or bars.
        QCOMPARE(screen->size(), app_->size());
    }
    // The keypad never gets less than its labels need.
    ButtonGrid* grid = screen->grid();
    QVERIFY(grid->height() >= grid->minimumSizeHint().height());
    QVERIFY(grid->width() >= grid->minimumSizeHint().width());

    const QList<CalcButton*> keys = grid->findChildren<CalcButton*>();
    QCOMPARE(keys.size(), 6 + 6 + 5 * 4);
    for (CalcButton* key : keys) {
        QVERIFY(key->isEnabled());
        // Focus is given as if by the Tab key, and the ring has to be visible for each key reached
        // this way.
        key->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), key);
        // Focus brings the key into view: wholly where it fits, else as much of it as fits.
        const QRect inView(key->mapTo(view, QPoint()), key->size());
        // In a view 25 wide, a key 60 wide can show 25 pixels at most, so the smaller of the two
        // sizes is required in each direction.
        const QRect seen = inView & view->rect();
        QVERIFY2(seen.width() == std::min(inView.width(), view->width()) &&
                     seen.height() == std::min(inView.height(), view->height()),
                 qPrintable(key->text()));
        QVERIFY(grid->focusRing()->isVisible());
    }
    // The arrows move the focus, and the view follows it down to the last row.
    grid->button("M1")->setFocus(Qt::TabFocusReason);
    // Six steps down lead from the M1 row to the AC row; adding or removing a key row changes this
    // count.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    QCOMPARE(QApplication::focusWidget(), grid->button("AC"));
    const QRect acInView(grid->button("AC")->mapTo(view, QPoint()), grid->button("AC")->size());
    QVERIFY((acInView & view->rect()).height() == std::min(acInView.height(), view->height()));
}

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestOrvaneApp)
#include "test_orvane_app.moc"
