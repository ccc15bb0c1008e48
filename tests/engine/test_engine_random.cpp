/*
 * Sends long, seeded random key sequences to the calculator engine and to a plain model of its
 * stack, and compares the two after each key. Labels are drawn from a weighted pool; each goes to
 * the engine, then to the model, and the first difference ends the run with the seed and the
 * latest keys. The model does not imitate typing: whether a number was being typed, and its text,
 * are read from the engine before the key, and the C library converts that text.
 */
#include "engine/calculator_engine.h"
#include "engine/key_labels.h"
#include "engine/scientific.h"
#include "engine_test_support.h"

#include <QTest>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace orvane;
using namespace orvane::test;

namespace {

// The stack side of the calculator, written as plainly as possible: vectors copied whole.
struct ShadowModel {
    std::vector<double> stack; // index 0 is X
    // Whole stacks as they were before each change, newest at the back. Registers, LASTx and the
    // angle unit are not part of a snapshot, so undo leaves them alone.
    std::vector<std::vector<double>> history;
    std::array<std::optional<double>, 6> memory{};
    bool storeMode = false;
    bool clearMode = false;
    std::int64_t limit = CalculatorEngine::DefaultUndoLimit;
    std::optional<double> lastX;
    AngleUnit unit = AngleUnit::degrees;

    // Has to run before the stack is changed, because it records the state to go back to. It drops
    // at most one snapshot, so lowering the limit does not cut a long history down: with 30
    // entries and a limit of 5, a save goes to 31 and back to 30. A limit of zero or below never
    // trims.
    void save() {
        history.push_back(stack);
        if (limit > 0 && history.size() > std::size_t(limit)) {
            history.erase(history.begin());
        }
    }

    void push(double value) { stack.insert(stack.begin(), value); }

    double pop() {
        const double value = stack.front();
        stack.erase(stack.begin());
        return value;
    }

