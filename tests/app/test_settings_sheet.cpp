/*
 * Drives a real SettingsSheet on a shown window through clicks, outside changes and accessibility
 * actions, and checks three results against each other: the controls' look, the sheet's own copy
 * of the settings, and the callbacks it makes. A fresh window and an empty recorder are set up
 * before each data row; open() then puts a sheet on that window and wires its callback to the
 * recorder, so the recorded text shows both the order and the number of reports. Pill placement is
 * checked apart from the widgets, by calling detail::placePills with plain sizes.
 */
#include "app/pill_layout.h"
#include "app/settings_sheet.h"

#include <QAccessible>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <vector>

using namespace orvane;
using Row = Setting;

// Row is only an alias of Setting, so this one declaration also serves the test columns of type
// Row. It stands outside the namespaces because the macro specializes a Qt template.
Q_DECLARE_METATYPE(orvane::Setting)

namespace {

// Records every callback, in order, as text.
struct Recorder {
    std::vector<QString> calls;

    // The returned function keeps a pointer to this recorder, so the recorder must stay at its
    // address for as long as a sheet may call back. Only the value of the setting named by which
    // is written down; a wrong value in another field of v would not show in calls.
    SettingsChanged callback() {
        return [this](const Settings& v, Setting which) {
            switch (which) {
            case Setting::decimalPlaces:
                calls.push_back("dp " + QString::number(v.decimalPlaces));
                break;
            case Setting::thousandsSep:
                calls.push_back(QString("sep ") + (v.thousandsSep ? "on" : "off"));
                break;
            case Setting::hapticEnabled:
                calls.push_back(QString("haptic ") + (v.hapticEnabled ? "on" : "off"));
                break;
            case Setting::themeMode:
                calls.push_back("theme " + toStoredString(v.themeMode));
                break;
            case Setting::undoLimit:
                calls.push_back("undo " + QString::number(v.undoLimit));
                break;
            case Setting::keepStack:
                calls.push_back(QString("keep ") + (v.keepStack ? "on" : "off"));
                break;
            case Setting::angleUnit:
                calls.push_back("angle " + toStoredString(v.angleUnit));
                break;
            case Setting::notation:
                calls.push_back("notation " + toStoredString(v.notation));
                break;
            case Setting::numberModel:
                calls.push_back("numbers " + toStoredString(v.numberModel));
                break;
            }
        };
    }
};

// Returns the selected labels in the order of the list given. Comparing the result with a
// one-element list therefore also proves that no other listed pill is selected. Each label must
// name a pill of that row, because the pointer is used without a check.
std::vector<QString> selectedIn(const SettingsSheet& sheet, Row row, const QStringList& labels) {
    std::vector<QString> out;
    for (const QString& l : labels) {
        if (sheet.pill(row, l)->isSelected()) {
            out.push_back(l);
        }
    }
    return out;
}

const QStringList DecimalLabels = {"Auto", "0", "2", "4", "8"};
const QStringList ThemeLabels = {"Dark", "Light", "System"};
// The infinity pill stands for a stored limit of 0, as the opening and tapping tests both check.
const QStringList UndoLabels = {"\u221E", "5", "10", "20"};
// The order matters: outsideChangeShowsWithoutReporting uses the numeric value of an AngleUnit as
// the index into this list.
const QStringList AngleLabels = {"Degrees", "Radians", "Gradians"};
const QStringList NotationLabels = {"Standard", "Scientific", "Engineering"};
const QStringList ModelLabels = {"Binary (double)", "Decimal (34 digits)"};

// Qt keeps the returned interface in its own cache, so callers must not delete it. The assertion
// stops a debug build here and is compiled out where Qt's assertions are disabled.
QAccessibleInterface* accessible(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    Q_ASSERT(iface);
    return iface;
}

// Collects names in child order, so a comparison with a list checks the reading order and the
// number of children as well as the words.
QStringList childNames(QAccessibleInterface* iface) {
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i) {
        names << iface->child(i)->text(QAccessible::Name);
    }
    return names;
}

} // namespace

