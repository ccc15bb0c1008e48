// The engine in the decimal model: keys pressed as a user would and read as the display shows
// them, typed and pasted numbers, and the switch between the models with a full state.

#include "display/number_format.h"
#include "engine/calculator_engine.h"
#include "engine/key_labels.h"
#include "engine_test_support.h"

#include <QTest>

#include <cmath>
#include <iterator>
#include <optional>
#include <random>
#include <string>

using namespace orvane;
using namespace orvane::test;

namespace {

// Key labels; a token of digits and points is typed one key per character.
QStringList keysOf(std::initializer_list<std::string_view> tokens) {
    QStringList out;
    for (const std::string_view token : tokens) {
        if (token.find_first_not_of("0123456789.") == std::string_view::npos) {
            for (const char c : token) {
                out << QString(QChar::fromLatin1(c));
            }
        } else {
            out << QString::fromUtf8(token.data(), qsizetype(token.size()));
        }
    }
    return out;
}

CalculatorEngine decimalEngine() {
    CalculatorEngine engine;
    engine.setNumberModel(NumberModel::decimal);
    return engine;
}

QString shown(Number value) {
    return QString::fromStdString(fmt(NumberStyle{}, value));
}

Number dec(std::string_view typed) {
    return *parseTypedNumber(typed, NumberModel::decimal);
}

// The engine's stacks, registers and LASTx as values' texts, with every NaN written alike (a
// binary NaN's sign is not part of any result).
QString comparableState(const CalculatorEngine& engine) {
    QString text = stateText(engine) + QStringLiteral(" lastX ") +
                   (engine.lastX() ? valueText(*engine.lastX()) : QStringLiteral("-"));
    return text.replace(QStringLiteral("-nan"), QStringLiteral("nan"));
}

} // namespace

class TestDecimalModel : public QObject {
    Q_OBJECT

private slots:
    void keysGiveTheRequiredResults_data();
    void keysGiveTheRequiredResults();
    void typedAndPastedNumbers_data();
    void typedAndPastedNumbers();
    void switchConvertsEveryValueAndTakesNoSnapshot();
    void typedNumberIsReadInTheNewModel();
    void deepSharedHistoryConverts();
    void switchingThereAndBackKeepsEveryDouble();
    void specialValuesGoAsInTheBinaryModel_data();
    void specialValuesGoAsInTheBinaryModel();
    void exactAnglesMatchTheBinaryModel_data();
    void exactAnglesMatchTheBinaryModel();
};

void TestDecimalModel::keysGiveTheRequiredResults_data() {
    namespace k = keys;
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");

    QTest::newRow("0.1 + 0.2") << keysOf({"0.1", k::Enter, "0.2", k::Add}) << "0.3";
    QTest::newRow("1.1 - 1") << keysOf({"1.1", k::Enter, "1", k::Subtract}) << "0.1";
    QTest::newRow("receipt") << keysOf({"504.99", k::Enter, "375", k::Subtract, "35", k::Subtract,
                                        "5", k::Subtract, "30", k::Subtract, "59.99", k::Subtract})
                             << "0";
    QTest::newRow("1 / 3 x 3") << keysOf({"1", k::Enter, "3", k::Divide, "3", k::Multiply}) << "1";
    QTest::newRow("square root of 2, squared") << keysOf({"2", k::SquareRoot, k::Square}) << "2";
    QTest::newRow("4000225165312 / 512")
        << keysOf({"4000225165312", k::Enter, "512", k::Divide}) << "7812939776";
    QTest::newRow("12345679 squared x 81")
        << keysOf({"12345679", k::Square, "81", k::Multiply}) << "12345678987654321";
    QTest::newRow("2 to the 63") << keysOf({"2", k::Enter, "63", k::Power})
                                 << "9223372036854775808";
    QTest::newRow("0.1 x 3") << keysOf({"0.1", k::Enter, "3", k::Multiply}) << "0.3";
    QTest::newRow("trigonometric chain in degrees")
        << keysOf({"9", k::Sine, k::Cosine, k::Tangent, k::ArcTangent, k::ArcCosine, k::ArcSine})
        << "9";
    QTest::newRow("division by zero") << keysOf({"1", k::Enter, "0", k::Divide}) << "Error";
    QTest::newRow("zero by zero") << keysOf({"0", k::Enter, "0", k::Divide}) << "Error";
    QTest::newRow("domain error") << keysOf({"4", k::ChangeSign, k::SquareRoot}) << "Error";
    QTest::newRow("overflow") << keysOf({"1", k::Exp, "999", k::Square, k::Square, k::Square})
                              << "Infinity";
    QTest::newRow("negative overflow")
        << keysOf({"1", k::Exp, "999", k::Square, k::Square, k::Enter, k::ChangeSign, k::Multiply})
        << "-Infinity";
}

