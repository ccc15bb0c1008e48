/*
 * Builds small stacks and typed texts and checks the four panel rows made from them, then how a
 * single row looks, what it says to a screen reader and how a long value is squeezed into its
 * width. The tests are driven by tables: a function ending in _data fills columns and rows, and
 * its partner runs once per row. Rows come back as variants, so the describe() helpers turn them
 * into short strings that a table can list. Text width is given as a plain function, so no font or
 * window is needed.
 */
#include "display/stack_rows.h"
#include "display_test_support.h"
#include "engine/value_stack.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <limits>
#include <variant>

using namespace orvane;
using orvane::test::makeStack;

namespace {

// A place in words: "4:" and its value, "1:*" for a highlighted label, "▶" and the shown text.
QString describe(const PanelRow& row) {
    // The text goes through rowLook() and not straight from the row, so an empty typed text shows
    // here as the 0 that a user would see.
    if (std::holds_alternative<InputRow>(row)) {
        return QStringLiteral("\u25B6 ") + QString::fromStdString(rowLook(row, false).text);
    }
    const auto& stackRow = std::get<StackRow>(row);
    // A stack row without a value leaves just its label and the separator, so the expected text
    // for an empty level 4 is "4: " with the space at its end.
    return QString::fromStdString(stackRow.label) + (stackRow.highlighted ? ":* " : ": ") +
           QString::fromStdString(stackRow.value);
}

// Keeps the order of the rows, top of the panel first, so the expected lists read like the screen.
QStringList describe(const PanelRows& rows) {
    QStringList result;
    for (const auto& row : rows) {
        result << describe(row);
    }
    return result;
}

} // namespace

// Several slots have the same name as the function they test. Inside them the plain name means the
// slot, so calls to the tested function need the orvane:: prefix.
class TestStackRows : public QObject {
    Q_OBJECT

private slots:
    void panelRows_data();
    void panelRows();
    void inputRowKeepsTheTypedText_data();
    void inputRowKeepsTheTypedText();
    void deepStackShowsOnlyTheTopFour();
    void rowLook_data();
    void rowLook();
    void accessibleText_data();
    void accessibleText();
    void fitValue_data();
    void fitValue();
};

// The first number in a stack list is level 1. The integer columns are qint64, and a table value
// must have exactly the type of its column, so the -1 is wrapped; a plain int would stop the test.
// -1 leaves the number of decimals free: 1234.5 stays 1,234.5.
void TestStackRows::panelRows_data() {
    QTest::addColumn<QList<double>>("stack");
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<bool>("entering");
    QTest::addColumn<qint64>("decimalPlaces");
    QTest::addColumn<bool>("thousandsSep");
    QTest::addColumn<QStringList>("expected");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    QTest::newRow("empty stack: four empty rows, level 1 still highlighted")
        << QList<double>{} << QString() << false << qint64(-1) << false
        << QStringList{"4: ", "3: ", "2: ", "1:* "};
    QTest::newRow("two values: a at level 1, b at level 2")
        << QList<double>{7, 42} << QString() << false << qint64(-1) << false
        << QStringList{"4: ", "3: ", "2: 42", "1:* 7"};
    QTest::newRow("four values fill every row")
        << QList<double>{1, 2, 3, 4} << QString() << false << qint64(-1) << false
        << QStringList{"4: 4", "3: 3", "2: 2", "1:* 1"};
    QTest::newRow("deeper than four: only indexes 0 to 3")
        << QList<double>{1, 2, 3, 4, 5, 6} << QString() << false << qint64(-1) << false
        << QStringList{"4: 4", "3: 3", "2: 2", "1:* 1"};
    // The input row takes the bottom place, so the levels move up by one and only three of them
    // remain on screen.
    QTest::newRow("entry with two values: no highlight, then the typed text")
        << QList<double>{7, 42} << QStringLiteral("12.5") << true << qint64(-1) << false
        << QStringList{"3: ", "2: 42", "1: 7", "\u25B6 12.5"};
    QTest::newRow("entry hides level 4")
        << QList<double>{1, 2, 3, 4} << QStringLiteral("9") << true << qint64(-1) << false
        << QStringList{"3: 3", "2: 2", "1: 1", "\u25B6 9"};
    QTest::newRow("entry with an empty text shows 0")
        << QList<double>{} << QString() << true << qint64(-1) << false
        << QStringList{"3: ", "2: ", "1: ", "\u25B6 0"};
    QTest::newRow("values through fmt with separators")
        << QList<double>{1234.5, -1234567} << QString() << false << qint64(-1) << true
        << QStringList{"4: ", "3: ", "2: -1,234,567", "1:* 1,234.5"};
    // Two places both round and pad: 1234.5678 becomes 1,234.57 and 2 becomes 2.00.
    QTest::newRow("fixed decimals apply to every level")
        << QList<double>{1234.5678, 2} << QString() << false << qint64(2) << true
        << QStringList{"4: ", "3: ", "2: 2.00", "1:* 1,234.57"};
    // The settings reach the stack levels only. The typed 5 stays 5 and does not turn into 5.00.
    QTest::newRow("entry rows use the same settings")
        << QList<double>{1234.5678} << QStringLiteral("5") << true << qint64(2) << true
        << QStringList{"3: ", "2: ", "1: 1,234.57", "\u25B6 5"};
    QTest::newRow("NaN shows Error, infinities as such")
        << QList<double>{nan, inf, -inf} << QString() << false << qint64(-1) << true
        << QStringList{"4: ", "3: -Infinity", "2: Infinity", "1:* Error"};
}