// Qt Test runs init and cleanup around each data row, not just around each function, so no row
// sees the clicks or records of the one before it.
class TestSettingsSheet : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void selectionMatchesOpeningValues_data();
    void selectionMatchesOpeningValues();
    void pillTapUpdatesCopyThenCalls_data();
    void pillTapUpdatesCopyThenCalls();
    void tappingSelectedPillCallsAgain();
    void switchCallsOnceWithNewState();
    void outsideChangeShowsWithoutReporting();
    void closeCrossChangesNothing();
    void panelScrollsInShortWindow();
    void colorsDoNotFollowTheme();
    void pillsPlacedInRowWidth_data();
    void pillsPlacedInRowWidth();
    void pillsReadAsRadioGroups_data();
    void pillsReadAsRadioGroups();
    void switchesReadAsCheckBoxes();
    void accessibleActionsActAsTaps_data();
    void accessibleActionsActAsTaps();

private:
    std::unique_ptr<QWidget> window_;
    Recorder rec_;
    // A QPointer, because the window can destroy the sheet and closing does too; it then reads as
    // null instead of dangling.
    QPointer<SettingsSheet> open(const Settings& v);
};

void TestSettingsSheet::init() {
    window_ = std::make_unique<QWidget>();
    window_->resize(360, 640);
    // A child widget is visible only when its window is, so the window is shown before a sheet is
    // opened on it.
    window_->show();
    // Assigning an empty recorder clears the calls but keeps the object at the same address, which
    // the callbacks rely on.
    rec_ = {};
}

void TestSettingsSheet::cleanup() {
    // Runs even when a check has made the test function return early. Destroying the window takes
    // its child widgets with it, while rec_, which their callbacks point to, still exists.
    window_.reset();
}

// Builds the sheet with the given opening values and the shared recorder, then opens it. There is
// no delete to match the new: the sheet is handed the window and the caller gets only a pointer
// that observes it.
QPointer<SettingsSheet> TestSettingsSheet::open(const Settings& v) {
    auto* sheet = new SettingsSheet(v, rec_.callback(), window_.get());
    sheet->open();
    return sheet;
}

void TestSettingsSheet::selectionMatchesOpeningValues_data() {
    // The type streamed into a row must match its column exactly, hence the qint64 casts on plain
    // literals. The theme travels as an int and is cast back in the test.
    QTest::addColumn<qint64>("decimals");
    QTest::addColumn<int>("theme");
    QTest::addColumn<qint64>("undo");
    QTest::addColumn<QStringList>("selected"); // decimal, theme, undo; "" for none

    QTest::newRow("defaults") << qint64(-1) << int(ThemeSetting::dark) << qint64(10)
                              << QStringList{"Auto", "Dark", "10"};
    // Only -1 means Auto. With -5 no decimals pill is selected at all, rather than the nearest
    // one, while an undo limit of 0 selects the infinity pill.
    QTest::newRow("any negative decimals is Auto only when -1")
        << qint64(-5) << int(ThemeSetting::light) << qint64(0)
        << QStringList{"", "Light", "\u221E"};
    QTest::newRow("values from outside the offered ones select nothing")
        << qint64(3) << int(ThemeSetting::system) << qint64(7) << QStringList{"", "System", ""};
    QTest::newRow("eight decimals, twenty snapshots")
        << qint64(8) << int(ThemeSetting::dark) << qint64(20) << QStringList{"8", "Dark", "20"};
}

void TestSettingsSheet::selectionMatchesOpeningValues() {
    QFETCH(qint64, decimals);
    QFETCH(int, theme);
    QFETCH(qint64, undo);
    QFETCH(QStringList, selected);
    Settings v;
    v.decimalPlaces = decimals;
    v.themeMode = static_cast<ThemeSetting>(theme);
    v.undoLimit = undo;
    auto sheet = open(v);

    // An empty entry becomes an empty list, not a list holding one empty string, because
    // selectedIn returns nothing when no pill is selected.
    auto expect = [](const QString& s) {
        return s.isEmpty() ? std::vector<QString>{} : std::vector<QString>{s};
    };
    QCOMPARE(selectedIn(*sheet, Row::decimalPlaces, DecimalLabels), expect(selected[0]));
    QCOMPARE(selectedIn(*sheet, Row::themeMode, ThemeLabels), expect(selected[1]));
    QCOMPARE(selectedIn(*sheet, Row::undoLimit, UndoLabels), expect(selected[2]));
}

