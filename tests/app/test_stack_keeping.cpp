// The stack kept between runs, seen from the screen: off by default and then no file; on, each
// change is in the file within a second and comes back at the next start; an unreadable file
// starts the app empty with one message; two windows; turning the option off deletes the file.

#include "app/calculator_screen.h"
#include "app/preferences_store.h"
#include "app/settings.h"
#include "app/stack_keeper.h"
#include "app/state_file.h"
#include "app_test_support.h"
#include "display/stack_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvane;

namespace {

QStringList stackText(const CalculatorEngine& engine) {
    QStringList out;
    for (const Number held : engine.stack()) {
        const double v = held.binaryValue();
        out << QString::number(v, 'g', 17);
    }
    return out;
}

void press(CalculatorScreen& screen, const QStringList& keys) {
    for (const QString& key : keys) {
        screen.onButton(key.toStdString());
    }
}

QString topText(const CalculatorEngine& engine) {
    char out[number::TextCapacity];
    return QString::fromLatin1(out, number::writeExact(engine.stack().top(), out) - out);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestStackKeeping : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void optionOffLeavesNoFile();
    void stateComesBackAtNextStart();
    void eachChangeIsSavedWithinASecond();
    void turningOptionOffDeletesFileAndOnSavesAtOnce();
    void unreadableFileStartsEmptyOnceSaidAndSetAside();
    void twoWindowsKeepTheirOwnAndLastSaveWins();
    void changeDuringTheReadIsSavedAfterIt();
    void failedSaveIsTriedAgain();
    void modelSwitchIsKeptAsShown();

private:
    // A screen on the test's settings file, once its stored settings are in force.
    std::unique_ptr<CalculatorScreen> makeScreen();
    void storeKeepStack(bool on);
    QString stateFile() const { return detail::stateFilePath(prefsPath_); }

    std::unique_ptr<QTemporaryDir> dir_;
    QString prefsPath_;
};

void TestStackKeeping::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    prefsPath_ = dir_->filePath(QStringLiteral("Orvane.conf"));
    PreferencesStore::useFileForShared(prefsPath_);
}

void TestStackKeeping::cleanup() {
    PreferencesStore::useFileForShared(QString());
    dir_.reset();
}

std::unique_ptr<CalculatorScreen> TestStackKeeping::makeScreen() {
    // A new run: the shared store reads the file afresh.
    PreferencesStore::useFileForShared(prefsPath_);
    auto screen = std::make_unique<CalculatorScreen>(ThemeSetting::dark, nullptr, nullptr);
    screen->resize(360, 640);
    screen->show();
    bool loaded = false;
    PreferencesStore::obtainShared(screen.get(), [&](PreferencesStore&) { loaded = true; });
    if (!QTest::qWaitFor([&] { return loaded; }) || !test::eventLoopTurn()) {
        return nullptr;
    }
    return screen;
}

void TestStackKeeping::storeKeepStack(bool on) {
    auto store = PreferencesStore::openFile(prefsPath_);
    QVERIFY(store);
    store->writeBool(prefkeys::KeepStack, on);
    QVERIFY(store->flush());
}

void TestStackKeeping::optionOffLeavesNoFile() {
    auto screen = makeScreen();
    QVERIFY(screen);
    QVERIFY(!screen->settings().keepStack);
    press(*screen, {"1", "ENTER", "2", "+", "STO", "M1"});
    QVERIFY(screen->stackKeeper().flush());
    screen.reset();
    QVERIFY(!QFileInfo::exists(stateFile()));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList());

    screen = makeScreen();
    QCOMPARE(screen->engine().stackDepth(), std::size_t(0));
}

void TestStackKeeping::stateComesBackAtNextStart() {
    storeKeepStack(true);
    auto screen = makeScreen();
    QVERIFY(screen);
    const QStringList keys = {"7", "ENTER", "STO", "M2", "1", "÷", "0", "÷", "3", "+/-", "ENTER"};
    press(*screen, keys);
    press(*screen, {"4"});
    const QStringList stack = stackText(screen->engine());
    const MemoryRegisters memory = screen->engine().memory();
    const std::size_t history = screen->engine().historyLength();
    const std::optional<Number> lastX = screen->engine().lastX();
    QVERIFY(lastX);
    // Closing saves the last change at once, typed number aside: it is not part of the state.
    screen.reset();

    screen = makeScreen();
    QTRY_COMPARE(stackText(screen->engine()), stack);
    QCOMPARE(screen->engine().memory(), memory);
    QCOMPARE(screen->engine().historyLength(), history);
    QCOMPARE(screen->engine().lastX(), lastX);
    QVERIFY(!screen->engine().entering());
    QVERIFY(!screen->display()->messageLabel()->isVisible());
    // The history is whole: UNDO walks back as it would have in the first run.
    CalculatorEngine reference;
    for (const QString& key : keys) {
        reference.onButton(key.toStdString());
    }
    for (int i = 0; i < 3; ++i) {
        press(*screen, {"UNDO"});
        reference.onButton("UNDO");
        QCOMPARE(stackText(screen->engine()), stackText(reference));
    }
}

