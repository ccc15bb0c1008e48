/*
 * Checks the rules that lay out and draw the key grid, without creating a widget. GridInputs
 * describes the calculator's state, keyFlags() turns it into flags for one key, and acceptsTaps(),
 * fgColor() and bgColor() work from those flags alone. keyRows() gives the order and styles of the
 * keys, and rowEdge() and columnEdge() give their pixel borders. Several slots walk keys::Table
 * and compare it with the grid or with isDisabled(), so a new key in the table is tested without
 * adding a row here.
 */
#include "engine/key_labels.h"
#include "hex_color.h"
#include "keypad/key_rules.h"

#include <QtTest>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace orvane;
using detail::BtnStyle;
using detail::KeyFlags;
namespace k = orvane::keys;

namespace {

using LabelList = std::vector<std::string_view>;
using Held = std::array<bool, 6>;

// Sets the four inputs that most rows vary; storeMode, clearMode and lastXHeld keep their defaults
// and are set by hand where needed. The registers count from 0, so M4 is held[3], and leaving the
// argument out means that all six are empty.
GridInputs state(bool entering, bool canUndo, std::size_t depth, Held held = {}) {
    GridInputs in;
    in.entering = entering;
    in.canUndo = canUndo;
    in.stackDepth = depth;
    in.memoryHeld = held;
    return in;
}

// The keypad's rows from top to bottom, each left to right, as a user sees them.
const std::vector<LabelList> KeypadRows = {
    {k::M1, k::M2, k::M3, k::M4, k::M5, k::M6},
    {k::Undo, k::Store, k::Clear, k::Drop, k::Swap, k::Roll},
    {k::Enter, k::ChangeSign, k::Exp, k::Backspace},
    {k::Digit7, k::Digit8, k::Digit9, k::Divide},
    {k::Digit4, k::Digit5, k::Digit6, k::Multiply},
    {k::Digit1, k::Digit2, k::Digit3, k::Subtract},
    {k::AllClear, k::Digit0, k::Point, k::Add},
};

QString show(std::string_view label) {
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

} // namespace

// These types are used as QTest columns. A string_view column holds only a pointer and a length,
// so its rows must use text that outlives the table, such as the label constants, and never a
// temporary string.
Q_DECLARE_METATYPE(GridInputs)
Q_DECLARE_METATYPE(LabelList)
Q_DECLARE_METATYPE(BtnStyle)
Q_DECLARE_METATYPE(KeyFlags)
Q_DECLARE_METATYPE(Brightness)
Q_DECLARE_METATYPE(std::string_view)

class TestKeyRules : public QObject {
    Q_OBJECT

private slots:
    void rowsHoldEveryLabelOnceInTheirOrder();
    void functionRowsHoldTheFunctionKeys();
    void storeKeyTakesEnterStyleWhileArmed();

    void disabledKeys_data();
    void disabledKeys();
    void everyKeyWaitsForWhatItsRowNeeds();

    void memoryFlags_data();
    void memoryFlags();

    void colors_data();
    void colors();

    void labelMetrics_data();
    void labelMetrics();

    void rowsFillTheHeight_data();
    void rowsFillTheHeight();
    void columnsShareTheWidth();

