/*
 * Checks the words that go with each key: its name, its tooltip and the description of its current
 * state. Tables compare fixed strings, while the slots that walk k::All tie those words to the key
 * mapping. A label must have either a key from keyboardKeyName(), which keyToLabel() has to turn
 * back into that label, or a shortcut from keyShortcut(), whose single letters must type nothing.
 * A change to the mapping can therefore fail here even when no wording changed.
 */
#include "engine/key_labels.h"
#include "keypad/key_mapping.h"
#include "keypad/key_names.h"
#include "keypad/key_shortcuts.h"

#include <QtTest>

#include <set>
#include <string>

using namespace orvane;
using detail::KeyFlags;
namespace k = orvane::keys;

namespace {

// Copies the text by pointer and length, since a view need not end in a zero byte.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Lets KeyFlags be a column type in descriptions_data().
Q_DECLARE_METATYPE(KeyFlags)

class TestKeyNames : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void everyLabelHasItsOwnName();

    void toolTips_data();
    void toolTips();
    void everyKeyHasOneKeyboardKey();
    void namedKeyboardKeysTypeTheirLabel();

    void descriptions_data();
    void descriptions();
};

void TestKeyNames::names_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");

    QTest::newRow("divide sign") << q(k::Divide) << "Divide";
    QTest::newRow("multiply sign") << q(k::Multiply) << "Multiply";
    // The label is the true minus sign. The ASCII hyphen that a keyboard types is not a label, as
    // a row further down checks.
    QTest::newRow("minus sign U+2212") << q(k::Subtract) << "Subtract";
    QTest::newRow("plus") << q(k::Add) << "Add";
    QTest::newRow("erase symbol") << q(k::Backspace) << "Backspace";
    QTest::newRow("+/-") << q(k::ChangeSign) << "Change sign";
    QTest::newRow("EXP") << q(k::Exp) << "Exponent";
    QTest::newRow("point") << q(k::Point) << "Decimal point";
    QTest::newRow("zero") << q(k::Digit0) << "Zero";
    QTest::newRow("seven") << q(k::Digit7) << "Seven";
    QTest::newRow("CLR") << q(k::Clear) << "Clear";
    QTest::newRow("AC") << q(k::AllClear) << "All clear";
    QTest::newRow("STO") << q(k::Store) << "Store";
    QTest::newRow("M1") << q(k::M1) << "Memory 1";
    QTest::newRow("M6") << q(k::M6) << "Memory 6";
    // Only the vocabulary's own signs are keys.
    QTest::newRow("ASCII hyphen is no label") << "-"
                                              << "";
    QTest::newRow("ASCII asterisk is no label") << "*"
                                                << "";
    // Text that is no label, the empty text included, gives an empty name and not an error.
    QTest::newRow("empty text") << ""
                                << "";
}

void TestKeyNames::names() {
    QFETCH(QString, label);
    QFETCH(QString, name);
    // keyName() returns a view. q() copies it inside this same expression, while the temporary
    // string from toStdString() still exists.
    QCOMPARE(q(detail::keyName(label.toStdString())), name);
}

// The set compares names by content, and insert().second is false when a name is already there.
// Two keys sharing a name would be impossible to tell apart by it.
void TestKeyNames::everyLabelHasItsOwnName() {
    std::set<std::string_view> seen;
    for (std::string_view label : k::All) {
        const std::string_view name = detail::keyName(label);
        // An empty name is reported with the label, since there is no name to print; a duplicate
        // is reported with the name itself.
        QVERIFY2(!name.empty(), qPrintable(q(label)));
        QVERIFY2(seen.insert(name).second, qPrintable(q(name)));
    }
}