void TestSettingsSheet::pillTapUpdatesCopyThenCalls_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("call");
    QTest::newRow("Auto") << Row::decimalPlaces << "Auto"
                          << "dp -1";
    QTest::newRow("eight decimals") << Row::decimalPlaces << "8"
                                    << "dp 8";
    QTest::newRow("System") << Row::themeMode << "System"
                            << "theme system";
    QTest::newRow("Light") << Row::themeMode << "Light"
                           << "theme light";
    QTest::newRow("unlimited undo") << Row::undoLimit << "\u221E"
                                    << "undo 0";
    QTest::newRow("twenty snapshots") << Row::undoLimit << "20"
                                      << "undo 20";
    QTest::newRow("radians") << Row::angleUnit << "Radians"
                             << "angle radians";
    QTest::newRow("gradians") << Row::angleUnit << "Gradians"
                              << "angle gradians";
    QTest::newRow("scientific") << Row::notation << "Scientific"
                                << "notation scientific";
    QTest::newRow("engineering") << Row::notation << "Engineering"
                                 << "notation engineering";
    QTest::newRow("decimal numbers") << Row::numberModel << "Decimal (34 digits)"
                                     << "numbers decimal";
    // Binary is already the opening number model, so this row also shows that a tap on a selected
    // pill is reported.
    QTest::newRow("binary numbers") << Row::numberModel << "Binary (double)"
                                    << "numbers binary";
}

// Taps one pill and expects exactly one callback with the new value, then that pill as the only
// selected one in its row.
void TestSettingsSheet::pillTapUpdatesCopyThenCalls() {
    QFETCH(Row, row);
    QFETCH(QString, label);
    QFETCH(QString, call);
    Settings v;
    // Neither 3 nor 7 is offered, so the decimals and undo rows open with nothing selected.
    // Whatever is selected after the tap must come from the tap.
    v.decimalPlaces = 3;
    v.undoLimit = 7;
    auto sheet = open(v);
    QTest::mouseClick(sheet->pill(row, label), Qt::LeftButton);
    QCOMPARE(rec_.calls, std::vector<QString>{call});
    // Undo is the fallback, so a data row for another setting needs its own branch here; without
    // one its pills would be looked up by the undo labels.
    const QStringList& labels = row == Row::decimalPlaces ? DecimalLabels
                                : row == Row::themeMode   ? ThemeLabels
                                : row == Row::angleUnit   ? AngleLabels
                                : row == Row::notation    ? NotationLabels
                                : row == Row::numberModel ? ModelLabels
                                                          : UndoLabels;
    QCOMPARE(selectedIn(*sheet, row, labels), std::vector<QString>{label});
}

// A tap on the current choice is not swallowed: the value stays the same, but the callback still
// runs once for each tap, in tap order.
void TestSettingsSheet::tappingSelectedPillCallsAgain() {
    auto sheet = open({});
    QVERIFY(sheet->pill(Row::decimalPlaces, "Auto")->isSelected());
    QTest::mouseClick(sheet->pill(Row::decimalPlaces, "Auto"), Qt::LeftButton);
    QTest::mouseClick(sheet->pill(Row::themeMode, "Dark"), Qt::LeftButton);
    QCOMPARE(rec_.calls, (std::vector<QString>{"dp -1", "theme dark"}));
}

