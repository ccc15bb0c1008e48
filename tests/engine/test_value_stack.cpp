/*
 * Checks ValueStack directly, then inside an engine holding a million values. Copies of a stack
 * share one chain of values, so the tests change, clear or destroy one copy and check that the
 * others still read the same. Rolling puts the deepest value on top while the rest of the chain
 * stays shared, so a stack may show fewer values than its chain holds. The deep cases check that
 * long chains are released without exhausting the call stack.
 */
#include "engine/calculator_engine.h"
#include "engine/value_stack.h"
#include "engine_test_support.h"

#include <QTest>

#include <memory>
#include <utility>

using namespace orvane;
using namespace orvane::test;

namespace {

// Deep enough that releasing a chain with one nested call per value would overflow a call stack of
// the usual few megabytes.
constexpr std::size_t Million = 1'000'000;

// The last value listed ends up on top: stackOf({3, 2, 1}) reads 1, 2, 3 by level.
ValueStack stackOf(std::initializer_list<double> fromBottom) {
    ValueStack stack;
    for (const double value : fromBottom) {
        stack.push(value);
    }
    return stack;
}

// An engine with a million values on its stack, built through its keys.
std::unique_ptr<CalculatorEngine> engineWithMillionValues() {
    // The first ENTER pushes the typed 1 and the others duplicate it, which makes a million ones.
    // The undo limit is set beforehand, so the history stays at 20 snapshots while the stack
    // grows.
    auto engine = std::make_unique<CalculatorEngine>();
    engine->setUndoLimit(20);
    engine->onButton("1");
    for (std::size_t i = 0; i < Million; ++i) {
        engine->onButton("ENTER");
    }
    return engine;
}

} // namespace

class TestValueStack : public QObject {
    Q_OBJECT

private slots:
    void pushPopAndLevels();
    void copiesAreIndependent();
    void assignment();
    void popOfASharedTop();
    void rollMovesTheDeepestValue_data();
    void rollMovesTheDeepestValue();
    void rollSharesTheChain();
    void stackAfterRollKeepsItsDepth();
    void deepStackIsReleasedWithoutRecursion();
    void deepStackWithSharedTailsIsReleased();
    void allClearOnMillionValues();
    void destroyingEngineWithMillionValues();
};

void TestValueStack::pushPopAndLevels() {
    ValueStack stack;
    QVERIFY(stack.empty());
    QVERIFY(stack.begin() == stack.end());
    stack.pop();
    QVERIFY(stack.empty());

    stack = stackOf({3, 2, 1});
    QCOMPARE(stack.size(), std::size_t{3});
    QCOMPARE(stack.top(), 1.0);
    QCOMPARE(stack.at(0), 1.0);
    QCOMPARE(stack.at(2), 3.0);
    QCOMPARE(valuesText(stack), valuesText(QList<double>{1, 2, 3}));

    stack.pop();
    QCOMPARE(valuesText(stack), valuesText(QList<double>{2, 3}));
    stack.clear();
    QVERIFY(stack.empty());
    QCOMPARE(stack.size(), std::size_t{0});
}

void TestValueStack::copiesAreIndependent() {
    ValueStack original = stackOf({3, 2, 1});
    ValueStack copy = original;
    QVERIFY(copy.sharesWith(original));

    // From here the two stacks differ only above the common 2 and 3: the copy loses 1 and gains 9
    // and 8, while the original gains 0.
    copy.pop();
    copy.push(9);
    copy.push(8);
    original.push(0);

    QCOMPARE(valuesText(original), valuesText(QList<double>{0, 1, 2, 3}));
    QCOMPARE(valuesText(copy), valuesText(QList<double>{8, 9, 2, 3}));

    {
        // Keeps the values alive while copy is cleared, then goes away at the end of the scope.
        // The original must survive that too, as it began with the same chain.
        const ValueStack doomed = copy;
        copy.clear();
        QCOMPARE(valuesText(doomed), valuesText(QList<double>{8, 9, 2, 3}));
    }
    QCOMPARE(valuesText(original), valuesText(QList<double>{0, 1, 2, 3}));
}

void TestValueStack::assignment() {
    ValueStack a = stackOf({1, 2});
    const ValueStack& self = a;
    a = self;
    QCOMPARE(valuesText(a), valuesText(QList<double>{2, 1}));
    ValueStack& alias = a;
    a = std::move(alias);
    QCOMPARE(a.size(), std::size_t{2});

    ValueStack b = stackOf({5});
    b = a;
    QVERIFY(b.sharesWith(a));
    QCOMPARE(b.size(), std::size_t{2});

    ValueStack c = std::move(b);
    // A moved-from stack must be empty, which is more than the valid but unspecified state that
    // standard library types usually promise.
    QVERIFY(b.empty());
    QCOMPARE(valuesText(c), valuesText(QList<double>{2, 1}));
    a = std::move(c);
    QVERIFY(c.empty());
    QCOMPARE(valuesText(a), valuesText(QList<double>{2, 1}));
}

void TestValueStack::popOfASharedTop() {
    ValueStack a = stackOf({1, 2, 3});
    ValueStack b = a;
    a.pop();
    a.pop();
    QCOMPARE(valuesText(a), valuesText(QList<double>{1}));
    // Drops the last hold on 3 and 2, which a has already popped, but 1 below them still belongs
    // to a.
    b = ValueStack();
    QCOMPARE(valuesText(a), valuesText(QList<double>{1}));
    a.pop();
    QVERIFY(a.empty());
}

