/*
 * Checks how a key press becomes a keypad label, one layer at a time. keyToLabel() maps a record's
 * text or logical key to a label, acceptedKeyLabel() also weighs the event kind and the modifiers,
 * and handleHardwareKey() hands an accepted label to a callback and returns whether the event was
 * used. keyEventRecord() comes before all three and builds the record from a QKeyEvent, so the
 * adapter table follows a Qt event through to its accepted label. QTest fills the table in each
 * slot ending in _data and then runs the slot of the same name once per row.
 */
#include "engine/key_labels.h"
#include "keypad/key_event_adapter.h"
#include "keypad/key_mapping.h"

#include <QKeyEvent>
#include <QtTest>

#include <string>
#include <vector>

using namespace orvane;
namespace k = orvane::keys;

namespace {

// An empty expectation means "no label".
QString show(std::optional<std::string_view> label) {
    // A string_view need not end in a zero byte, so the length goes along with the pointer.
    // QString() compares equal to an empty string, which lets rows write either.
    return label ? QString::fromUtf8(label->data(), static_cast<qsizetype>(label->size()))
                 : QString();
}

// The explicit optional picks the overload above. Passing the plain view on would match this
// overload again and recurse without end.
QString show(std::string_view label) {
    return show(std::optional<std::string_view>(label));
}

// Only text and key are set. The kind and the modifier flags keep the record's defaults, and the
// acceptance rows rely on those defaults meaning a plain key press without modifiers.
KeyEventRecord typed(std::string text, LogicalKey key = LogicalKey::other) {
    KeyEventRecord record;
    record.text = std::move(text);
    record.key = key;
    return record;
}

} // namespace

// QTest stores row values by meta type, so addColumn and QFETCH need this for the record. The
// macro has to stand at global scope, after the type is known.
Q_DECLARE_METATYPE(KeyEventRecord)

class TestKeyMapping : public QObject {
    Q_OBJECT

private slots:
    void keyToLabel_data();
    void keyToLabel();

    void acceptance_data();
    void acceptance();
    void handlerSendsOnlyAcceptedLabels();

    void adapter_data();
    void adapter();
    void adapterFeedsTheHandler();
};

// Event kind and modifiers play no part here. The rows cover the two ways to a label, by text and
// by logical key, and which of them wins.
void TestKeyMapping::keyToLabel_data() {
    QTest::addColumn<KeyEventRecord>("event");
    QTest::addColumn<QString>("label");

    // C++ guarantees that '0' to '9' are consecutive, so the loop makes ten rows, "digit 0" to
    // "digit 9".
    for (char digit = '0'; digit <= '9'; ++digit) {
        QTest::addRow("digit %c", digit)
            << typed(std::string(1, digit)) << QString(QLatin1Char(digit));
    }
    QTest::newRow("point") << typed(".") << show(k::Point);
    QTest::newRow("plus") << typed("+") << show(k::Add);
    // The keyboard sends ASCII here while the label is the keypad's own sign. Comparing the typed
    // text with the labels directly would miss these three operators.
    QTest::newRow("ASCII minus gives the minus sign") << typed("-") << show(k::Subtract);
    QTest::newRow("asterisk gives the times sign") << typed("*") << show(k::Multiply);
    QTest::newRow("slash gives the division sign") << typed("/") << show(k::Divide);
    QTest::newRow("e") << typed("e") << show(k::Exp);
    QTest::newRow("E (Shift-e)") << typed("E") << show(k::Exp);

    // From here the rows carry a logical key. The control characters that come as text with
    // Return, Backspace, Escape and Delete must not get in the way of the label.
    QTest::newRow("Return") << typed("\r", LogicalKey::enter) << show(k::Enter);
    QTest::newRow("keypad Enter") << typed("\r", LogicalKey::keypadEnter) << show(k::Enter);
    QTest::newRow("Backspace") << typed("\b", LogicalKey::backspace) << show(k::Backspace);
    QTest::newRow("Escape") << typed("\x1b", LogicalKey::escape) << show(k::Clear);
    QTest::newRow("Delete") << typed("\x7f", LogicalKey::del) << show(k::Drop);
    // With empty text the logical key is the only thing that can give the label.
    QTest::newRow("keypad plus without text") << typed("", LogicalKey::keypadPlus) << show(k::Add);
    QTest::newRow("keypad minus without text")
        << typed("", LogicalKey::keypadMinus) << show(k::Subtract);
    QTest::newRow("keypad multiply without text")
        << typed("", LogicalKey::keypadMultiply) << show(k::Multiply);
    QTest::newRow("keypad divide without text")
        << typed("", LogicalKey::keypadDivide) << show(k::Divide);
    // A comma gives Point only because the logical key is keypadDecimal. The same text with no
    // such key gives nothing, as the later comma row shows.
    QTest::newRow("keypad decimal typing a comma")
        << typed(",", LogicalKey::keypadDecimal) << show(k::Point);
    // Escape alone would give Clear. The text "7" is looked at first, so the result is Digit7.
    QTest::newRow("typed text wins over the logical key")
        << typed("7", LogicalKey::escape) << show(k::Digit7);

    // Only a single character counts as typed text: "12" gives neither 1 nor 2, and with no mapped
    // logical key there is no label at all.
    QTest::newRow("two characters skip the text step")
        << typed("12", LogicalKey::other) << QString();
    // Text that is too long does not reject the event; the lookup goes on to the logical key and
    // finds Enter.
    QTest::newRow("two characters with a mapped logical key")
        << typed("ab", LogicalKey::enter) << show(k::Enter);
    // These are digits to Unicode but not to the keypad. A digit test wider than '0' to '9' would
    // let them through.
    QTest::newRow("Arabic-Indic digit three") << typed("\u0663") << QString();
    QTest::newRow("fullwidth digit five") << typed("\uFF15") << QString();
    QTest::newRow("equals sign") << typed("=") << QString();
    QTest::newRow("letter x") << typed("x") << QString();
    QTest::newRow("comma off the keypad") << typed(",") << QString();
    QTest::newRow("no text, unknown key") << typed("") << QString();
    // This character is the Subtract label itself, yet typing it gives nothing: labels are
    // results, not accepted input.
    QTest::newRow("Unicode minus typed") << typed("\u2212") << QString();
}