// Each click must give one callback carrying the state after the click. Haptic starts on and is
// clicked twice, so it reports off and then on and ends where it began.
void TestSettingsSheet::switchCallsOnceWithNewState() {
    auto sheet = open({});
    QTest::mouseClick(sheet->thousandsSwitch(), Qt::LeftButton);
    QTest::mouseClick(sheet->hapticSwitch(), Qt::LeftButton);
    QTest::mouseClick(sheet->hapticSwitch(), Qt::LeftButton);
    QVERIFY(!sheet->keepStackSwitch()->isChecked());
    QCOMPARE(sheet->keepStackSwitch()->accessibleName(), QStringLiteral("Keep stack between runs"));
    QTest::mouseClick(sheet->keepStackSwitch(), Qt::LeftButton);
    QCOMPARE(rec_.calls, (std::vector<QString>{"sep on", "haptic off", "haptic on", "keep on"}));
    // The recorded text comes from the callback's argument; these checks look at the sheet's own
    // copy, which has to agree with it.
    QCOMPARE(sheet->values().thousandsSep, true);
    QCOMPARE(sheet->values().hapticEnabled, true);
    QCOMPARE(sheet->values().keepStack, true);
}

// A change made elsewhere while the sheet is open (the DRG key) moves the selection and the
// sheet's copy, and is not reported back as if the user had chosen it here.
void TestSettingsSheet::outsideChangeShowsWithoutReporting() {
    auto sheet = open({});
    QCOMPARE(selectedIn(*sheet, Row::angleUnit, AngleLabels), std::vector<QString>{"Degrees"});
    // The sheet opens on degrees, so with this order each step is a real change, and the last one
    // returns to the start.
    for (const AngleUnit unit : {AngleUnit::radians, AngleUnit::gradians, AngleUnit::degrees}) {
        Settings changed;
        changed.angleUnit = unit;
        changed.undoLimit = 5; // not the setting named: left alone
        sheet->showOutsideChange(changed, Row::angleUnit);
        QCOMPARE(sheet->values().angleUnit, unit);
        // The copy keeps its opening limit of 10 although the settings passed in say 5. Only the
        // field named by the second argument may be taken over.
        QCOMPARE(sheet->values().undoLimit, 10);
        const QString label = AngleLabels[static_cast<int>(unit)];
        QCOMPARE(selectedIn(*sheet, Row::angleUnit, AngleLabels), std::vector<QString>{label});
    }
    Settings switched;
    switched.thousandsSep = true;
    sheet->showOutsideChange(switched, Row::thousandsSep);
    QVERIFY(sheet->thousandsSwitch()->isChecked());
    // Checked once at the end, so it covers all three angle changes and the switch: none of them
    // may reach the callback.
    QVERIFY(rec_.calls.empty());
}

// Closing emits dismissed and gets rid of the sheet without reporting a setting.
void TestSettingsSheet::closeCrossChangesNothing() {
    auto sheet = open({});
    bool dismissed = false;
    connect(sheet, &SettingsSheet::dismissed, this, [&] { dismissed = true; });
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    // Destruction may wait for the event loop, so this polls while events are processed. The
    // QPointer turning null is the proof that the sheet is gone.
    QTRY_VERIFY(sheet.isNull());
    QVERIFY(dismissed);
    QVERIFY(rec_.calls.empty());
}

// Resizes the window under one open sheet, from too short for the content to more than tall
// enough, and checks that the panel follows both times.
void TestSettingsSheet::panelScrollsInShortWindow() {
    window_->resize(320, 300);
    auto sheet = open({});
    // QRect::bottom() is top + height - 1, so equality with height() - 1 means that the panel's
    // last pixel row is the sheet's last. It is polled because the panel may get there only after
    // events have run.
    QTRY_COMPARE(sheet->panel()->geometry().bottom(), sheet->height() - 1);
    QVERIFY(sheet->panel()->height() < 300);
    QVERIFY(sheet->panel()->y() > 0); // the backdrop still shows above it
    auto* scroll = sheet->panel()->findChild<QScrollArea*>();
    QVERIFY(scroll);
    // A maximum above 0 means that the content is taller than the visible area, so there is
    // something to scroll to.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);

    window_->resize(360, 900); // tall: only as tall as the content, nothing to scroll
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() == 0);
    // The panel must stay under 800 of the 900 pixels, which shows that it stops at its content
    // instead of filling the window.
    QVERIFY(sheet->panel()->height() < 900 - 100);
}