void TestStackKeeping::eachChangeIsSavedWithinASecond() {
    storeKeepStack(true);
    auto screen = makeScreen();
    QVERIFY(screen);
    StackKeeper& keeper = screen->stackKeeper();
    QTRY_VERIFY(keeper.enabled());
    const auto saved = [this] {
        QStringList out;
        auto loaded = detail::StateFile(stateFile()).load();
        for (const Number held : loaded.state.stack) {
            const double v = held.binaryValue();
            out << QString::number(v, 'g', 17);
        }
        return out;
    };
    for (const QString& key : QStringList{"5", "ENTER", "6", "×", "STO", "M1", "DROP"}) {
        QElapsedTimer clock;
        clock.start();
        press(*screen, {key});
        QTRY_COMPARE_WITH_TIMEOUT(saved(), stackText(screen->engine()), 1000);
        QVERIFY(clock.elapsed() < 1000);
    }
    // Keys in a burst are saved together, not once each.
    const int before = keeper.savesWritten();
    for (int i = 0; i < 50; ++i) {
        press(*screen, {"ENTER"});
    }
    QTRY_VERIFY_WITH_TIMEOUT(keeper.savesWritten() > before, 1000);
    QVERIFY(keeper.flush());
    QVERIFY(keeper.savesWritten() - before < 5);
}

void TestStackKeeping::turningOptionOffDeletesFileAndOnSavesAtOnce() {
    auto screen = makeScreen();
    QVERIFY(screen);
    press(*screen, {"4", "2", "ENTER"});
    Settings values = screen->settings();
    values.keepStack = true;
    screen->changeSetting(values, Setting::keepStack);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(stateFile()), 1000);
    QVERIFY(test::waitForSharedStore(screen.get()));
    QCOMPARE(PreferencesStore::openFile(prefsPath_)->readBool(prefkeys::KeepStack), true);

    values.keepStack = false;
    screen->changeSetting(values, Setting::keepStack);
    press(*screen, {"ENTER"});
    QVERIFY(screen->stackKeeper().flush());
    QVERIFY(!QFileInfo::exists(stateFile()));
    QVERIFY(test::waitForSharedStore(screen.get()));
    screen.reset();
    QVERIFY(!QFileInfo::exists(stateFile()));
    // The state file is never in the settings file.
    QVERIFY(!readFile(prefsPath_).contains("42"));

    screen = makeScreen();
    QCOMPARE(screen->engine().stackDepth(), std::size_t(0));
}