// The namespace is spelled out because the slot has the same name as the function and would hide
// it inside the class.
void TestKeyMapping::keyToLabel() {
    QFETCH(KeyEventRecord, event);
    QFETCH(QString, label);
    QCOMPARE(show(orvane::keyToLabel(event)), label);
}

void TestKeyMapping::acceptance_data() {
    QTest::addColumn<KeyEventRecord>("event");
    QTest::addColumn<QString>("label");

    // Takes the record by value, so each row edits its own copy and the shared five stays a plain
    // press of 5.
    const auto with = [](KeyEventRecord record, auto change) {
        change(record);
        return record;
    };
    const KeyEventRecord five = typed("5");

    QTest::newRow("key down") << five << show(k::Digit5);
    // A held key keeps working: a repeat is accepted just like the first press.
    QTest::newRow("key repeat") << with(five, [](auto& r) { r.kind = KeyEventKind::repeat; })
                                << show(k::Digit5);
    QTest::newRow("key up is never used")
        << with(five, [](auto& r) { r.kind = KeyEventKind::up; }) << QString();
    QTest::newRow("other key events are never used")
        << with(five, [](auto& r) { r.kind = KeyEventKind::other; }) << QString();
    // The text alone would be accepted as a digit, so the modifier is the only reason for the
    // empty result.
    QTest::newRow("Control-1") << with(typed("1"), [](auto& r) { r.control = true; }) << QString();
    QTest::newRow("Alt-5") << with(five, [](auto& r) { r.alt = true; }) << QString();
    QTest::newRow("Command-C (Meta)")
        << with(typed("c"), [](auto& r) { r.meta = true; }) << QString();
    // Delete alone gives Drop. This shows that the modifier check also covers labels found by
    // logical key, not just typed text.
    QTest::newRow("Meta with a mapped key")
        << with(typed("", LogicalKey::del), [](auto& r) { r.meta = true; }) << QString();
    // The typed character already carries the effect of Shift, so '*' needs no modifier in the
    // record to give Multiply.
    QTest::newRow("Shift does not matter: '*' typed with Shift") << typed("*") << show(k::Multiply);
    QTest::newRow("unmapped key") << typed("x") << QString();
    QTest::newRow("Escape repeats")
        << with(typed("", LogicalKey::escape), [](auto& r) { r.kind = KeyEventKind::repeat; })
        << show(k::Clear);
}