void TestSettingsSheet::colorsDoNotFollowTheme() {
    Settings v;
    v.decimalPlaces = 2;
    auto sheet = open(v);
    // Waits until the panel rests on the bottom edge, so that the pills are not grabbed before the
    // sheet has settled.
    QTRY_COMPARE(sheet->panel()->geometry().bottom(), sheet->height() - 1);
    SegmentButton* selected = sheet->pill(Row::decimalPlaces, "2");
    SegmentButton* other = sheet->pill(Row::decimalPlaces, "4");
    for (bool light : {false, true}) {
        QPalette pal = window_->palette();
        // Child widgets inherit the window's palette by default. The pills must come out in the
        // same fixed colors under a dark and a light window color.
        pal.setColor(QPalette::Window, light ? QColor(0xEF, 0xEF, 0xEF) : QColor(50, 50, 50));
        window_->setPalette(pal);
        const QImage a = selected->grab().toImage();
        const QImage b = other->grab().toImage();
        // Halfway across and close to the top edge, where the pixel is expected to be plain fill.
        // A border or text reaching down or up to this point would fail the exact comparisons
        // below.
        const QPoint inside(a.width() / 2, 4);
        QCOMPARE(a.pixel(inside), sheetcolors::SelectedFill);
        QCOMPARE(b.pixel(inside), sheetcolors::Fill);
    }
}

void TestSettingsSheet::pillsPlacedInRowWidth_data() {
    QTest::addColumn<QList<QSize>>("natural");
    QTest::addColumn<QList<int>>("minimum");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QRect>>("places");
    const QList<QSize> five = {{60, 34}, {44, 34}, {44, 34}, {44, 34}, {44, 34}};
    const QList<int> fiveMin = {48, 36, 36, 36, 36};

    QTest::newRow("room to spare: natural widths, packed left") << five << fiveMin << 300
                                                                << QList<QRect>{{0, 0, 60, 34},
                                                                                {68, 0, 44, 34},
                                                                                {120, 0, 44, 34},
                                                                                {172, 0, 44, 34},
                                                                                {224, 0, 44, 34}};
    // With gaps of 8 the natural widths need 60 + 4 * 44 + 4 * 8 = 268, so this is the narrowest
    // row that leaves them as they are.
    QTest::newRow("exactly the natural widths") << five << fiveMin << 268
                                                << QList<QRect>{{0, 0, 60, 34},
                                                                {68, 0, 44, 34},
                                                                {120, 0, 44, 34},
                                                                {172, 0, 44, 34},
                                                                {224, 0, 44, 34}};
    // The gaps keep their 8 pixels, leaving 240 - 32 = 208 for the pills, and 52 + 4 * 39 = 208
    // uses it up with no pixel lost to rounding.
    QTest::newRow("too narrow: each narrowed by its share, filling the row")
        << five << fiveMin << 240
        << QList<QRect>{{0, 0, 52, 34},
                        {60, 0, 39, 34},
                        {107, 0, 39, 34},
                        {154, 0, 39, 34},
                        {201, 0, 39, 34}};
    // 48 + 4 * 36 + 4 * 8 = 224 is the last width that still holds all five on one line.
    QTest::newRow("exactly the minimum widths") << five << fiveMin << 224
                                                << QList<QRect>{{0, 0, 48, 34},
                                                                {56, 0, 36, 34},
                                                                {100, 0, 36, 34},
                                                                {144, 0, 36, 34},
                                                                {188, 0, 36, 34}};
    // The first two pills take 60 + 8 + 44 = 112. A third would need 164 of the 160, so it starts
    // a new line at 34 + 8 = 42, where three pills fit in 148.
    QTest::newRow("below the minimum widths: wrapped at natural widths")
        << five << fiveMin << 160
        << QList<QRect>{{0, 0, 60, 34},
                        {68, 0, 44, 34},
                        {0, 42, 44, 34},
                        {52, 42, 44, 34},
                        {104, 42, 44, 34}};
    // Even the minimum widths need 100 + 8 + 36 = 144, so the row wraps. The first pill, alone on
    // its line, is then cut from 120 to 90.
    QTest::newRow("a pill wider than the row is cut to it")
        << QList<QSize>{{120, 34}, {44, 34}} << QList<int>{100, 36} << 90
        << QList<QRect>{{0, 0, 90, 34}, {0, 42, 44, 34}};
}