// The pattern is the key's name, then its keyboard key in brackets. That key is either one that
// types the label, such as "/" for Divide, or a shortcut, such as "Ctrl+Z" for Undo.
void TestKeyNames::toolTips_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("divide") << q(k::Divide) << "Divide (/)";
    QTest::newRow("multiply") << q(k::Multiply) << "Multiply (*)";
    QTest::newRow("subtract") << q(k::Subtract) << "Subtract (-)";
    QTest::newRow("add") << q(k::Add) << "Add (+)";
    QTest::newRow("enter") << q(k::Enter) << "Enter (Enter)";
    QTest::newRow("backspace") << q(k::Backspace) << "Backspace (Backspace)";
    QTest::newRow("clear by Escape") << q(k::Clear) << "Clear (Esc)";
    QTest::newRow("drop by Delete") << q(k::Drop) << "Drop (Delete)";
    // The tooltip shows the upper-case letter, though "e" types the same label.
    QTest::newRow("exponent by upper-case E") << q(k::Exp) << "Exponent (E)";
    QTest::newRow("decimal point") << q(k::Point) << "Decimal point (.)";
    QTest::newRow("digit 0") << q(k::Digit0) << "Zero (0)";
    QTest::newRow("digit 7") << q(k::Digit7) << "Seven (7)";
    // The hint about holding joins the shortcut inside the same brackets, after a semicolon.
    QTest::newRow("AC holds for settings")
        << q(k::AllClear) << "All clear (Ctrl+Delete; hold for settings)";
    QTest::newRow("change sign by shortcut") << q(k::ChangeSign) << "Change sign (N)";
    QTest::newRow("store by shortcut") << q(k::Store) << "Store (S)";
    QTest::newRow("undo by shortcut") << q(k::Undo) << "Undo (Ctrl+Z)";
    QTest::newRow("swap by shortcut") << q(k::Swap) << "Swap (X)";
    QTest::newRow("roll by shortcut") << q(k::Roll) << "Roll (R)";
    // Only the label is passed, so nothing is said about a stored value, and the tooltip then
    // calls the register empty.
    QTest::newRow("memory key says its register is empty") << q(k::M4) << "Memory 4 (F4): empty";
    QTest::newRow("sine by Alt") << q("sin") << "Sine (Alt+S)";
    // The label ends in superscript minus and superscript one, written as escapes so that the
    // source stays plain ASCII.
    QTest::newRow("inverse cosine by Alt and Shift")
        << q("cos\u207B\u00B9") << "Inverse cosine (Alt+Shift+C)";
    QTest::newRow("square root by letter") << q("\u221Ax") << "Square root (Q)";
    QTest::newRow("percent typed") << q("%") << "Percent (%)";
    QTest::newRow("factorial typed") << q("x!") << "Factorial (!)";
    QTest::newRow("last X by Control") << q("LASTx") << "Last X (Ctrl+L)";
    // A label without a name gets no tooltip at all, not an empty pair of brackets.
    QTest::newRow("unknown label") << "x"
                                   << "";
}

void TestKeyNames::toolTips() {
    QFETCH(QString, label);
    QFETCH(QString, toolTip);
    QCOMPARE(QString::fromStdString(detail::keyToolTip(label.toStdString())), toolTip);
}

// Comparing the two empty() results with != catches both mistakes: a label with two keyboard keys
// and a label with none.
void TestKeyNames::everyKeyHasOneKeyboardKey() {
    for (std::string_view label : k::All) {
        const std::string typed = detail::keyboardKeyName(label);
        const std::string_view shortcut = detail::keyShortcut(label);
        // Either typed through the key mapping or a shortcut, never both.
        QVERIFY2(typed.empty() != shortcut.empty(), qPrintable(q(label)));
        // Longer shortcuts such as "Ctrl+Z" or "F4" are skipped, because they are not a single
        // typed character.
        if (shortcut.size() == 1) {
            // A letter shortcut must not also type something, in either case.
            KeyEventRecord event;
            event.text = std::string(shortcut);
            QVERIFY2(!keyToLabel(event), qPrintable(q(label)));
            // Shortcuts are written in upper case, so "N" is tried again as "n", which is what the
            // key types without Shift.
            event.text = QString::fromUtf8(shortcut.data(), 1).toLower().toStdString();
            QVERIFY2(!keyToLabel(event), qPrintable(q(label)));
        }
    }
}