    // typing: a number was being typed before the key; typed: its value.
    void apply(const std::string& label, bool typing, double typed) {
        // Register keys come before the general disarming below, because they are the keys that
        // use an armed mode up.
        const auto reg = std::find(keys::MemoryKeys.begin(), keys::MemoryKeys.end(), label);
        if (reg != keys::MemoryKeys.end()) {
            auto& slot = memory[reg - keys::MemoryKeys.begin()];
            // Storing copies X, never the number being typed, and adds no snapshot. With an empty
            // stack the register keeps its content, but the mode still ends.
            if (storeMode) {
                if (!stack.empty()) {
                    slot = stack.front();
                }
                storeMode = false;
            } else if (clearMode) {
                slot.reset();
                clearMode = false;
            } else if (slot) {
                // Recall from a filled register is the one register action that changes the stack,
                // hence the save. A number being typed stays in the entry and is not pushed.
                save();
                push(*slot);
            }
            return;
        }
        if (label == keys::Store) {
            storeMode = !storeMode;
            clearMode = false;
            return;
        }
        // Returns ahead of the disarming, so an armed mode outlives an undo. During typing the
        // stack and its history stay as they are; the key then just ends the entry, as endsEntry()
        // expects.
        if (label == keys::Undo) {
            if (!typing && !history.empty()) {
                stack = history.back();
                history.pop_back();
            }
            return;
        }
        // Any label that gets this far disarms both modes, be it a digit or text that is no key at
        // all.
        storeMode = false;
        clearMode = false;
        if (label == keys::ChangeSign && !typing && !stack.empty()) {
            save();
            stack.front() = flippedSign(stack.front());
        } else if (label == keys::Enter) {
            if (typing) {
                save();
                push(typed);
            } else if (!stack.empty()) {
                save();
                push(stack.front());
            }
        } else if (label == keys::Drop && !typing && !stack.empty()) {
            save();
            pop();
        } else if (label == keys::Swap && !typing && stack.size() >= 2) {
            save();
            std::swap(stack[0], stack[1]);
        } else if (label == keys::Roll && !typing && stack.size() >= 2) {
            save();
            // The deepest value becomes X: {1, 2, 3} turns into {3, 1, 2}.
            const double deepest = stack.back();
            stack.pop_back();
            push(deepest);
        } else if (const auto operation = twoOperandFunction(label)) {
            // The snapshot comes before the operand check, so the key adds one even when too few
            // values leave the stack as it was. A typed number is pushed under that same snapshot:
            // with 3 on the stack and 4 typed, subtract gives 3 - 4 = -1 and LASTx 4, and one undo
            // returns to the lone 3.
            save();
            if (typing) {
                push(typed);
            }
            if (stack.size() >= 2) {
                const double x = pop();
                const double y = pop();
                lastX = x;
                push((*operation)(y, x));
            }
        } else if (label == keys::Percent || label == keys::PercentChange) {
            save();
            if (typing) {
                push(typed);
            }
            if (stack.size() >= 2) {
                // Only x is consumed; y stays on the stack below the result, so the depth does not
                // change.
                const double x = pop();
                lastX = x;
                push(label == keys::Percent ? percent(stack.front(), x)
                                            : percentChange(stack.front(), x));
            }
        } else if (const auto function = oneOperandFunction(label)) {
            // Unlike the two-operand keys, these add no snapshot when there is neither a typed
            // number nor a value on the stack.
            if (typing || !stack.empty()) {
                save();
                if (typing) {
                    push(typed);
                }
                lastX = stack.front();
                stack.front() = (*function)(stack.front(), unit);
            }
        } else if (label == keys::Pi || (label == keys::LastX && lastX)) {
            // LASTx without a value never gets here, so it adds no snapshot and does not push a
            // typed number. Otherwise both values go in under one snapshot, the typed one first.
            save();
            if (typing) {
                push(typed);
            }
            push(label == keys::Pi ? orvane::pi : *lastX);
        } else if (label == keys::AngleUnitKey) {
            unit = unit == AngleUnit::degrees   ? AngleUnit::radians
                   : unit == AngleUnit::radians ? AngleUnit::gradians
                                                : AngleUnit::degrees;
        } else if (label == keys::Clear && !typing) {
            clearMode = true;
        } else if (label == keys::AllClear) {
            // The angle unit and the undo limit survive, and no snapshot is saved, so this cannot
            // be undone.
            history.clear();
            stack.clear();
            memory.fill(std::nullopt);
            lastX.reset();
        }
    }

    // Takes y (level 2) and x (level 1).
    using Operation = double (*)(double, double);

    static std::optional<Operation> twoOperandFunction(std::string_view label) {
        // The order is y, then x, so 8 on level 2 and 2 on level 1 divide to 4. Division by zero
        // gives NaN where plain IEEE 754 division could give infinity, and the test also catches
        // -0, which compares equal to 0.
        const std::pair<std::string_view, Operation> operations[] = {
            {keys::Add, [](double y, double x) { return y + x; }},
            {keys::Subtract, [](double y, double x) { return y - x; }},
            {keys::Multiply, [](double y, double x) { return y * x; }},
            {keys::Divide, [](double y, double x) { return x == 0.0 ? Nan : y / x; }},
            {keys::Power, [](double y, double x) { return power(y, x); }},
            {keys::Root, [](double y, double x) { return root(y, x); }},
        };
        for (const auto& [name, operation] : operations) {
            if (name == label) {
                return operation;
            }
        }
        return std::nullopt;
    }

    using Function = double (*)(double, AngleUnit);