void TestDecimalModel::keysGiveTheRequiredResults() {
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    CalculatorEngine engine = decimalEngine();
    QCOMPARE(engine.angleUnit(), AngleUnit::degrees);
    press(engine, keys);
    QCOMPARE(engine.stackDepth(), std::size_t{1});
    QCOMPARE(engine.stack().top().model(), NumberModel::decimal);
    QCOMPARE(shown(engine.stack().top()), text);
}

// A number reaches the stack exactly up to 34 digits, rounded half to even beyond them, whether
// typed or pasted; what a paste does not read pushes nothing.
void TestDecimalModel::typedAndPastedNumbers_data() {
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value"); // the exact text, "" when nothing is pushed

    QTest::newRow("typed 0.1") << false << "0.1"
                               << "d0.1";
    QTest::newRow("typed 34 digits") << false << "1234567890123456789012345678901234"
                                     << "d1234567890123456789012345678901234";
    QTest::newRow("typed 34 digits after the point")
        << false << "0.1234567890123456789012345678901234"
        << "d0.1234567890123456789012345678901234";
    QTest::newRow("typed 35 digits, a tie to even")
        << false << "12345678901234567890123456789012345"
        << "d1.234567890123456789012345678901234e+34";
    QTest::newRow("typed 36 digits, rounded up") << false << "0." + QString(34, u'9') + "51"
                                                 << "d1";
    QTest::newRow("typed with an exponent") << false << "1.5e-7"
                                            << "d1.5e-7";
    QTest::newRow("pasted 0.1") << true << "0.1"
                                << "d0.1";
    QTest::newRow("pasted with groups and spaces") << true << "  1,234,567.5\n"
                                                   << "d1234567.5";
    QTest::newRow("pasted minus sign and exponent") << true << "\u22122.5E\u22123"
                                                    << "d-0.0025";
    QTest::newRow("pasted 34 digits") << true << "-9." + QString(33, u'9') + "e6144"
                                      << "d-9." + QString(33, u'9') + "e+6144";
    QTest::newRow("pasted 35 digits, rounded") << true << "2." + QString(33, u'0') + "51"
                                               << "d2." + QString(32, u'0') + "1";
    QTest::newRow("pasted overflow") << true << "1e6145"
                                     << "dinf";
    QTest::newRow("pasted infinity") << true << "-infinity"
                                     << "d-inf";
    QTest::newRow("pasted two numbers") << true << "1 2"
                                        << "";
    QTest::newRow("pasted letters") << true << "0x10"
                                    << "";
}

void TestDecimalModel::typedAndPastedNumbers() {
    QFETCH(bool, pasted);
    QFETCH(QString, text);
    QFETCH(QString, value);
    CalculatorEngine engine = decimalEngine();
    if (pasted) {
        const std::optional<Number> read =
            parsePastedNumber(text.toStdString(), NumberModel::decimal);
        QCOMPARE(read.has_value(), !value.isEmpty());
        if (read) {
            engine.enterValue(*read);
        }
    } else {
        for (const QChar c : text) {
            engine.onButton(c == u'e'   ? std::string(keys::Exp)
                            : c == u'-' ? std::string(keys::ChangeSign)
                                        : QString(c).toStdString());
        }
        engine.onButton(keys::Enter);
    }
    QCOMPARE(valuesText(engine.stack()), value.isEmpty() ? "[]" : u'[' + value + u']');
}