void TestStackRows::panelRows() {
    QFETCH(QList<double>, stack);
    QFETCH(QString, buffer);
    QFETCH(bool, entering);
    QFETCH(qint64, decimalPlaces);
    QFETCH(bool, thousandsSep);
    QFETCH(QStringList, expected);

    const ValueStack values = makeStack(stack);
    const std::string typed = buffer.toStdString();
    // The entering flag decides the view, not the typed text: an empty text with the flag set
    // still gives an input row.
    const PanelRows rows =
        orvane::panelRows(values, typed, entering, {decimalPlaces, thousandsSep});
    QCOMPARE(describe(rows), expected);

    // panelRows() is the view that the entering flag selects.
    const PanelRows chosen = entering ? enteringRows(values, typed, {decimalPlaces, thousandsSep})
                                      : stackRows(values, {decimalPlaces, thousandsSep});
    // Calling the chosen view directly must give the same rows, so the two paths cannot drift
    // apart.
    QCOMPARE(describe(chosen), expected);
}

// These texts would change if they were parsed and formatted again: "12." would lose its point,
// and "-3e" is not yet a number.
void TestStackRows::inputRowKeepsTheTypedText_data() {
    QTest::addColumn<QString>("buffer");

    QTest::newRow("exponent as typed") << QStringLiteral("1.5e-7");
    QTest::newRow("many digits, no separators") << QStringLiteral("1234567");
    QTest::newRow("trailing point") << QStringLiteral("12.");
    QTest::newRow("negative with empty exponent") << QStringLiteral("-3e");
}

void TestStackRows::inputRowKeepsTheTypedText() {
    QFETCH(QString, buffer);

    // Two decimals and separators are switched on deliberately. If they touched the typed text,
    // 1234567 would come out as 1,234,567.00.
    const PanelRows rows = enteringRows(ValueStack{}, buffer.toStdString(), {2, true});
    // While typing, the input row is the last of the four, index 3. The pointer is null if another
    // kind of row stands there, and the check below stops the test before it is used.
    const auto* input = std::get_if<InputRow>(&rows[3]);
    QVERIFY(input != nullptr);
    QCOMPARE(QString::fromStdString(input->text), buffer);
    QCOMPARE(QString::fromStdString(orvane::rowLook(rows[3], false).text), buffer);
}

void TestStackRows::deepStackShowsOnlyTheTopFour() {
    ValueStack stack;
    // Counts down so that 1 is pushed last and ends up at level 1, with 2 above it on the panel.
    for (int i = 100000; i >= 1; --i) {
        stack.push(i);
    }
    QCOMPARE(describe(stackRows(stack, {-1, true})),
             (QStringList{"4: 4", "3: 3", "2: 2", "1:* 1"}));
    QCOMPARE(describe(enteringRows(stack, "", {-1, true})),
             (QStringList{"3: 3", "2: 2", "1: 1", "\u25B6 0"}));
}