void TestSettingsSheet::pillsPlacedInRowWidth() {
    QFETCH(QList<QSize>, natural);
    QFETCH(QList<int>, minimum);
    QFETCH(int, width);
    QFETCH(QList<QRect>, places);
    // The last argument is the gap of 8 that the expected places assume, both between pills and
    // between wrapped lines.
    const std::vector<QRect> got = detail::placePills(natural, minimum, width, 8);
    QCOMPARE(QList<QRect>(got.begin(), got.end()), places);
}

void TestSettingsSheet::pillsReadAsRadioGroups_data() {
    QTest::addColumn<qint64>("decimals"); // the sheet opens with these, Light and 0 (unlimited)
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("checked"); // the label of the checked pill, "" for none

    QTest::newRow("decimal places")
        << qint64(2) << Row::decimalPlaces << "Decimal places" << DecimalLabels
        << QStringList{"Auto", "0", "2", "4", "8"} << "2";
    QTest::newRow("decimal places outside the offered ones: none checked")
        << qint64(3) << Row::decimalPlaces << "Decimal places" << DecimalLabels
        << QStringList{"Auto", "0", "2", "4", "8"} << "";
    QTest::newRow("display mode") << qint64(2) << Row::themeMode << "Display mode" << ThemeLabels
                                  << QStringList{"Dark", "Light", "System"} << "Light";
    // Labels find the pills and names are what a screen reader gets. They differ only here, where
    // the infinity sign is read as a word.
    QTest::newRow("undo limit, infinity in words")
        << qint64(2) << Row::undoLimit << "Undo memory limit" << UndoLabels
        << QStringList{"Unlimited", "5", "10", "20"} << "\u221E";
    QTest::newRow("angle unit") << qint64(2) << Row::angleUnit << "Angle unit" << AngleLabels
                                << AngleLabels << "Degrees";
    QTest::newRow("notation") << qint64(2) << Row::notation << "Notation" << NotationLabels
                              << NotationLabels << "Standard";
    QTest::newRow("number model") << qint64(2) << Row::numberModel << "Number model" << ModelLabels
                                  << ModelLabels << "Binary (double)";
}

// Each row is a group named after its setting whose children are its pills, in order, as
// radio buttons; exactly the selected one reads as checked.
void TestSettingsSheet::pillsReadAsRadioGroups() {
    QFETCH(qint64, decimals);
    QFETCH(Row, row);
    QFETCH(QString, group);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, names);
    QFETCH(QString, checked);
    Settings v;
    v.decimalPlaces = decimals;
    v.themeMode = ThemeSetting::light;
    v.undoLimit = 0;
    auto sheet = open(v);

    // The group is reached as the accessible parent of the row's first pill, so this also checks
    // that the pills hang under it in the accessibility tree.
    QAccessibleInterface* groupIface = accessible(sheet->pill(row, labels[0]))->parent();
    QVERIFY(groupIface);
    QCOMPARE(groupIface->role(), QAccessible::Grouping);
    QCOMPARE(groupIface->text(QAccessible::Name), group);
    QCOMPARE(childNames(groupIface), names);
    // When no pill should be checked, the expected label matches none in the list, so each pill
    // must read as unchecked.
    for (int i = 0; i < labels.size(); ++i) {
        QAccessibleInterface* iface = accessible(sheet->pill(row, labels[i]));
        QCOMPARE(iface->role(), QAccessible::RadioButton);
        QCOMPARE(iface->text(QAccessible::Name), names[i]);
        QVERIFY(iface->state().checkable);
        // The state flag is a one-bit integer field; the cast gives QCOMPARE two operands of type
        // bool.
        QCOMPARE(bool(iface->state().checked), labels[i] == checked);
    }

    // After a tap the check moves to the tapped pill.
    const QString other = labels.last() == checked ? labels.first() : labels.last();
    // The tapped pill is never the one checked at opening. In the present rows it is the last of
    // its list; the first is used only if the last was already checked.
    QTest::mouseClick(sheet->pill(row, other), Qt::LeftButton);
    for (const QString& label : labels) {
        QCOMPARE(bool(accessible(sheet->pill(row, label))->state().checked), label == other);
    }
}