// A switch converts everything the engine holds, takes no snapshot, and comes back to the same
// doubles; a switch to the model in use leaves every node where it was.
void TestDecimalModel::switchConvertsEveryValueAndTakesNoSnapshot() {
    namespace k = keys;
    CalculatorEngine engine;
    engine.setUndoLimit(0);
    // Infinity, -0, NaN, a third, 0.1 (level 1 first), each key one snapshot; M2 holds 0.1 and
    // M1 infinity; 2.5 is being typed.
    press(engine,
          keysOf({"0.1",  k::Enter, k::Store,  k::M2,     "1",   k::Enter,      "3",      k::Divide,
                  "0",    k::Enter, "0",       k::Divide, "0",   k::ChangeSign, k::Enter, "1",
                  k::Exp, "300",    k::Square, k::Store,  k::M1, "2.5"}));
    QCOMPARE(valuesText(engine.stack()), QStringLiteral("[inf, -0, nan, 0.3333333333333333, 0.1]"));
    const QString binaryState = comparableState(engine);
    const std::size_t snapshots = engine.historyLength();
    QCOMPARE(snapshots, std::size_t{7}); // STO takes none

    engine.setNumberModel(NumberModel::decimal);
    QCOMPARE(engine.historyLength(), snapshots);
    QCOMPARE(valuesText(engine.stack()),
             QStringLiteral("[dinf, d-0, dnan, d0.3333333333333333, d0.1]"));
    QCOMPARE(valueText(*engine.memoryValue(k::M1)), QStringLiteral("dinf"));
    QCOMPARE(valueText(*engine.memoryValue(k::M2)), QStringLiteral("d0.1"));
    QCOMPARE(valueText(*engine.lastX()), QStringLiteral("d1e+300"));
    QCOMPARE(engine.buffer(), std::string("2.5"));

    const EngineState before = engine.state();
    engine.setNumberModel(NumberModel::decimal);
    QVERIFY(engine.stack().sharesWith(before.stack));
    for (std::size_t i = 0; i < snapshots; ++i) {
        QVERIFY(engine.historyEntry(i).sharesWith(before.history[i]));
    }
    QVERIFY(engine.memoryValue(k::M2)->sameBits(*before.memory[1]));
    QVERIFY(engine.lastX()->sameBits(*before.lastX));

    engine.setNumberModel(NumberModel::binary);
    QCOMPARE(comparableState(engine), binaryState);
    QCOMPARE(bits(engine.stack().at(4)), bits(0.1));

    // UNDO walks back through the converted snapshots.
    engine.setNumberModel(NumberModel::decimal);
    engine.onButton(k::Clear);
    const QStringList walk = {
        "[d-0, dnan, d0.3333333333333333, d0.1]",
        "[dnan, d0.3333333333333333, d0.1]",
        "[d0, d0.3333333333333333, d0.1]",
        "[d0.3333333333333333, d0.1]",
        "[d1, d0.1]",
        "[d0.1]",
        "[]",
    };
    for (const QString& stack : walk) {
        engine.onButton(k::Undo);
        QCOMPARE(valuesText(engine.stack()), stack);
    }
    QCOMPARE(engine.historyLength(), std::size_t{0});
}

void TestDecimalModel::typedNumberIsReadInTheNewModel() {
    namespace k = keys;
    CalculatorEngine engine;
    press(engine, keysOf({"0.1", k::Enter, "0.2"}));
    const std::size_t snapshots = engine.historyLength();
    engine.setNumberModel(NumberModel::decimal);
    QCOMPARE(engine.buffer(), std::string("0.2"));
    QCOMPARE(engine.historyLength(), snapshots);
    engine.onButton(k::Add);
    QCOMPARE(valuesText(engine.stack()), QStringLiteral("[d0.3]"));

    press(engine, keysOf({"0.10000000000000000000000000000000001"}));
    engine.setNumberModel(NumberModel::binary);
    engine.onButton(k::Enter);
    QCOMPARE(valuesText(engine.stack()), QStringLiteral("[0.1, 0.3]"));
}