void TestStackRows::rowLook_data() {
    QTest::addColumn<int>("kind"); // 0: stack row, 1: input row
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("shownLabel");
    QTest::addColumn<int>("labelFont");
    QTest::addColumn<uint>("labelColor");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<int>("textFont");
    QTest::addColumn<uint>("textColor");

    // The table holds fonts as ints, so rowLook() casts the fonts it gets in the same way before
    // comparing.
    const int label = int(RowFont::Label);
    const int marker = int(RowFont::Marker);
    const int value = int(RowFont::Value);
    const int notice = int(RowFont::Notice);

    QTest::newRow("level 1 highlighted: amber label, white value")
        << 0 << "1"
        << "1,234.5" << true << false << "1:" << label << 0xFFFFAA00u << "1,234.5" << value
        << 0xFFFFFFFFu;
    QTest::newRow("other level: grey label, light grey value")
        << 0 << "3"
        << "42" << false << false << "3:" << label << 0xFF666666u << "42" << value << 0xFFDDDDDDu;
    QTest::newRow("no level: label and nothing else")
        << 0 << "4"
        << "" << false << false << "4:" << label << 0xFF666666u << "" << value << 0xFFDDDDDDu;
    QTest::newRow("copied replaces the value, keeps the amber label")
        << 0 << "1"
        << "7" << true << true << "1:" << label << 0xFFFFAA00u << "copied" << notice << 0xFF88DD88u;
    QTest::newRow("copied on an unhighlighted row keeps the grey label")
        << 0 << "2"
        << "7" << false << true << "2:" << label << 0xFF666666u << "copied" << notice
        << 0xFF88DD88u;
    // The notice does not depend on the value: with an empty value the row still says "copied".
    QTest::newRow("copied outlives a level that is gone")
        << 0 << "1"
        << "" << true << true << "1:" << label << 0xFFFFAA00u << "copied" << notice << 0xFF88DD88u;
    QTest::newRow("input row: amber marker, white typed text")
        << 1 << ""
        << "12.5" << false << false << "\u25B6" << marker << 0xFFFFAA00u << "12.5" << value
        << 0xFFFFFFFFu;
    // Covers two rules at once: the notice belongs to stack rows only, and an empty typed text is
    // drawn as 0.
    QTest::newRow("input row ignores a copied flag")
        << 1 << ""
        << "" << false << true << "\u25B6" << marker << 0xFFFFAA00u << "0" << value << 0xFFFFFFFFu;
}

void TestStackRows::rowLook() {
    QFETCH(int, kind);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(bool, highlighted);
    QFETCH(bool, copied);

    // An input row uses only the value column, as its typed text. Its label and highlight entries
    // in the table are fillers.
    const PanelRow row =
        kind == 0 ? PanelRow(StackRow{label.toStdString(), value.toStdString(), highlighted, {}})
                  : PanelRow(InputRow{value.toStdString()});
    const RowLook look = orvane::rowLook(row, copied);
    // QTEST compares with the named column of the current table row, which is why the expected
    // columns are not fetched above.
    QTEST(QString::fromStdString(look.label), "shownLabel");
    QTEST(int(look.labelFont), "labelFont");
    QTEST(uint(look.labelColor), "labelColor");
    QTEST(QString::fromStdString(look.text), "shownText");
    QTEST(int(look.textFont), "textFont");
    QTEST(uint(look.textColor), "textColor");
}

void TestStackRows::accessibleText_data() {
    QTest::addColumn<int>("kind"); // 0: stack row, 1: input row
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("expected");

    QTest::newRow("value with separators") << 0 << "1"
                                           << "1,234.5" << false << "Level 1: 1,234.5";
    QTest::newRow("no level") << 0 << "3"
                              << "" << false << "Level 3: empty";
    // As on screen, the notice takes the place of the value, so the 5 is not read out.
    QTest::newRow("notice") << 0 << "2"
                            << "5" << true << "Level 2: copied";
    QTest::newRow("typed text") << 1 << ""
                                << "12.5" << false << "Input: 12.5";
    QTest::newRow("empty typed text") << 1 << ""
                                      << "" << false << "Input: 0";
}