void TestKeyNames::namedKeyboardKeysTypeTheirLabel() {
    // Whatever key a tooltip names must give that key's label when pressed, so the
    // tooltip cannot promise a key that the mapping does not honour.
    for (std::string_view label : k::All) {
        const std::string name = detail::keyboardKeyName(label);
        // An empty name means the key is reached by a shortcut, which the slot above covers.
        if (name.empty()) {
            continue;
        }
        KeyEventRecord event;
        // A name of one character is taken as typed text. "E" is tried as "E" and then as "e"; for
        // "7" or "/" lowering changes nothing and the same check simply runs twice.
        if (name.size() == 1) {
            event.text = name;
            // No label becomes an empty string here, so a key that types nothing fails the
            // comparison and prints the label it should have given.
            QCOMPARE(q(keyToLabel(event).value_or("")), q(label));
            event.text = QString::fromStdString(name).toLower().toStdString();
            QCOMPARE(q(keyToLabel(event).value_or("")), q(label));
            continue;
        }
        bool found = false;
        // Relies on the values of LogicalKey starting at 0 without gaps and on other being the
        // last. A key added after other would not be searched. The loop does not stop at a match,
        // so if two keys share a name the later one is pressed.
        for (int i = 0; i < static_cast<int>(LogicalKey::other); ++i) {
            if (detail::logicalKeyName(static_cast<LogicalKey>(i)) == name) {
                // The text stays empty, so the logical key alone has to give the label.
                event.key = static_cast<LogicalKey>(i);
                found = true;
            }
        }
        // Fails when a tooltip names a key that no logical key is called by, for example after
        // only one of the two names was changed.
        QVERIFY2(found, name.c_str());
        QCOMPARE(q(keyToLabel(event).value_or("")), q(label));
    }
}

void TestKeyNames::descriptions_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<KeyFlags>("flags");
    QTest::addColumn<QString>("description");

    // The register's value as already formatted text. It is empty for other keys and when no value
    // was given.
    QTest::addColumn<QString>("memoryText");

    const KeyFlags empty{.memoryEmpty = true};
    // Designated initializers must follow the order in which the members are declared, so
    // storeTarget comes before memoryEmpty.
    const KeyFlags emptyStoreTarget{.storeTarget = true, .memoryEmpty = true};
    const KeyFlags fullStoreTarget{.storeTarget = true};
    const KeyFlags clearTarget{.clearTarget = true};
    const KeyFlags armed{.armed = true};

    // The state comes first and the keyboard key follows in brackets, as in the tooltips.
    QTest::newRow("empty register") << q(k::M1) << empty << "Empty (F1)"
                                    << "";
    // The value is inserted as it stands, grouping comma included; the next row shows that "Error"
    // is treated the same way.
    QTest::newRow("register holding a value") << q(k::M2) << KeyFlags{} << "Holds 1,234.5 (F2)"
                                              << "1,234.5";
    QTest::newRow("register holding an error") << q(k::M2) << KeyFlags{} << "Holds Error (F2)"
                                               << "Error";
    // The flags do not say empty but no text came with them, so the wording falls back to "a
    // value" and leaves no gap after "Holds".
    QTest::newRow("register whose value was not given")
        << q(k::M2) << KeyFlags{} << "Holds a value (F2)"
        << "";
    // The target role leads and the contents follow, in lower case after the comma.
    QTest::newRow("empty register under STO")
        << q(k::M3) << emptyStoreTarget << "Store target, empty (F3)"
        << "";
    QTest::newRow("full register under STO")
        << q(k::M4) << fullStoreTarget << "Store target, holds -7 (F4)"
        << "-7";
    QTest::newRow("full register under CLR")
        << q(k::M5) << clearTarget << "Clear target, holds 1e+21 (F5)"
        << "1e+21";
    // Being disabled is not put into words. A key that is neither a register nor armed has an
    // empty description, without even its keyboard key.
    QTest::newRow("operator says nothing") << q(k::Divide) << KeyFlags{.disabled = true} << ""
                                           << "";
    QTest::newRow("STO says nothing while not armed") << q(k::Store) << KeyFlags{} << ""
                                                      << "";
    QTest::newRow("armed STO says so") << q(k::Store) << armed << "Armed (S)"
                                       << "";
    // CLR shows the key that types it, Esc, while STO above shows its shortcut S. Both kinds can
    // fill the brackets.
    QTest::newRow("armed CLR says so") << q(k::Clear) << armed << "Armed (Esc)"
                                       << "";
}

void TestKeyNames::descriptions() {
    QFETCH(QString, label);
    QFETCH(KeyFlags, flags);
    QFETCH(QString, description);
    QFETCH(QString, memoryText);
    // The arguments are temporary strings that live until the end of this expression, which is
    // long enough for the call and the conversion of its result.
    QCOMPARE(QString::fromStdString(
                 detail::keyDescription(label.toStdString(), flags, memoryText.toStdString())),
             description);
}

// Only strings are compared, so no GUI application is started.
QTEST_GUILESS_MAIN(TestKeyNames)
#include "test_key_names.moc"