// Ten snapshots of a stack of 10^4 values share all but their tops; each converts, and UNDO
// gives each one back whole. Quarters keep the binary sums exact.
void TestDecimalModel::deepSharedHistoryConverts() {
    constexpr int Depth = 10'000;
    constexpr int Snapshots = 10;
    CalculatorEngine engine;
    for (int i = 1; i <= Depth; ++i) {
        engine.enterValue(i / 4.0);
    }
    for (int i = 0; i < Snapshots; ++i) {
        engine.onButton(keys::Add);
    }
    engine.setNumberModel(NumberModel::decimal);
    QCOMPARE(engine.historyLength(), std::size_t(Snapshots));

    // After j additions: the sum of the top j + 1 quarters, then the rest in place.
    const auto quarter = [](int i) { return number::divide(dec(std::to_string(i)), dec("4")); };
    for (int j = Snapshots; j >= 0; --j) {
        const ValueStack& stack = engine.stack();
        QCOMPARE(stack.size(), std::size_t(Depth - j));
        Number sum = quarter(Depth);
        for (int i = Depth - 1; i >= Depth - j; --i) {
            sum = number::add(sum, quarter(i));
        }
        auto it = stack.begin();
        QVERIFY(*it == sum);
        for (int i = Depth - j - 1; i >= 1; --i) {
            ++it;
            QVERIFY2(*it == quarter(i), qPrintable(valueText(*it)));
        }
        if (j > 0) {
            engine.onButton(keys::Undo);
        }
    }
}

// Random keys leave snapshots that share nodes in every way the keys make them (ROLL's hidden
// ones too); two switches give every double back.
void TestDecimalModel::switchingThereAndBackKeepsEveryDouble() {
    namespace k = keys;
    const std::string_view labels[] = {
        "1",     "7",           ".",           k::Exp,   k::Enter,    k::Enter,  k::Drop,
        k::Swap, k::Roll,       k::Roll,       k::Add,   k::Subtract, k::Divide, k::Multiply,
        k::Undo, k::ChangeSign, k::SquareRoot, k::Store, k::M1,       k::Pi};
    std::mt19937 random(24);
    for (int run = 0; run < 200; ++run) {
        CalculatorEngine engine;
        engine.setUndoLimit(0);
        for (int i = 0; i < 60; ++i) {
            engine.onButton(labels[random() % std::size(labels)]);
        }
        engine.onButton(k::Enter);
        const QString before = comparableState(engine);
        engine.setNumberModel(NumberModel::decimal);
        engine.setNumberModel(NumberModel::binary);
        QCOMPARE(comparableState(engine), before);
    }
}

namespace {

struct Operation {
    const char* name;
    Number (*apply)(Number y, Number x);
};

constexpr AngleUnit Deg = AngleUnit::degrees;
constexpr AngleUnit Rad = AngleUnit::radians;
constexpr AngleUnit Grad = AngleUnit::gradians;

// Every key's function; the one-operand ones ignore y.
const Operation Operations[] = {
    {"+", [](Number y, Number x) { return number::add(y, x); }},
    {"-", [](Number y, Number x) { return number::subtract(y, x); }},
    {"x", [](Number y, Number x) { return number::multiply(y, x); }},
    {"/", [](Number y, Number x) { return number::divide(y, x); }},
    {"y^x", [](Number y, Number x) { return number::power(y, x); }},
    {"x-th root of y", [](Number y, Number x) { return number::root(y, x); }},
    {"%", [](Number y, Number x) { return number::percent(y, x); }},
    {"percent change", [](Number y, Number x) { return number::percentChange(y, x); }},
    {"+/-", [](Number, Number x) { return number::negate(x); }},
    {"square root", [](Number, Number x) { return number::squareRoot(x); }},
    {"square", [](Number, Number x) { return number::square(x); }},
    {"1/x", [](Number, Number x) { return number::reciprocal(x); }},
    {"e^x", [](Number, Number x) { return number::exponential(x); }},
    {"ln", [](Number, Number x) { return number::naturalLog(x); }},
    {"10^x", [](Number, Number x) { return number::powerOfTen(x); }},
    {"log", [](Number, Number x) { return number::commonLog(x); }},
    {"x!", [](Number, Number x) { return number::factorial(x); }},
    {"sin degrees", [](Number, Number x) { return number::sine(x, Deg); }},
    {"cos degrees", [](Number, Number x) { return number::cosine(x, Deg); }},
    {"tan degrees", [](Number, Number x) { return number::tangent(x, Deg); }},
    {"sin radians", [](Number, Number x) { return number::sine(x, Rad); }},
    {"cos radians", [](Number, Number x) { return number::cosine(x, Rad); }},
    {"tan radians", [](Number, Number x) { return number::tangent(x, Rad); }},
    {"sin gradians", [](Number, Number x) { return number::sine(x, Grad); }},
    {"asin degrees", [](Number, Number x) { return number::arcSine(x, Deg); }},
    {"acos degrees", [](Number, Number x) { return number::arcCosine(x, Deg); }},
    {"atan degrees", [](Number, Number x) { return number::arcTangent(x, Deg); }},
    {"asin radians", [](Number, Number x) { return number::arcSine(x, Rad); }},
    {"acos radians", [](Number, Number x) { return number::arcCosine(x, Rad); }},
    {"atan gradians", [](Number, Number x) { return number::arcTangent(x, Grad); }},
};

} // namespace