    void blendHitsBothEndsExactly();
};

// The expected rows are written out by hand, so moving a key in the table has to be a deliberate
// change here as well.
void TestKeyRules::functionRowsHoldTheFunctionKeys() {
    // Related functions share a row: the trigonometry and its inverses, the exponentials over
    // their logarithms, the powers and roots.
    const std::vector<LabelList> expected = {
        {"LASTx", "%", "\u0394%"},
        {"\u03C0", "x!", "DRG"},
        {"sin", "cos", "tan"},
        {"sin\u207B\u00B9", "cos\u207B\u00B9", "tan\u207B\u00B9"},
        {"e\u02E3", "10\u02E3", "y\u02E3"},
        {"ln", "log", "\u02E3\u221Ay"},
        {"x\u00B2", "\u221Ax", "1/x"},
    };
    // Armed STO changes nothing here.
    for (const bool storeMode : {false, true}) {
        // The grid is built for both states of STO, and each must match the same expected rows.
        const auto rows = detail::keyRows(keys::Panel::functions, storeMode);
        for (std::size_t r = 0; r < detail::RowCount; ++r) {
            LabelList labels;
            for (const auto& def : rows[r]) {
                labels.push_back(def.label);
                // Looks the key up again by its id and checks that its table entry names this
                // panel and the weight of the row it was placed in. A key with a different weight
                // from its row would disagree with the row's height.
                QCOMPARE(keys::keyDef(def.id).place.panel, keys::Panel::functions);
                QCOMPARE(int(keys::keyDef(def.id).place.rowWeight), detail::rowWeight(r));
            }
            // Comparing the whole row catches a missing, extra or swapped key at once. Rows are
            // counted from 1 in the message.
            QVERIFY2(labels == expected[r], qPrintable(QStringLiteral("row %1").arg(r + 1)));
        }
    }
}

void TestKeyRules::rowsHoldEveryLabelOnceInTheirOrder() {
    const auto rows = detail::keyRows(false);
    const std::vector<LabelList>& expected = KeypadRows;
    // A multiset keeps duplicates, so a key placed twice counts as 2; a plain set would hide it.
    std::multiset<std::string_view> seen;
    for (std::size_t r = 0; r < detail::RowCount; ++r) {
        LabelList labels;
        for (const auto& def : rows[r]) {
            labels.push_back(def.label);
            seen.insert(def.label);
        }
        QVERIFY2(labels == expected[r], qPrintable(QStringLiteral("row %1").arg(r + 1)));
    }
    for (const keys::KeyDef& key : keys::Table) {
        const bool onKeypad = key.place.panel == keys::Panel::keypad;
        // Keys of the keypad must appear once, and those of the other panel must not appear at
        // all.
        QVERIFY2(seen.count(key.label) == (onKeypad ? 1 : 0), qPrintable(show(key.label)));
    }
    // Two rows of six and five rows of four make 12 + 20 = 32 keys. The total also rules out a
    // label in the grid that the table does not have.
    QCOMPARE(seen.size(), std::size_t(32));

    // Styles of the fixed keys.
    const auto styleOf = [&rows](std::string_view label) {
        for (const auto& row : rows) {
            for (const auto& def : row) {
                if (def.label == label) {
                    return def.style;
                }
            }
        }
        // Reached only for a label that is not in the grid. The row checks above have already
        // shown that the labels asked for below are there.
        return BtnStyle::number;
    };
    QCOMPARE(styleOf(k::M4), BtnStyle::memory);
    QCOMPARE(styleOf(k::Undo), BtnStyle::undo);
    QCOMPARE(styleOf(k::Enter), BtnStyle::enter);
    QCOMPARE(styleOf(k::ChangeSign), BtnStyle::special);
    QCOMPARE(styleOf(k::Exp), BtnStyle::special);
    QCOMPARE(styleOf(k::Backspace), BtnStyle::action);
    QCOMPARE(styleOf(k::AllClear), BtnStyle::action);
    QCOMPARE(styleOf(k::Roll), BtnStyle::action);
    QCOMPARE(styleOf(k::Point), BtnStyle::number);
    QCOMPARE(styleOf(k::Subtract), BtnStyle::operator_);
}

void TestKeyRules::storeKeyTakesEnterStyleWhileArmed() {
    // Row 1, column 1 is the second key of the second row. The label is checked first, so the two
    // style checks are sure to look at STO.
    QCOMPARE(detail::keyRows(false)[1][1].label, k::Store);
    QCOMPARE(detail::keyRows(false)[1][1].style, BtnStyle::action);
    QCOMPARE(detail::keyRows(true)[1][1].style, BtnStyle::enter);
    // Nothing else changes with STO.
    const auto plain = detail::keyRows(false);
    const auto armed = detail::keyRows(true);
    for (std::size_t r = 0; r < detail::RowCount; ++r) {
        for (std::size_t c = 0; c < plain[r].size(); ++c) {
            // STO is the one key whose style may differ between the two grids, and it was checked
            // above.
            if (plain[r][c].label != k::Store) {
                QCOMPARE(armed[r][c].style, plain[r][c].style);
            }
        }
    }
}

// Each row lists all disabled keypad keys for one state. A key that is not listed must be enabled,
// so a list that is too short fails just like one that is too long.
void TestKeyRules::disabledKeys_data() {
    QTest::addColumn<GridInputs>("inputs");
    QTest::addColumn<LabelList>("disabled");

    const LabelList ops = {k::Add, k::Subtract, k::Multiply, k::Divide};
    // Takes the list by value and adds the four operators when asked, since they are always
    // enabled or disabled together in these rows.
    const auto with = [&ops](LabelList labels, bool addOps) {
        if (addOps) {
            labels.insert(labels.end(), ops.begin(), ops.end());
        }
        return labels;
    };

    // Of the 32 keys, 9 and the 4 operators are disabled. The digits, the point, EXP, AC and the
    // six memory keys remain; an empty register is marked by its own flag, not as disabled.
    QTest::newRow("start state") << state(false, false, 0)
                                 << with({k::Undo, k::Drop, k::Swap, k::Roll, k::Store, k::Clear,
                                          k::Enter, k::Backspace, k::ChangeSign},
                                         true);
    // The typed number is one operand and the stack has none, so the operators still lack their
    // second. STO needs a value on the stack, and typing does not replace it.
    QTest::newRow("typing on an empty stack")
        << state(true, true, 0) << with({k::Drop, k::Swap, k::Roll, k::Store}, true);
    // One value plus the typed number makes two operands, so the operators are enabled. Swap and
    // Roll count only the stack, where there is still one value.
    QTest::newRow("typing with one value")
        << state(true, true, 1) << with({k::Swap, k::Roll}, false);
    // The same stack without typing: the operators fall back to one operand, and Backspace and CLR
    // have nothing typed to work on.
    QTest::newRow("one value, not typing")
        << state(false, true, 1) << with({k::Swap, k::Roll, k::Backspace, k::Clear}, true);
    // Two values are enough for the operators, Swap and Roll. Undo depends on canUndo alone,
    // whatever the stack holds.
    QTest::newRow("two values, not typing, nothing to undo")
        << state(false, false, 2) << with({k::Undo, k::Backspace, k::Clear}, false);
    QTest::newRow("typing with two values") << state(true, true, 2) << LabelList{};

    // Index 3 is M4. Compared with the start state, this one register removes only CLR from the
    // disabled list.
    Held heldM4{};
    heldM4[3] = true;
    QTest::newRow("a register holding a value enables CLR")
        << state(false, false, 0, heldM4)
        << with({k::Undo, k::Drop, k::Swap, k::Roll, k::Store, k::Enter, k::Backspace,
                 k::ChangeSign},
                true);

    // Uses the same state as the row for one value without typing and expects the same list. Even
    // CLR stays disabled while its own mode is on.
    GridInputs armed = state(false, true, 1);
    armed.storeMode = true;
    armed.clearMode = true;
    QTest::newRow("armed STO and CLR change no enablement")
        << armed << with({k::Swap, k::Roll, k::Backspace, k::Clear}, true);
}

void TestKeyRules::disabledKeys() {
    QFETCH(GridInputs, inputs);
    QFETCH(LabelList, disabled);
    // The function panel's keys follow their rows' needs, walked in the next test.
    for (const keys::KeyDef& key : keys::Table) {
        // The list of disabled keys names only keypad keys, so a function key would wrongly count
        // as expected to be enabled.
        if (key.place.panel != keys::Panel::keypad) {
            continue;
        }
        const std::string_view label = key.label;
        const bool expected = std::find(disabled.begin(), disabled.end(), label) != disabled.end();
        QVERIFY2(
            detail::isDisabled(label, inputs) == expected,
            qPrintable(show(label) + (expected ? " should be disabled" : " should be enabled")));
        // The flag used for drawing and tapping must agree with isDisabled() for the same label.
        QCOMPARE(detail::keyFlags(label, inputs).disabled, expected);
    }
    // ASCII look-alikes of the operator signs are not keys at all.
    QVERIFY(!detail::isDisabled("-", inputs));
    QVERIFY(!detail::isDisabled("*", inputs));
}

void TestKeyRules::everyKeyWaitsForWhatItsRowNeeds() {
    // What a key's row of the key table says it needs is what the keypad waits for: a new key
    // gets its enablement from its row alone.
    Held m1{};
    m1[0] = true;
    for (const keys::KeyDef& key : keys::Table) {
        const QString name = show(key.label);
        // Asks by id, whereas the tables above ask by label. The operands case below checks that
        // both ways agree.
        const auto disabled = [&key](const GridInputs& in) {
            return detail::isDisabled(key.id, in);
        };
        // There is no default case, so a compiler that warns about unhandled enum values points
        // here when a new kind of need is added.
        switch (key.needs) {
        case keys::Needs::nothing:
            QVERIFY2(!disabled(state(false, false, 0)), qPrintable(name));
            break;
        case keys::Needs::operands: {
            const std::size_t n = key.operands;
            // Must come before n - 1 is used: the count is unsigned, so 0 - 1 would wrap to a huge
            // stack depth.
            QVERIFY2(n > 0, qPrintable(name));
            QVERIFY2(disabled(state(false, true, n - 1)), qPrintable(name));
            QVERIFY2(!disabled(state(false, true, n)), qPrintable(name));
            // With one value too few, a typed number helps only keys that count it as an operand.
            // Add has n = 2 and is enabled by one value plus typing, while Swap with the same
            // stack stays disabled.
            QVERIFY2(disabled(state(true, true, n - 1)) == !key.typedOperand, qPrintable(name));
            QVERIFY2(disabled(state(false, true, n - 1)) ==
                         detail::isDisabled(key.label, state(false, true, n - 1)),
                     qPrintable(name));
            break;
        }
        case keys::Needs::typing:
            // Two values, a history and a held register are all present, so only the missing typed
            // number can be the reason.
            QVERIFY2(disabled(state(false, true, 2, m1)), qPrintable(name));
            QVERIFY2(!disabled(state(true, true, 0)), qPrintable(name));
            break;
        case keys::Needs::history:
            // Here the stack and a register are filled, but without history the key must wait. The
            // next line turns this round: history alone is enough.
            QVERIFY2(disabled(state(false, false, 2, m1)), qPrintable(name));
            QVERIFY2(!disabled(state(false, true, 0)), qPrintable(name));
            break;
        case keys::Needs::typingOrRegister:
            // Either condition is enough on its own, so each is tried without the other after the
            // case in which both are missing.
            QVERIFY2(disabled(state(false, true, 2)), qPrintable(name));
            QVERIFY2(!disabled(state(true, true, 0)), qPrintable(name));
            QVERIFY2(!disabled(state(false, false, 0, m1)), qPrintable(name));
            break;
        case keys::Needs::lastX: {
            // Everything else is present in the disabled case below, three stack values included.
            // This state has an empty stack and lastXHeld set, so that one input must decide.
            GridInputs held = state(true, true, 0, m1);
            held.lastXHeld = true;
            QVERIFY2(disabled(state(true, true, 3, m1)), qPrintable(name));
            QVERIFY2(!disabled(held), qPrintable(name));
            break;
        }
        }
    }
}

void TestKeyRules::memoryFlags_data() {
    QTest::addColumn<GridInputs>("inputs");
    QTest::addColumn<std::string_view>("label");
    QTest::addColumn<KeyFlags>("flags");
    QTest::addColumn<bool>("acceptsTaps");

    Held m2only{};
    m2only[1] = true;
    Held heldM3{};
    heldM3[2] = true;

    // The stack has one value so that STO is enabled, and M2 is held so that CLR is. Otherwise the
    // rows that expect armed keys to accept taps would see them disabled.
    GridInputs idle = state(false, false, 1, m2only);
    GridInputs store = idle;
    store.storeMode = true;
    GridInputs clear = idle;
    clear.clearMode = true;
    GridInputs both = store;
    both.clearMode = true;
    // The stack is empty and only M3 is held, so a clear target depends on the register and not on
    // the stack.
    GridInputs clearM3 = state(false, false, 0, heldM3);
    clearM3.clearMode = true;

    // An empty register refuses taps though its disabled flag is not set: acceptsTaps() has to
    // look at both flags.
    QTest::newRow("empty register, nothing armed")
        << idle << k::M1 << KeyFlags{.memoryEmpty = true} << false;
    QTest::newRow("register with a value, nothing armed") << idle << k::M2 << KeyFlags{} << true;
    // The register is still flagged as empty, but being a store target outweighs that, since an
    // empty register can take a value.
    QTest::newRow("STO armed makes an empty register a store target")
        << store << k::M1 << KeyFlags{.storeTarget = true, .memoryEmpty = true} << true;
    QTest::newRow("STO armed, register with a value")
        << store << k::M2 << KeyFlags{.storeTarget = true} << true;
    QTest::newRow("CLR armed with M2 only: M2 is a clear target")
        << clear << k::M2 << KeyFlags{.clearTarget = true} << true;
    // Clear mode makes targets only of registers that hold something. M1 stays merely empty and
    // keeps refusing taps.
    QTest::newRow("CLR armed with M2 only: M1 is empty and refuses taps")
        << clear << k::M1 << KeyFlags{.memoryEmpty = true} << false;
    QTest::newRow("CLR armed with M2 only: M6 is empty and refuses taps")
        << clear << k::M6 << KeyFlags{.memoryEmpty = true} << false;
    QTest::newRow("CLR armed with M3 only: M3 is a clear target, not empty")
        << clearM3 << k::M3 << KeyFlags{.clearTarget = true} << true;
    // Both target flags can be set together. Which one wins is left to the colour functions,
    // tested below.
    QTest::newRow("both armed, register with a value")
        << both << k::M2 << KeyFlags{.storeTarget = true, .clearTarget = true} << true;
    QTest::newRow("other keys are never targets or empty")
        << both << k::Digit7 << KeyFlags{} << true;
    QTest::newRow("a disabled key refuses taps")
        << state(false, false, 0) << k::Drop << KeyFlags{.disabled = true} << false;
    QTest::newRow("STO is armed in store mode")
        << store << k::Store << KeyFlags{.armed = true} << true;
    QTest::newRow("CLR is armed in clear mode")
        << clear << k::Clear << KeyFlags{.armed = true} << true;
    // Each mode arms only its own key. CLR still accepts taps here because M2 holds a value.
    QTest::newRow("CLR is not armed in store mode") << store << k::Clear << KeyFlags{} << true;
}

void TestKeyRules::memoryFlags() {
    QFETCH(GridInputs, inputs);
    QFETCH(std::string_view, label);
    QFETCH(KeyFlags, flags);
    QFETCH(bool, acceptsTaps);
    const KeyFlags actual = detail::keyFlags(label, inputs);
    // The flags are compared one at a time, so a failure names the one that differs.
    QCOMPARE(actual.storeTarget, flags.storeTarget);
    QCOMPARE(actual.clearTarget, flags.clearTarget);
    QCOMPARE(actual.memoryEmpty, flags.memoryEmpty);
    QCOMPARE(actual.disabled, flags.disabled);
    QCOMPARE(actual.armed, flags.armed);
    QCOMPARE(detail::acceptsTaps(actual), acceptsTaps);
}

// Colours are 32-bit values with alpha in the top byte, then red, green and blue.
void TestKeyRules::colors_data() {
    QTest::addColumn<BtnStyle>("style");
    QTest::addColumn<KeyFlags>("flags");
    QTest::addColumn<Brightness>("brightness");
    QTest::addColumn<uint>("fg");
    QTest::addColumn<uint>("bg");

    const KeyFlags plain{};
    const KeyFlags disabled{.disabled = true};
    const KeyFlags empty{.memoryEmpty = true};
    const KeyFlags storeEmpty{.storeTarget = true, .memoryEmpty = true};
    const KeyFlags storeAndClear{.storeTarget = true, .clearTarget = true};
    const KeyFlags store{.storeTarget = true};
    const auto L = Brightness::light;
    const auto D = Brightness::dark;

    // One row per style, alternating brightness.
    QTest::newRow("number, light") << BtnStyle::number << plain << L << 0xFF111111u << 0xFFE8E8E8u;
    QTest::newRow("operator, dark")
        << BtnStyle::operator_ << plain << D << 0xFFFFFFFFu << 0xFFB05A00u;
    QTest::newRow("action, light") << BtnStyle::action << plain << L << 0xFF1A3A5Au << 0xFFBDD4E4u;
    QTest::newRow("enter, dark") << BtnStyle::enter << plain << D << 0xFF88DD88u << 0xFF1A4A1Au;
    QTest::newRow("special, light")
        << BtnStyle::special << plain << L << 0xFF2A2A6Au << 0xFFD0D0E8u;
    QTest::newRow("memory, dark") << BtnStyle::memory << plain << D << 0xFF9999CCu << 0xFF1E1E2Eu;
    QTest::newRow("undo, light") << BtnStyle::undo << plain << L << 0xFF4A1A4Au << 0xFFE0CCDCu;

    // Only the alpha of the label changes, from FF to 50; 111111 stays as in the plain number row,
    // and so does the face.
    QTest::newRow("disabled dims the label, not the face, light")
        << BtnStyle::number << disabled << L << 0x50111111u << 0xFFE8E8E8u;
    QTest::newRow("disabled dims the label, not the face, dark")
        << BtnStyle::undo << disabled << D << 0x50CC88CCu << 0xFF2A1A2Au;
    // Both flags are set, and the colours must be those of the clear target.
    QTest::newRow("clear target beats store target, light")
        << BtnStyle::memory << storeAndClear << L << 0xFFCC0000u << 0xFFFFD0D0u;
    QTest::newRow("clear target beats store target, dark")
        << BtnStyle::memory << storeAndClear << D << 0xFFFF6666u << 0xFF4A0A0Au;
    QTest::newRow("store target, dark")
        << BtnStyle::memory << store << D << 0xFFFFCC44u << 0xFF4A3000u;
    // The usual case while storing into an empty register: the target colours replace the faded
    // label of an empty one.
    QTest::newRow("store target beats empty, light")
        << BtnStyle::memory << storeEmpty << L << 0xFF885500u << 0xFFFFEDD0u;
    // Only the label changes for an empty register. In the dark row below, the face 1E1E2E is that
    // of the plain memory key.
    QTest::newRow("empty memory key keeps its face, light")
        << BtnStyle::memory << empty << L << 0xFFBBBBCCu << 0xFFCCCCE0u;
    QTest::newRow("empty memory key keeps its face, dark")
        << BtnStyle::memory << empty << D << 0xFF444455u << 0xFF1E1E2Eu;
    // Both flags ask for a fainter label. The empty colour already is one, so its alpha stays FF
    // and is not cut to 50.
    QTest::newRow("empty colour is never dimmed")
        << BtnStyle::memory << KeyFlags{.memoryEmpty = true, .disabled = true} << D << 0xFF444455u
        << 0xFF1E1E2Eu;
}

void TestKeyRules::colors() {
    QFETCH(BtnStyle, style);
    QFETCH(KeyFlags, flags);
    QFETCH(Brightness, brightness);
    QFETCH(uint, fg);
    QFETCH(uint, bg);
    QCOMPARE(hex(detail::fgColor(style, flags, brightness)), hex(fg));
    QCOMPARE(hex(detail::bgColor(style, flags, brightness)), hex(bg));
}

// Size and letter spacing depend on the label. One-character labels get 26, M3 gets 14, and AC and
// the longer words get 13.
void TestKeyRules::labelMetrics_data() {
    QTest::addColumn<std::string_view>("label");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("spacing");

    QTest::newRow("AC") << k::AllClear << 13.0 << 0.0;
    QTest::newRow("STO") << k::Store << 13.0 << 0.5;
    QTest::newRow("ENTER") << k::Enter << 13.0 << 0.5;
    QTest::newRow("+/-") << k::ChangeSign << 13.0 << 0.5;
    QTest::newRow("EXP") << k::Exp << 13.0 << 0.5;
    QTest::newRow("M3") << k::M3 << 14.0 << 0.0;
    // This sign and the division sign take several bytes in UTF-8. Going by the byte count would
    // draw them at the small size meant for words.
    QTest::newRow("backspace sign is one character") << k::Backspace << 26.0 << 0.0;
    QTest::newRow("division sign is one character") << k::Divide << 26.0 << 0.0;
    QTest::newRow("digit") << k::Digit7 << 26.0 << 0.0;
    QTest::newRow("point") << k::Point << 26.0 << 0.0;
}

void TestKeyRules::labelMetrics() {
    QFETCH(std::string_view, label);
    QFETCH(double, size);
    QFETCH(double, spacing);
    QCOMPARE(detail::fontSize(label), size);
    QCOMPARE(detail::letterSpacing(label), spacing);
}

// The heights are picked by their remainder when divided by 12, the sum of the row weights: 600
// leaves 0, 601 leaves 1, 605 leaves 5 and 611 leaves 11. A height of 7 gives less than one pixel
// per unit.
void TestKeyRules::rowsFillTheHeight_data() {
    QTest::addColumn<int>("height");
    QTest::newRow("600") << 600;
    QTest::newRow("601") << 601;
    QTest::newRow("605") << 605;
    QTest::newRow("611") << 611;
    QTest::newRow("tiny") << 7;
    QTest::newRow("empty") << 0;
}

void TestKeyRules::rowsFillTheHeight() {
    QFETCH(int, height);
    // The first edge at 0 and the last at the full height mean that no strip of pixels is left
    // over or cut off, whatever the rounding does between them.
    QCOMPARE(detail::rowEdge(height, 0), 0);
    QCOMPARE(detail::rowEdge(height, detail::RowCount), height);
    for (std::size_t r = 0; r < detail::RowCount; ++r) {
        const int rowHeight = detail::rowEdge(height, r + 1) - detail::rowEdge(height, r);
        // Two rows of weight 1 and five of weight 2 add up to 12. At 601 a thin row would ideally
        // be 50.08 pixels high and a full one 100.17.
        const double ideal = height * (r < 2 ? 1.0 : 2.0) / 12.0;
        // Rounding may move a row by less than one pixel from its ideal height, so the leftover
        // pixels are spread and do not pile up in one row.
        QVERIFY2(std::abs(rowHeight - ideal) < 1.0,
                 qPrintable(QStringLiteral("row %1 is %2 high").arg(r + 1).arg(rowHeight)));
    }
    if (height == 600) {
        // 600 / 12 is 50 without a remainder, so here the heights must be exact: twice 50 and five
        // times 100.
        const std::vector<int> expected = {50, 50, 100, 100, 100, 100, 100};
        for (std::size_t r = 0; r < detail::RowCount; ++r) {
            QCOMPARE(detail::rowEdge(height, r + 1) - detail::rowEdge(height, r), expected[r]);
        }
    }
}

void TestKeyRules::columnsShareTheWidth() {
    // 360 divides evenly by both column counts, while 361 and 363 do not. At 5 pixels six columns
    // have less than one pixel each, so some of them are 0 wide.
    for (int width : {360, 361, 363, 5}) {
        for (std::size_t columns : {std::size_t{4}, std::size_t{6}}) {
            // As with the rows, the outer edges must meet the full width exactly.
            QCOMPARE(detail::columnEdge(width, 0, columns), 0);
            QCOMPARE(detail::columnEdge(width, columns, columns), width);
            for (std::size_t c = 0; c < columns; ++c) {
                const int w = detail::columnEdge(width, c + 1, columns) -
                              detail::columnEdge(width, c, columns);
                QVERIFY(std::abs(w - double(width) / double(columns)) < 1.0);
            }
        }
    }
}

void TestKeyRules::blendHitsBothEndsExactly() {
    // The two alphas differ as well, 50 against FF, so a blend that leaves alpha alone would fail.
    const std::uint32_t dark = 0x50CC88CC;
    const std::uint32_t light = 0xFF4A1A4A;
    QCOMPARE(detail::blendArgb(dark, light, 0.0), dark);
    QCOMPARE(detail::blendArgb(dark, light, 1.0), light);
    // A position outside 0 to 1 is held at the nearer end, so -0.5 gives the first colour and 7.0
    // the second.
    QCOMPARE(detail::blendArgb(dark, light, -0.5), dark);
    QCOMPARE(detail::blendArgb(dark, light, 7.0), light);
    // Each channel moves on its own: 0x50->0xFF, 0xCC->0x4A, 0x88->0x1A.
    QCOMPARE(hex(detail::blendArgb(dark, light, 0.5)), hex(0xA88B518Bu));
}

// The rules work on plain values, so the test needs no GUI application and no display.
QTEST_GUILESS_MAIN(TestKeyRules)
#include "test_key_rules.moc"