void TestStackRows::accessibleText() {
    QFETCH(int, kind);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(bool, copied);

    // The highlight is fixed to false here, so these cases say nothing about a highlighted row.
    const PanelRow row =
        kind == 0 ? PanelRow(StackRow{label.toStdString(), value.toStdString(), false, {}})
                  : PanelRow(InputRow{value.toStdString()});
    QTEST(QString::fromStdString(orvane::accessibleText(row, copied)), "expected");
}

void TestStackRows::fitValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("room"); // in characters at the normal size of 20
    QTest::addColumn<bool>("keepEnd");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("size");

    // A monospace face whose characters are as wide as half their pixel size; the floor is 14.
    QTest::newRow("fits as it is") << "1234.5" << 17 << false << "1234.5" << 20;
    // 19 characters in 170 pixels: size 18 would need 171, size 17 needs 161.5, so 17 is the
    // largest that fits.
    QTest::newRow("a little too wide: smaller")
        << "-0.6666666666666666" << 17 << false << "-0.6666666666666666" << 17;
    // At the floor of 14 a character takes 7 pixels, so 120 pixels hold 17 characters: 16 of the
    // value and the ellipsis.
    QTest::newRow("far too wide: cut at the end, sign kept")
        << "-0.66666666666666666666666666666666666" << 12 << false
        << QString::fromUtf8("-0.6666666666666\u2026") << 14;
    // 80 pixels hold 11 characters at size 14. The five of "e+300" stay, since losing them would
    // change the magnitude, and the ellipsis takes one, which leaves "1.234".
    QTest::newRow("exponent kept")
        << "1.2345678901234567e+300" << 8 << false << QString::fromUtf8("1.234\u2026e+300") << 14;
    // 15 characters would fit but only 14 are used: the next group, ",606", needs four more, and
    // part of a group would misread as a smaller number.
    QTest::newRow("grouped digits cut between groups")
        << "1,152,921,504,606,846,976.00000000000000000000" << 11 << false
        << QString::fromUtf8("1,152,921,504\u2026") << 14;
    QTest::newRow("grouped digits keep whole groups only")
        << "1,152,921,504,606,846,976,000,000,000" << 8 << false
        << QString::fromUtf8("1,152,921\u2026") << 14;
    // With keepEnd the cut is at the front, so the digits typed last stay visible: the ellipsis
    // and the last 16 digits fill 17 places.
    QTest::newRow("typed number keeps its end")
        << "123456789012345678901234567890" << 12 << true
        << QString::fromUtf8("\u20265678901234567890") << 14;
    // Shrinking comes before cutting here too: 22 characters need 176 pixels at size 16 but 165 at
    // size 15, within the 170 given.
    QTest::newRow("typed number that fits smaller")
        << "1234567890123456789012" << 17 << true << "1234567890123456789012" << 15;
}

void TestStackRows::fitValue() {
    QFETCH(QString, text);
    QFETCH(int, room);
    QFETCH(bool, keepEnd);
    QFETCH(QString, shown);
    QFETCH(int, size);

    constexpr int Normal = 20;
    // Decodes the UTF-8 before counting, so the ellipsis, three bytes long, counts as one
    // character. The count becomes a double first, which keeps half pixels.
    const auto width = [](std::string_view t, int pixelSize) {
        return double(QString::fromUtf8(t.data(), qsizetype(t.size())).size()) * pixelSize / 2;
    };
    const FittedValue fitted =
        orvane::fitValue(text.toStdString(), room * Normal / 2.0, Normal, keepEnd, width);
    QCOMPARE(QString::fromStdString(fitted.text), shown);
    QCOMPARE(fitted.pixelSize, size);
    // A value in a smaller size still counts as whole; only a cut one does not.
    QCOMPARE(fitted.whole, shown == text);
    // Measured with the same function that fitValue() was given, so the result must fit by its own
    // measure.
    QVERIFY(width(fitted.text, fitted.pixelSize) <= room * Normal / 2.0);
}

QTEST_GUILESS_MAIN(TestStackRows)
#include "test_stack_rows.moc"