// Opens both switches opposite to their defaults, so a state that merely echoed the defaults would
// fail.
void TestSettingsSheet::switchesReadAsCheckBoxes() {
    Settings v;
    v.thousandsSep = true;
    v.hapticEnabled = false;
    auto sheet = open(v);
    QAccessibleInterface* sep = accessible(sheet->thousandsSwitch());
    QAccessibleInterface* haptic = accessible(sheet->hapticSwitch());
    QCOMPARE(sep->role(), QAccessible::CheckBox);
    QCOMPARE(haptic->role(), QAccessible::CheckBox);
    QCOMPARE(sep->text(QAccessible::Name), QStringLiteral("Thousands Separator"));
    QCOMPARE(haptic->text(QAccessible::Name), QStringLiteral("Haptic Touch"));
    QVERIFY(sep->state().checkable && haptic->state().checkable);
    QVERIFY(sep->state().checked);
    QVERIFY(!haptic->state().checked);
    QTest::mouseClick(sheet->thousandsSwitch(), Qt::LeftButton);
    QTest::mouseClick(sheet->hapticSwitch(), Qt::LeftButton);
    // The same interfaces are asked again after the clicks: state() must report the switch as it
    // is now, not as it was when the interface was obtained.
    QVERIFY(!sep->state().checked);
    QVERIFY(haptic->state().checked);
}

void TestSettingsSheet::accessibleActionsActAsTaps_data() {
    QTest::addColumn<QString>("control"); // a pill's label, or "sep" / "haptic"
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("call");
    QTest::newRow("press a pill") << "8" << QAccessibleActionInterface::pressAction() << "dp 8";
    QTest::newRow("press the selected pill")
        << "Auto" << QAccessibleActionInterface::pressAction() << "dp -1";
    QTest::newRow("toggle the separator switch")
        << "sep" << QAccessibleActionInterface::toggleAction() << "sep on";
    QTest::newRow("toggle the haptic switch")
        << "haptic" << QAccessibleActionInterface::toggleAction() << "haptic off";
    // Press and toggle must have the same effect on a switch, so this row expects the same call as
    // the toggle row above.
    QTest::newRow("press the separator switch")
        << "sep" << QAccessibleActionInterface::pressAction() << "sep on";
}

// A screen reader's action goes through the same tap as a click: copy, look and callback.
void TestSettingsSheet::accessibleActionsActAsTaps() {
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(QString, call);
    auto sheet = open({});
    // This lookup also runs for the two switch names, whose result is replaced below before it is
    // used.
    QAbstractButton* target = sheet->pill(Row::decimalPlaces, control);
    if (control == "sep") {
        target = sheet->thousandsSwitch();
    } else if (control == "haptic") {
        target = sheet->hapticSwitch();
    }
    QAccessibleInterface* iface = accessible(target);
    QVERIFY(iface->actionInterface());
    // doAction returns nothing, so support is checked first; otherwise an unsupported action would
    // show only as a callback that never came.
    QVERIFY(iface->actionInterface()->actionNames().contains(action));
    iface->actionInterface()->doAction(action);
    // Polled, since the button may be released a moment after the action has pressed it.
    QTRY_COMPARE(rec_.calls, std::vector<QString>{call});
    // Only a call ending in "off" expects an unchecked control. A pressed pill, as in "dp 8", and
    // a switch turned on must both read as checked.
    QVERIFY(iface->state().checked != (call.endsWith("off")));
    if (control == "sep") {
        QCOMPARE(sheet->values().thousandsSep, true);
    } else if (control == "haptic") {
        QCOMPARE(sheet->values().hapticEnabled, false);
    } else {
        QCOMPARE(selectedIn(*sheet, Row::decimalPlaces, DecimalLabels),
                 std::vector<QString>{control});
    }
}

// Widgets need a full QApplication, which this macro sets up when the test is built with Qt
// Widgets.
QTEST_MAIN(TestSettingsSheet)
#include "test_settings_sheet.moc"
