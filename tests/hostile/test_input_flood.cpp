// A flood of keyboard events through the real window: the event loop must keep turning while
// it drains, and the calculator must end exactly where an engine fed the accepted labels ends.

#include "app/calculator_screen.h"
#include "app/orvane_app.h"
#include "app/preferences_store.h"
#include "engine/calculator_engine.h"
#include "engine/key_labels.h"
#include "keypad/key_event_adapter.h"
#include "keypad/key_mapping.h"
#include "keypad/key_shortcuts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace orvane;

namespace {

constexpr quint32 FloodSeed = 20261215;
constexpr int FloodEvents = 100000;
constexpr int EventsPerBatch = 250;
constexpr int TickMs = 50;
// A loop that stops turning for this long is stuck, not slow.
constexpr qint64 MaxTickGapMs = 1000;

struct KeyDef {
    Qt::Key key;
    const char* text;
    int weight;
};

// The keys of the flood and how often each comes: digits most, so that numbers get typed.
constexpr KeyDef FloodKeys[] = {
    {Qt::Key_0, "0", 6},         {Qt::Key_1, "1", 6},         {Qt::Key_2, "2", 6},
    {Qt::Key_3, "3", 6},         {Qt::Key_4, "4", 6},         {Qt::Key_5, "5", 6},
    {Qt::Key_6, "6", 6},         {Qt::Key_7, "7", 6},         {Qt::Key_8, "8", 6},
    {Qt::Key_9, "9", 6},         {Qt::Key_Period, ".", 5},    {Qt::Key_E, "e", 3},
    {Qt::Key_Plus, "+", 5},      {Qt::Key_Minus, "-", 5},     {Qt::Key_Asterisk, "*", 5},
    {Qt::Key_Slash, "/", 5},     {Qt::Key_Return, "\r", 10},  {Qt::Key_Backspace, "\b", 4},
    {Qt::Key_Escape, "\x1b", 1}, {Qt::Key_Delete, "\x7f", 3},
};

// One seeded event of the flood: a press (some auto-repeated, some from the keypad, some with
// Control or Alt held), or the release of a key.
std::unique_ptr<QKeyEvent> floodEvent(QRandomGenerator& rng) {
    int total = 0;
    for (const KeyDef& k : FloodKeys) {
        total += k.weight;
    }
    int pick = static_cast<int>(rng.bounded(total));
    const KeyDef* def = &FloodKeys[0];
    for (const KeyDef& k : FloodKeys) {
        if (pick < k.weight) {
            def = &k;
            break;
        }
        pick -= k.weight;
    }
    Qt::KeyboardModifiers mods;
    const quint32 roll = rng.bounded(100);
    if (roll < 6) {
        mods |= Qt::ControlModifier; // must be refused
    } else if (roll < 8) {
        mods |= Qt::AltModifier; // must be refused
    } else if (roll < 20) {
        mods |= Qt::KeypadModifier;
    } else if (roll < 25) {
        mods |= Qt::ShiftModifier; // does not matter
    }
    const bool release = rng.bounded(100) < 30;
    const bool autoRepeat = !release && rng.bounded(100) < 8;
    return std::make_unique<QKeyEvent>(release ? QEvent::KeyRelease : QEvent::KeyPress, def->key,
                                       mods, QString::fromLatin1(def->text), autoRepeat);
}

// The key whose shortcut a press is (Ctrl+Delete is AC), auto-repeated or not. Only keys that
// never refuse a tap have shortcuts among the flood's keys.
std::optional<std::string_view> shortcutLabel(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress) {
        return std::nullopt;
    }
    const QKeySequence pressed(event.keyCombination());
    for (const std::string_view label : keys::All) {
        const std::string_view shortcut = detail::keyShortcut(label);
        if (!shortcut.empty() &&
            QKeySequence::fromString(QString::fromUtf8(shortcut.data(), qsizetype(shortcut.size())),
                                     QKeySequence::PortableText) == pressed) {
            return label;
        }
    }
    return std::nullopt;
}

std::vector<std::uint64_t> stackBits(const ValueStack& stack) {
    std::vector<std::uint64_t> bits;
    for (const Number held : stack) {
        const double v = held.binaryValue();
        bits.push_back(std::bit_cast<std::uint64_t>(v));
    }
    return bits;
}