    // Functions without an angle take the unit and ignore it, so apply() can call whichever one is
    // found through a single pointer type.
    static std::optional<Function> oneOperandFunction(std::string_view label) {
        const std::pair<std::string_view, Function> functions[] = {
            {keys::Sine, [](double x, AngleUnit u) { return sine(x, u); }},
            {keys::Cosine, [](double x, AngleUnit u) { return cosine(x, u); }},
            {keys::Tangent, [](double x, AngleUnit u) { return tangent(x, u); }},
            {keys::ArcSine, [](double x, AngleUnit u) { return arcSine(x, u); }},
            {keys::ArcCosine, [](double x, AngleUnit u) { return arcCosine(x, u); }},
            {keys::ArcTangent, [](double x, AngleUnit u) { return arcTangent(x, u); }},
            {keys::SquareRoot, [](double x, AngleUnit) { return squareRoot(x); }},
            {keys::Square, [](double x, AngleUnit) { return square(x); }},
            {keys::Reciprocal, [](double x, AngleUnit) { return reciprocal(x); }},
            {keys::Exponential, [](double x, AngleUnit) { return exponential(x); }},
            {keys::NaturalLog, [](double x, AngleUnit) { return naturalLog(x); }},
            {keys::PowerOfTen, [](double x, AngleUnit) { return powerOfTen(x); }},
            {keys::CommonLog, [](double x, AngleUnit) { return commonLog(x); }},
            {keys::Factorial, [](double x, AngleUnit) { return factorial(x); }},
        };
        for (const auto& [name, function] : functions) {
            if (name == label) {
                return function;
            }
        }
        return std::nullopt;
    }
};

// An independent conversion: the C library's, with the whole text required.
double typedValue(const std::string& text) {
    char* end = nullptr;
    // strtod stops at the first character it cannot use, and end shows where. For "1e" it reads 1
    // and stops before the "e", so the text is not used up and the result is 0. An empty text also
    // gives 0.
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() ? value : 0.0;
}

// Bit for bit, so that the sign of a zero counts; but any two NaNs match, because IEEE 754
// leaves open which operand's NaN an operation passes on, and the compiler may swap the
// operands of + and ×. The sign flip of a NaN by "+/-" is checked exactly elsewhere.
bool same(double a, double b) {
    return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b));
}

bool same(const ValueStack& stack, const std::vector<double>& expected) {
    // The size check has to come first: std::equal is given no end for the second range here and
    // would read past a shorter vector.
    return stack.size() == expected.size() &&
           std::equal(stack.begin(), stack.end(), expected.begin(),
                      [](Number a, double b) { return same(a.binaryValue(), b); });
}

bool same(const std::optional<Number>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || same(a->binaryValue(), *b));
}

// hadLastX: LASTx held a value before the key.
bool endsEntry(std::string_view label, bool hadLastX) {
    // With nothing to recall, LASTx leaves the entry open, so the answer depends on the state
    // before the key.
    if (label == keys::LastX) {
        return hadLastX;
    }
    if (const auto key = keys::keyId(label)) {
        const keys::KeyKind kind = keys::keyDef(*key).kind;
        if (kind == keys::KeyKind::unary || kind == keys::KeyKind::ratio ||
            kind == keys::KeyKind::binary || kind == keys::KeyKind::constant) {
            return true;
        }
    }
    return label == keys::Enter || label == keys::Drop || label == keys::Clear ||
           label == keys::AllClear || label == keys::Undo;
}

bool isEntryKey(std::string_view label) {
    return std::find(keys::Digits.begin(), keys::Digits.end(), label) != keys::Digits.end() ||
           label == keys::Point || label == keys::Exp || label == keys::Backspace ||
           label == keys::ChangeSign;
}

