// Bytes the engine holds across long key sequences, counted by replacing the global
// allocation functions of this test program.

#include "engine_test_support.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> liveBytes{0};
// Keeps the pointers handed out aligned as the default operator new promises.
constexpr std::size_t Header = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

} // namespace

void* operator new(std::size_t size) {
    void* const block = std::malloc(size + Header);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(block) = size;
    liveBytes += static_cast<long long>(size);
    return static_cast<char*>(block) + Header;
}

void operator delete(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    char* const block = static_cast<char*>(pointer) - Header;
    liveBytes -= static_cast<long long>(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept {
    ::operator delete(pointer);
}

using namespace orvane;
using namespace orvane::test;

class TestStackMemory : public QObject {
    Q_OBJECT

private slots:
    void heldBytesStayBounded_data();
    void heldBytesStayBounded();
};

void TestStackMemory::heldBytesStayBounded_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("rounds");

    const QStringList mixed{"ROLL", "SWAP", "ROLL", "DROP", "UNDO", "ROLL", "UNDO", "ROLL"};
    QTest::newRow("ROLL on 3 values") << 3 << QStringList{"ROLL"} << 1'000'000;
    QTest::newRow("ROLL with SWAP, DROP, UNDO on 3 values") << 3 << mixed << 200'000;
    QTest::newRow("ROLL with DROP and ENTER on 3 values")
        << 3 << QStringList{"ROLL", "ROLL", "DROP", "ENTER", "ROLL", "UNDO"} << 200'000;
    QTest::newRow("ROLL on 2,000 values") << 2000 << QStringList{"ROLL"} << 100'000;
    QTest::newRow("ROLL with SWAP, DROP, UNDO on 2,000 values") << 2000 << mixed << 20'000;
}

void TestStackMemory::heldBytesStayBounded() {
    QFETCH(int, depth);
    QFETCH(QStringList, keys);
    QFETCH(int, rounds);

    std::vector<std::string> labels;
    for (const QString& key : keys) {
        labels.push_back(key.toStdString());
    }
    CalculatorEngine engine;
    engine.setUndoLimit(20);
    for (int i = 1; i <= depth; ++i) {
        typeNumber(engine, static_cast<unsigned long long>(i));
        engine.onButton("ENTER");
    }
    // One round first, so that the undo history is as full as it will stay.
    for (int i = 0; i < 20; ++i) {
        for (const std::string& label : labels) {
            engine.onButton(label);
        }
    }
    const long long start = liveBytes;

    // At worst a snapshot keeps a chain that hides as many nodes as it shows, and the stack a
    // fresh copy of its values: three times the values. It must not grow with the keys.
    const long long bound = 3 * start + 4096;
    long long peak = start;
    for (int round = 1; round <= rounds; ++round) {
        for (const std::string& label : labels) {
            engine.onButton(label);
        }
        if (round % 1000 == 0) {
            peak = std::max<long long>(peak, liveBytes);
        }
    }
    QCOMPARE(engine.stackDepth(), std::size_t(depth));
    if (peak > bound) {
        QFAIL(qPrintable(
            QStringLiteral("held %1 bytes after starting with %2").arg(peak).arg(start)));
    }
}

QTEST_GUILESS_MAIN(TestStackMemory)
#include "test_stack_memory.moc"