std::vector<std::uint64_t> memoryBits(const MemoryRegisters& memory) {
    std::vector<std::uint64_t> bits;
    for (const auto& r : memory) {
        bits.push_back(r ? std::bit_cast<std::uint64_t>(r->binaryValue())
                         : 0x7ff4'dead'beef'0000ULL);
    }
    return bits;
}

} // namespace

class TestInputFlood : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void floodThroughWindowMatchesEngine();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<OrvaneApp> app_;
};

void TestInputFlood::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    PreferencesStore::useFileForShared(dir_->filePath(QStringLiteral("Orvane.conf")));
}

void TestInputFlood::cleanup() {
    app_.reset();
    PreferencesStore::useFileForShared(QString());
    dir_.reset();
}

void TestInputFlood::floodThroughWindowMatchesEngine() {
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    bool loaded = false;
    PreferencesStore::obtainShared(this, [&](PreferencesStore&) { loaded = true; });
    QTRY_VERIFY(loaded); // the stored settings are in; nothing else changes the screen now
    CalculatorScreen* screen = app_->screen();
    QWindow* window = app_->windowHandle();
    QVERIFY(window);

    CalculatorEngine expected;
    expected.setUndoLimit(screen->engine().undoLimit());
    const int refreshesBefore = screen->refreshCount();
    int accepted = 0;

    std::vector<qint64> ticks;
    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    ticker.setInterval(TickMs);
    connect(&ticker, &QTimer::timeout, this, [&] { ticks.push_back(clock.elapsed()); });
    ticker.start();

    // Posts the flood a batch at a time, from the loop itself, as a busy keyboard would.
    QRandomGenerator rng(FloodSeed);
    int posted = 0;
    QTimer feeder;
    feeder.setInterval(0);
    connect(&feeder, &QTimer::timeout, this, [&] {
        for (int i = 0; i < EventsPerBatch && posted < FloodEvents; ++i, ++posted) {
            auto event = floodEvent(rng);
            if (const auto label = acceptedKeyLabel(keyEventRecord(*event))) {
                expected.onButton(*label);
                ++accepted;
            } else if (const auto label = shortcutLabel(*event)) {
                expected.onButton(*label);
                ++accepted;
            }
            QCoreApplication::postEvent(window, event.release());
        }
        if (posted == FloodEvents) {
            feeder.stop();
        }
    });
    feeder.start();

    QTRY_VERIFY_WITH_TIMEOUT(
        posted == FloodEvents && screen->refreshCount() - refreshesBefore == accepted, 25000);
    // Nothing is left to come: one refresh per accepted key, none for the refused ones.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(screen->refreshCount() - refreshesBefore, accepted);
    const qint64 floodMs = clock.elapsed();
    ticker.stop();

    qint64 maxGap = ticks.empty() ? floodMs : ticks.front();
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        maxGap = std::max(maxGap, ticks[i] - ticks[i - 1]);
    }
    qInfo("%d events (%d accepted) in %lld ms; %zu ticks, longest gap %lld ms; "
          "stack depth %zu, history %zu",
          FloodEvents, accepted, floodMs, ticks.size(), maxGap, expected.stackDepth(),
          expected.historyLength());
    QVERIFY2(maxGap < MaxTickGapMs,
             qPrintable(QStringLiteral("the loop stood still for %1 ms").arg(maxGap)));
    QVERIFY(accepted > FloodEvents / 2);
    QVERIFY(accepted < FloodEvents);

    const CalculatorEngine& actual = screen->engine();
    QCOMPARE(stackBits(actual.stack()), stackBits(expected.stack()));
    QCOMPARE(actual.buffer(), expected.buffer());
    QCOMPARE(actual.entering(), expected.entering());
    QCOMPARE(actual.expMode(), expected.expMode());
    QCOMPARE(actual.mantissa(), expected.mantissa());
    QCOMPARE(actual.exponent(), expected.exponent());
    QCOMPARE(actual.storeMode(), expected.storeMode());
    QCOMPARE(actual.clearMode(), expected.clearMode());
    QCOMPARE(memoryBits(actual.memory()), memoryBits(expected.memory()));
    QCOMPARE(actual.historyLength(), expected.historyLength());
    for (std::size_t i = 0; i < expected.historyLength(); ++i) {
        QCOMPARE(stackBits(actual.historyEntry(i)), stackBits(expected.historyEntry(i)));
    }
}

QTEST_MAIN(TestInputFlood)
#include "test_input_flood.moc"