// Labels drawn with weights that keep stacks and histories growing; "AC" is drawn apart,
// rarely, so that deep states are reached between two of them.
std::vector<std::string> labelPool() {
    std::vector<std::string> pool;
    // Repeats a label weight times, so a uniform draw of an index honours the weights: a label
    // with 7 copies comes up three and a half times as often as one with 2.
    const auto add = [&pool](std::string_view label, int weight) {
        pool.insert(pool.end(), weight, std::string(label));
    };
    for (const auto digit : keys::Digits) {
        add(digit, 3);
    }
    add(keys::Point, 2);
    add(keys::Exp, 2);
    add(keys::Backspace, 3);
    add(keys::ChangeSign, 3);
    add(keys::Enter, 7);
    add(keys::Clear, 2);
    add(keys::Drop, 3);
    add(keys::Swap, 2);
    add(keys::Roll, 2);
    add(keys::Add, 3);
    add(keys::Subtract, 3);
    add(keys::Multiply, 3);
    add(keys::Divide, 3);
    add(keys::Store, 3);
    add(keys::Undo, 4);
    for (const auto reg : keys::MemoryKeys) {
        add(reg, 2);
    }
    for (const keys::KeyDef& key : keys::Table) {
        if (key.place.panel == keys::Panel::functions) {
            add(key.label, 1);
        }
    }
    // A label that matches no branch of apply(), such as "ENTER " with its trailing space, does no
    // more there than disarm the modes, and the engine has to agree.
    for (const char* outside : {"", "x", "-", "*", "/", "M7", "sto", "m1", "ENTER "}) {
        add(outside, 1);
    }
    return pool;
}

// Gives the first difference as text, or an empty string when both agree. Lengths are compared
// before snapshots, so indexing by the model's length stays inside the engine's history.
std::string mismatch(const CalculatorEngine& engine, const ShadowModel& model, bool wholeHistory) {
    if (!same(engine.stack(), model.stack)) {
        return "stack " + valuesText(engine.stack()).toStdString() + ", expected " +
               valuesText(model.stack).toStdString();
    }
    if (engine.historyLength() != model.history.size()) {
        return "history length " + std::to_string(engine.historyLength()) + ", expected " +
               std::to_string(model.history.size());
    }
    // Usually just the newest snapshot is compared, which keeps the cost per key from growing with
    // the history. With 12 snapshots the loop starts at 11; the test for an empty history keeps
    // the unsigned subtraction from wrapping.
    const std::size_t from = wholeHistory || model.history.empty() ? 0 : model.history.size() - 1;
    for (std::size_t i = from; i < model.history.size(); ++i) {
        if (!same(engine.historyEntry(i), model.history[i])) {
            return "snapshot " + std::to_string(i) + " " +
                   valuesText(engine.historyEntry(i)).toStdString() + ", expected " +
                   valuesText(model.history[i]).toStdString();
        }
    }
    for (std::size_t i = 0; i < model.memory.size(); ++i) {
        if (!same(engine.memory()[i], model.memory[i])) {
            return "register M" + std::to_string(i + 1) + " differs";
        }
    }
    if (engine.storeMode() != model.storeMode || engine.clearMode() != model.clearMode) {
        return "armed modes differ";
    }
    if (!same(engine.lastX(), model.lastX)) {
        return "LASTx differs";
    }
    if (engine.angleUnit() != model.unit) {
        return "angle unit differs";
    }
    return {};
}

} // namespace

class TestEngineRandom : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void randomKeys_data();
    void randomKeys();
};

// Qt Test calls this before the first row but after the application object exists. On Unix that
// object adopts the system's locale, so the setting has to be made here and not earlier.
void TestEngineRandom::initTestCase() {
    // strtod is the reference conversion; it must read "." as the decimal point.
    std::setlocale(LC_NUMERIC, "C");
}

void TestEngineRandom::randomKeys_data() {
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("keys");

    QTest::newRow("seed 1") << quint64{1} << 40'000;
    QTest::newRow("seed 20240611") << quint64{20240611} << 40'000;
    QTest::newRow("seed 0xC0FFEE") << quint64{0x0C0FFEE} << 40'000;
}