void TestKeyMapping::acceptance() {
    QFETCH(KeyEventRecord, event);
    QFETCH(QString, label);
    QCOMPARE(show(acceptedKeyLabel(event)), label);
}

void TestKeyMapping::handlerSendsOnlyAcceptedLabels() {
    std::vector<std::string> sent;
    // The label is copied into a string because the view is only known to be valid during the
    // call.
    const auto onButton = [&sent](std::string_view label) { sent.emplace_back(label); };

    // Holding Delete: one DROP for the press and one per repeat, none for the release.
    KeyEventRecord del = typed("", LogicalKey::del);
    QVERIFY(handleHardwareKey(del, onButton));
    del.kind = KeyEventKind::repeat;
    QVERIFY(handleHardwareKey(del, onButton));
    QVERIFY(handleHardwareKey(del, onButton));
    del.kind = KeyEventKind::up;
    QVERIFY(!handleHardwareKey(del, onButton));
    // One press and two repeats make three. The check comes after the release, so a label sent for
    // key up would show as a fourth entry.
    QCOMPARE(sent, std::vector<std::string>(3, std::string(k::Drop)));

    // The two rejected events below are told apart from the Delete presses only if the list starts
    // empty.
    sent.clear();
    KeyEventRecord copy = typed("c");
    copy.control = true;
    QVERIFY(!handleHardwareKey(copy, onButton));
    QVERIFY(!handleHardwareKey(typed("="), onButton));
    QVERIFY(sent.empty());

    // Without a receiver the event is still the calculator's.
    QVERIFY(handleHardwareKey(typed("1"), {}));
}

// Qt enum values travel as int because the columns are declared as int, and the test casts them
// back when it builds the event.
void TestKeyMapping::adapter_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<QString>("label"); // what the handler accepts, empty for nothing

    const int press = QEvent::KeyPress;
    const int release = QEvent::KeyRelease;
    const int none = Qt::NoModifier;
    const int keypad = Qt::KeypadModifier;

    QTest::newRow("digit") << press << int(Qt::Key_7) << none << "7" << false << show(k::Digit7);
    QTest::newRow("digit auto-repeated")
        << press << int(Qt::Key_7) << none << "7" << true << show(k::Digit7);
    QTest::newRow("digit released")
        << release << int(Qt::Key_7) << none << "7" << false << QString();
    // Some platforms send release and press pairs while a key is held. The release half must stay
    // a key up even with the auto-repeat flag, or a held key would count twice.
    QTest::newRow("auto-repeat release")
        << release << int(Qt::Key_7) << none << "7" << true << QString();
    QTest::newRow("Return") << press << int(Qt::Key_Return) << none << "\r" << false
                            << show(k::Enter);
    QTest::newRow("keypad Enter") << press << int(Qt::Key_Enter) << keypad << "\r" << false
                                  << show(k::Enter);
    QTest::newRow("Backspace") << press << int(Qt::Key_Backspace) << none << "\b" << false
                               << show(k::Backspace);
    QTest::newRow("Escape") << press << int(Qt::Key_Escape) << none << "\x1b" << false
                            << show(k::Clear);
    QTest::newRow("Delete") << press << int(Qt::Key_Delete) << none << "\x7f" << false
                            << show(k::Drop);
    QTest::newRow("keypad minus") << press << int(Qt::Key_Minus) << keypad << "-" << false
                                  << show(k::Subtract);
    // With no text, the keypad modifier is what turns the Qt key into a logical key. The next two
    // rows do the same for divide and plus.
    QTest::newRow("keypad asterisk without text")
        << press << int(Qt::Key_Asterisk) << keypad << "" << false << show(k::Multiply);
    QTest::newRow("keypad slash without text")
        << press << int(Qt::Key_Slash) << keypad << "" << false << show(k::Divide);
    QTest::newRow("keypad plus without text")
        << press << int(Qt::Key_Plus) << keypad << "" << false << show(k::Add);
    // This row and the next have the same Qt key and the same text. Only the keypad modifier
    // differs, and it decides between Point and nothing.
    QTest::newRow("keypad decimal typing a comma")
        << press << int(Qt::Key_Comma) << keypad << "," << false << show(k::Point);
    QTest::newRow("main comma") << press << int(Qt::Key_Comma) << none << "," << false << QString();
    QTest::newRow("shifted asterisk") << press << int(Qt::Key_Asterisk) << int(Qt::ShiftModifier)
                                      << "*" << false << show(k::Multiply);
    QTest::newRow("Shift-e") << press << int(Qt::Key_E) << int(Qt::ShiftModifier) << "E" << false
                             << show(k::Exp);
    QTest::newRow("Control-1") << press << int(Qt::Key_1) << int(Qt::ControlModifier) << "1"
                               << false << QString();
    QTest::newRow("Alt-5") << press << int(Qt::Key_5) << int(Qt::AltModifier) << "5" << false
                           << QString();
    QTest::newRow("Meta-C") << press << int(Qt::Key_C) << int(Qt::MetaModifier) << "c" << false
                            << QString();
    // Two modifier bits are set at once. The keypad bit must not hide Control, which still rejects
    // the event.
    QTest::newRow("Control on the keypad")
        << press << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << ""
        << false << QString();
    QTest::newRow("letter x") << press << int(Qt::Key_X) << none << "x" << false << QString();
    // Qt sends ShortcutOverride ahead of the key press to ask who wants the key. Accepting it as
    // well would enter the 7 twice.
    QTest::newRow("shortcut probe")
        << int(QEvent::ShortcutOverride) << int(Qt::Key_7) << none << "7" << false << QString();
}