void TestValueStack::rollMovesTheDeepestValue_data() {
    QTest::addColumn<QList<double>>("before");
    QTest::addColumn<int>("rolls");
    QTest::addColumn<QList<double>>("after");

    QTest::newRow("empty") << QList<double>{} << 1 << QList<double>{};
    QTest::newRow("one value") << QList<double>{1} << 1 << QList<double>{1};
    QTest::newRow("two values swap") << QList<double>{1, 2} << 1 << QList<double>{2, 1};
    QTest::newRow("three values") << QList<double>{1, 2, 3} << 1 << QList<double>{3, 1, 2};
    QTest::newRow("twice") << QList<double>{1, 2, 3, 4} << 2 << QList<double>{3, 4, 1, 2};
    QTest::newRow("a full turn") << QList<double>{1, 2, 3} << 3 << QList<double>{1, 2, 3};
    // Three rolls restore the order of three values, so seven act like one.
    QTest::newRow("two full turns and one")
        << QList<double>{1, 2, 3} << 7 << QList<double>{3, 1, 2};
}

void TestValueStack::rollMovesTheDeepestValue() {
    QFETCH(QList<double>, before);
    QFETCH(int, rolls);
    QFETCH(QList<double>, after);

    ValueStack stack;
    // The lists start at the top, so the values are pushed in reverse.
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
        stack.push(*it);
    }
    for (int i = 0; i < rolls; ++i) {
        stack.roll();
    }
    QCOMPARE(stack.size(), std::size_t(after.size()));
    QCOMPARE(valuesText(stack), valuesText(after));
    for (qsizetype i = 0; i < after.size(); ++i) {
        QCOMPARE(stack.at(std::size_t(i)), after[i]);
    }
}

void TestValueStack::rollSharesTheChain() {
    const ValueStack original = stackOf({4, 3, 2, 1});
    ValueStack rolled = original;
    rolled.roll();
    QVERIFY(!rolled.sharesWith(original));
    QCOMPARE(valuesText(original), valuesText(QList<double>{1, 2, 3, 4}));
    QCOMPARE(valuesText(rolled), valuesText(QList<double>{4, 1, 2, 3}));

    // Below the new top lies the original chain, read to one level less.
    ValueStack below = rolled;
    below.pop();
    QCOMPARE(valuesText(below), valuesText(QList<double>{1, 2, 3}));
    // The original still reads 4 at its end and this stack does not, so sharing has to mean equal
    // depth as well as a common chain.
    QVERIFY(!below.sharesWith(original));
    below.push(0);
    QCOMPARE(valuesText(below), valuesText(QList<double>{0, 1, 2, 3}));
    QCOMPARE(valuesText(original), valuesText(QList<double>{1, 2, 3, 4}));
}

void TestValueStack::stackAfterRollKeepsItsDepth() {
    ValueStack stack = stackOf({3, 2, 1});
    stack.roll();
    stack.pop();
    stack.pop();
    QCOMPARE(valuesText(stack), valuesText(QList<double>{2}));
    // The rolled 3 was popped from the top, but the chain may still hold it below 2. Iteration
    // must therefore stop at the stack's size and not at the end of the chain.
    QCOMPARE(std::distance(stack.begin(), stack.end()), std::ptrdiff_t{1});
    stack.pop();
    QVERIFY(stack.empty());
    QVERIFY(stack.begin() == stack.end());
    stack.push(7);
    QCOMPARE(valuesText(stack), valuesText(QList<double>{7}));
}

void TestValueStack::deepStackIsReleasedWithoutRecursion() {
    auto stack = std::make_unique<ValueStack>();
    for (std::size_t i = 0; i < Million; ++i) {
        stack->push(double(i));
    }
    QCOMPARE(stack->size(), Million);
    QCOMPARE(stack->at(Million - 1), 0.0);
    // Releases the chain through the destructor; the second stack below does it through clear().
    stack.reset();

    ValueStack cleared;
    for (std::size_t i = 0; i < Million; ++i) {
        cleared.push(double(i));
    }
    cleared.clear();
    QVERIFY(cleared.empty());
}

void TestValueStack::deepStackWithSharedTailsIsReleased() {
    ValueStack base;
    for (std::size_t i = 0; i < Million; ++i) {
        base.push(double(i));
    }
    // The branch swaps the top 999,999 for -1 and keeps the tail in common with base. Two rolls
    // then bring up 0 and 1, giving 1, 0, -1, 999,998 and so on. Clearing base must free only what
    // the branch does not use.
    ValueStack branch = base;
    branch.pop();
    branch.push(-1);
    branch.roll();
    branch.roll();
    base.clear();
    QCOMPARE(branch.size(), Million);
    QCOMPARE(branch.top(), 1.0);
    QCOMPARE(branch.at(1), 0.0);
    QCOMPARE(branch.at(2), -1.0);
    QCOMPARE(branch.at(3), double(Million - 2));
    branch = ValueStack();
    QVERIFY(branch.empty());
}

void TestValueStack::allClearOnMillionValues() {
    auto engine = engineWithMillionValues();
    QCOMPARE(engine->stackDepth(), Million);
    QCOMPARE(engine->historyLength(), std::size_t{20});
    press(*engine, {"SWAP", "ROLL", "+"});

    engine->onButton("AC");

    QVERIFY(engine->stack().empty());
    QCOMPARE(engine->historyLength(), std::size_t{0});
}

void TestValueStack::destroyingEngineWithMillionValues() {
    auto engine = engineWithMillionValues();
    press(*engine, {"ROLL", "×", "DROP", "+/-"});
    // The operator and DROP each take one value away; ROLL and the sign change keep the depth.
    QCOMPARE(engine->stackDepth(), Million - 2);
    engine.reset();
    // Getting this far is the real result, since a call stack overflow during the release would
    // end the whole test program.
    QVERIFY(!engine);
}

QTEST_GUILESS_MAIN(TestValueStack)
#include "test_value_stack.moc"