void TestStackKeeping::unreadableFileStartsEmptyOnceSaidAndSetAside() {
    storeKeepStack(true);
    const QByteArray garbage = "orvane-state 1\nmodel binary\nlastx 1\nmem";
    {
        QFile f(stateFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    auto screen = makeScreen();
    QVERIFY(screen);
    QLabel* message = screen->display()->messageLabel();
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->text(), QString::fromLatin1(CalculatorScreen::UnreadableStateMessage));
    QCOMPARE(screen->engine().stackDepth(), std::size_t(0));
    const QStringList aside =
        QDir(dir_->path()).entryList({QStringLiteral("Orvane.state.unreadable-*")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(dir_->filePath(aside.front())), garbage);

    press(*screen, {"9", "ENTER"});
    screen.reset();
    screen = makeScreen();
    QTRY_COMPARE(stackText(screen->engine()), QStringList{"9"});
    QVERIFY(!screen->display()->messageLabel()->isVisible());
    // The bad file stays as it was, beside the good one.
    QCOMPARE(readFile(dir_->filePath(aside.front())), garbage);
}

void TestStackKeeping::twoWindowsKeepTheirOwnAndLastSaveWins() {
    storeKeepStack(true);
    auto first = makeScreen();
    auto second = makeScreen();
    QVERIFY(first && second);
    QTRY_VERIFY(first->stackKeeper().enabled() && second->stackKeeper().enabled());
    press(*first, {"1", "ENTER"});
    press(*second, {"2", "ENTER", "3", "ENTER"});
    QVERIFY(first->stackKeeper().flush());
    QVERIFY(second->stackKeeper().flush());
    QCOMPARE(stackText(first->engine()), QStringList{"1"});
    QCOMPARE(stackText(second->engine()), (QStringList{"3", "2"}));
    press(*first, {"4", "ENTER"});
    QVERIFY(first->stackKeeper().flush());
    // The second closes without a change left to save: the first's save is the last.
    second.reset();
    first.reset();

    auto next = makeScreen();
    QTRY_COMPARE(stackText(next->engine()), (QStringList{"4", "1"}));
}

void TestStackKeeping::changeDuringTheReadIsSavedAfterIt() {
    EngineState saved;
    for (int i = 0; i < 100000; ++i) {
        saved.stack.push(i);
    }
    QVERIFY(detail::StateFile(stateFile()).save(*detail::stateText(saved)));
    EngineState now;
    now.stack.push(42);
    StackKeeper keeper(prefsPath_, [&] { return now; });
    std::optional<std::size_t> depth;
    int savesBefore = -1;
    keeper.start([&](StackKeeper::Loaded loaded) {
        depth = loaded.state ? loaded.state->stack.size() : 0;
        savesBefore = keeper.savesWritten();
    });
    // A key at once: its save waits until the file has been read.
    keeper.changed();
    QTRY_VERIFY(depth);
    QCOMPARE(*depth, std::size_t(100000));
    QCOMPARE(savesBefore, 0);
    // Once read, the change is saved.
    QTRY_COMPARE_WITH_TIMEOUT(keeper.savesWritten(), 1, 1000);
    QCOMPARE(detail::StateFile(stateFile()).load().state.stack.size(), std::size_t(1));
}

void TestStackKeeping::failedSaveIsTriedAgain() {
    // A file where the settings folder should be: nothing can be written there, even as root.
    const QString blocker = dir_->filePath(QStringLiteral("config"));
    {
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    EngineState now;
    now.stack.push(5);
    StackKeeper keeper(blocker + QStringLiteral("/Orvane.conf"), [&] { return now; });
    keeper.setEnabled(true);
    QTest::qWait(static_cast<int>(StackKeeper::SaveDelay.count()) * 3);
    QCOMPARE(keeper.savesWritten(), 0);
    QVERIFY(QFile::remove(blocker));
    QTRY_COMPARE_WITH_TIMEOUT(keeper.savesWritten(), 1,
                              static_cast<int>(StackKeeper::RetryDelay.count()) + 2000);
    QCOMPARE(detail::StateFile(blocker + QStringLiteral("/Orvane.state")).load().state.stack.top(),
             5.0);
}

// A switch of the number model changes the kept values as a key does: a third taken through the
// binary model and back keeps the sixteen digits of its double at the next start, as shown.
void TestStackKeeping::modelSwitchIsKeptAsShown() {
    storeKeepStack(true);
    auto screen = makeScreen();
    QVERIFY(screen);
    QTRY_VERIFY(screen->stackKeeper().enabled());
    Settings values = screen->settings();
    const auto switchTo = [&](NumberModel model) {
        values.numberModel = model;
        screen->changeSetting(values, Setting::numberModel);
    };
    switchTo(NumberModel::decimal);
    press(*screen, {"1", "ENTER", "3", "÷"});
    const QString third = QStringLiteral("0.3333333333333333333333333333333333");
    QCOMPARE(topText(screen->engine()), third);
    QTRY_VERIFY(readFile(stateFile()).contains(third.toLatin1()));
    QVERIFY(screen->stackKeeper().flush());
    switchTo(NumberModel::binary);
    switchTo(NumberModel::decimal);
    QCOMPARE(topText(screen->engine()), QStringLiteral("0.3333333333333333"));
    QVERIFY(test::waitForSharedStore(screen.get()));
    screen.reset();

    screen = makeScreen();
    QVERIFY(screen);
    QTRY_COMPARE(screen->engine().stackDepth(), std::size_t(1));
    QCOMPARE(screen->engine().numberModel(), NumberModel::decimal);
    QCOMPARE(topText(screen->engine()), QStringLiteral("0.3333333333333333"));
}

QTEST_MAIN(TestStackKeeping)
#include "test_stack_keeping.moc"