// Where the binary model's result is NaN, an infinity, a zero of either sign or a plain value
// (a whole number of quarters), the decimal model gives the same: the same domain errors and
// poles, and IEEE 754's special cases (y^-0 is 1, (-0)! is 1, the 0th power of NaN is 1, the
// square root of -0 by 2 is +0).
void TestDecimalModel::specialValuesGoAsInTheBinaryModel_data() {
    QTest::addColumn<int>("operation");
    for (std::size_t i = 0; i < std::size(Operations); ++i) {
        QTest::newRow(Operations[i].name) << int(i);
    }
}

void TestDecimalModel::specialValuesGoAsInTheBinaryModel() {
    QFETCH(int, operation);
    const Operation& op = Operations[operation];
    // Small enough that no result leaves the binary model's range.
    const double operands[] = {0.0, -0.0, 1,  -1, 2,    -2, 0.5, -0.5, 3,
                               -3,  8,    -8, 10, 0.25, 90, Inf, -Inf, Nan};
    for (const double y : operands) {
        for (const double x : operands) {
            const double b = op.apply(y, x).binaryValue();
            if (!(std::isnan(b) || std::isinf(b) ||
                  (std::fabs(b) < 1e15 && b * 4 == std::trunc(b * 4)))) {
                continue;
            }
            const Number d = op.apply(number::convert(y, NumberModel::decimal),
                                      number::convert(x, NumberModel::decimal));
            const QString expected = valueText(number::convert(b, NumberModel::decimal));
            QVERIFY2(valueText(d) == expected,
                     qPrintable(QStringLiteral("y %1, x %2: %3, binary %4")
                                    .arg(valueText(y), valueText(x), valueText(d), expected)));
        }
    }
}

// At the angles whose sine, cosine or tangent is 0, ±1/2 or ±1, both models give the same value,
// the sign of a zero included: sin 180° is +0 and sin -180° is -0, tan 180° is -0, as IEEE 754's
// sinPi and tanPi have them.
void TestDecimalModel::exactAnglesMatchTheBinaryModel_data() {
    QTest::addColumn<AngleUnit>("unit");
    QTest::addColumn<int>("step"); // a twelfth of a turn in degrees, an eighth in gradians
    QTest::newRow("degrees") << AngleUnit::degrees << 30;
    QTest::newRow("gradians") << AngleUnit::gradians << 50;
}

void TestDecimalModel::exactAnglesMatchTheBinaryModel() {
    QFETCH(AngleUnit, unit);
    QFETCH(int, step);
    using Function = Number (*)(Number, AngleUnit) noexcept;
    const std::pair<const char*, Function> functions[] = {
        {"sin", number::sine}, {"cos", number::cosine}, {"tan", number::tangent}};
    for (int k = -24; k <= 24; ++k) {
        for (const double angle : {double(k * step), k == 0 ? -0.0 : double(k * step)}) {
            for (const auto& [name, function] : functions) {
                const Number binary = function(angle, unit);
                const double b = binary.binaryValue();
                if (!(b == 0 || std::fabs(b) == 1 || std::fabs(b) == 0.5 || std::isnan(b))) {
                    continue;
                }
                const Number decimal = function(number::convert(angle, NumberModel::decimal), unit);
                QVERIFY2(valueText(decimal) ==
                             valueText(number::convert(binary, NumberModel::decimal)),
                         qPrintable(QStringLiteral("%1 %2: %3, binary %4")
                                        .arg(QString::fromLatin1(name), valueText(angle),
                                             valueText(decimal), valueText(binary))));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestDecimalModel)
#include "test_decimal_model.moc"