void TestEngineRandom::randomKeys() {
    QFETCH(quint64, seed);
    QFETCH(int, keys);

    const std::vector<std::string> pool = labelPool();
    // Every key of the table is drawn (AC apart): a key added to it joins the pool and the model.
    for (const std::string_view label : keys::All) {
        QVERIFY2(label == keys::AllClear ||
                     std::find(pool.begin(), pool.end(), label) != pool.end(),
                 qPrintable(QString::fromUtf8(label.data(), qsizetype(label.size()))));
    }
    const std::int64_t limits[] = {0, 5, 10, 20, 0, 5, 10, 20, -1};
    // The standard fixes this generator's output, and draws are reduced with % instead of a
    // library distribution, whose results may vary between implementations, so a reported seed
    // gives the same walk again.
    std::mt19937_64 random(seed);
    CalculatorEngine engine;
    ShadowModel model;
    std::deque<std::string> recent;
    std::size_t deepest = 0;
    std::size_t longestHistory = 0;

    for (int n = 0; n < keys; ++n) {
        if (random() % 250 == 0) {
            const std::int64_t limit = limits[random() % std::size(limits)];
            engine.setUndoLimit(limit);
            model.limit = limit;
        }
        const std::string label =
            random() % 3000 == 0 ? std::string(keys::AllClear) : pool[random() % pool.size()];
        recent.push_back(label);
        if (recent.size() > 24) {
            recent.pop_front();
        }

        const bool wasEntering = engine.entering();
        const std::string buffer = engine.buffer();
        const std::string mantissa = engine.mantissa();
        const std::string exponent = engine.exponent();
        const bool expMode = engine.expMode();
        const std::size_t lengthBefore = engine.historyLength();
        const double typed = wasEntering ? typedValue(buffer) : 0.0;
        const bool hadLastX = engine.lastX().has_value();

        engine.onButton(label);
        model.apply(label, wasEntering, typed);

        std::string error = invariantViolation(engine);
        if (error.empty()) {
            // The full history is compared at every thousandth key, so a changed older snapshot
            // can show up even when undo never gets back to it.
            error = mismatch(engine, model, n % 1000 == 0);
        }
        const std::int64_t limit = engine.undoLimit();
        if (error.empty() && limit > 0 && label != keys::AllClear) {
            // After a cut from 20 to 5 with 18 snapshots held, the bound is 18: the history may
            // stay that long but not grow.
            const std::size_t bound = std::max(lengthBefore, std::size_t(limit));
            if (engine.historyLength() > bound) {
                error = "history grew past the limit";
            } else if (engine.historyLength() + 1 < lengthBefore) {
                // One key takes away at most one snapshot. The condition adds 1 on the left, since
                // subtracting 1 from an unsigned length of 0 would wrap.
                error = "history shortened by more than one";
            }
        }
        // Keys that do not edit the number must either end the entry or keep it character for
        // character; arming the store mode in mid-typing is an example of the second.
        if (error.empty() && wasEntering && !isEntryKey(label)) {
            if (endsEntry(label, hadLastX)) {
                if (engine.entering()) {
                    error = "entry not ended";
                }
            } else if (engine.buffer() != buffer || engine.mantissa() != mantissa ||
                       engine.exponent() != exponent || engine.expMode() != expMode ||
                       !engine.entering()) {
                error = "typed number changed by a key that leaves it alone";
            }
        }
        if (!error.empty()) {
            std::string trail;
            for (const auto& key : recent) {
                trail += " '" + key + "'";
            }
            QFAIL(
                qPrintable(QStringLiteral("seed %1, key %2 '%3', limit %4: %5; last keys:%6")
                               .arg(seed)
                               .arg(n)
                               .arg(QString::fromStdString(label))
                               .arg(limit)
                               .arg(QString::fromStdString(error), QString::fromStdString(trail))));
        }
        deepest = std::max(deepest, engine.stackDepth());
        longestHistory = std::max(longestHistory, engine.historyLength());
    }
    // The walk has to reach states worth checking, not hover near an empty stack.
    QVERIFY2(deepest >= 20, qPrintable(QStringLiteral("deepest stack %1").arg(deepest)));
    // 20 is the largest positive value in limits, so a longer history needs a stretch not held
    // back by those limits.
    QVERIFY2(longestHistory > 20,
             qPrintable(QStringLiteral("longest history %1").arg(longestHistory)));
}

QTEST_GUILESS_MAIN(TestEngineRandom)
#include "test_engine_random.moc"