void TestKeyMapping::adapter() {
    QFETCH(int, type);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, autoRepeat);
    QFETCH(QString, label);

    const QKeyEvent event(static_cast<QEvent::Type>(type), key, Qt::KeyboardModifiers(modifiers),
                          text, autoRepeat);
    // The record is checked field by field before the label, so a failure shows whether the
    // adapter or the mapping behind it went wrong.
    const KeyEventRecord record = keyEventRecord(event);
    QCOMPARE(QString::fromStdString(record.text), text);
    QCOMPARE(record.control, bool(modifiers & Qt::ControlModifier));
    QCOMPARE(record.alt, bool(modifiers & Qt::AltModifier));
    QCOMPARE(record.meta, bool(modifiers & Qt::MetaModifier));
    if (type == QEvent::KeyRelease) {
        // autoRepeat is left out on purpose in this branch: a release is up whether or not it
        // repeats.
        QCOMPARE(record.kind, KeyEventKind::up);
    } else if (type == QEvent::KeyPress) {
        QCOMPARE(record.kind, autoRepeat ? KeyEventKind::repeat : KeyEventKind::down);
    } else {
        QCOMPARE(record.kind, KeyEventKind::other);
    }
    QCOMPARE(show(acceptedKeyLabel(record)), label);
}

void TestKeyMapping::adapterFeedsTheHandler() {
    // The logical key decides when the text says nothing: Return on the keypad is its Enter.
    const QKeyEvent keypadReturn(QEvent::KeyPress, Qt::Key_Return, Qt::KeypadModifier, QString());
    // Qt reports Key_Return here, not Key_Enter. The keypad modifier alone moves it from enter to
    // keypadEnter.
    QCOMPARE(keyEventRecord(keypadReturn).key, LogicalKey::keypadEnter);
    const QKeyEvent mainReturn(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString());
    QCOMPARE(keyEventRecord(mainReturn).key, LogicalKey::enter);
    const QKeyEvent mainMinus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, QString());
    // The minus of the main keyboard has no logical key, so it can only work through its text "-".
    QCOMPARE(keyEventRecord(mainMinus).key, LogicalKey::other);
    const QKeyEvent keypadPeriod(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, QString());
    // Period and comma both stand for the keypad's decimal key; the comma is covered in the
    // adapter table.
    QCOMPARE(keyEventRecord(keypadPeriod).key, LogicalKey::keypadDecimal);

    std::vector<std::string> sent;
    const QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    // Runs the whole chain once, from Qt event to record to callback.
    QVERIFY(handleHardwareKey(keyEventRecord(two),
                              [&sent](std::string_view label) { sent.emplace_back(label); }));
    QCOMPARE(sent, std::vector<std::string>{"2"});
}

// The guiless main starts no GUI application, so the test runs without a display; the events are
// built directly and never posted to a window. The moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestKeyMapping)
#include "test_key_mapping.moc"
