#include "app/calculator_screen.h"
#include "app/first_frame_wait.h"
#include "app/orvane_app.h"
#include "app/preferences_store.h"

#include <QFile>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

using namespace orvane;

namespace {

// A window that counts the frames it painted.
class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// What `probe` gives when the watched object gets its first event of `type`.
class FirstEventProbe : public QObject {
public:
    FirstEventProbe(QEvent::Type type, std::function<int()> probe)
        : type_(type)
        , probe_(std::move(probe)) {}

    std::optional<int> atFirst;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_ && !atFirst) {
            atFirst = probe_();
        }
        return false;
    }

private:
    QEvent::Type type_;
    std::function<int()> probe_;
};

} // namespace

// Runs on a real X server, where a window is exposed some time after it is shown, as on a
// desktop; the offscreen platform exposes it at once.
class TestFirstFrameWait : public QObject {
    Q_OBJECT

private slots:
    void runsRightAfterTheFirstFrame();
    void runsFromTheEventLoopWhenTheWindowIsNotShown();
    void neverRunsWhenTheWindowGoesFirst();
    void rootLoadsTheSettingsAfterItsFirstFrame();
};

void TestFirstFrameWait::runsRightAfterTheFirstFrame() {
    CountingWindow window;
    window.resize(200, 200);
    std::optional<int> paintsWhenRun;
    bool exposedWhenRun = false;
    new FirstFrameWait(&window, [&] {
        paintsWhenRun = window.paints;
        exposedWhenRun = window.windowHandle()->isExposed();
    });
    window.show();
    QVERIFY(!paintsWhenRun);
    QTRY_VERIFY(paintsWhenRun);
    QVERIFY(exposedWhenRun);
    QCOMPARE(*paintsWhenRun, 1);
}

void TestFirstFrameWait::runsFromTheEventLoopWhenTheWindowIsNotShown() {
    QWidget window;
    int runs = 0;
    new FirstFrameWait(&window, [&] { ++runs; });
    QCOMPARE(runs, 0); // never during the call
    QTRY_COMPARE(runs, 1);
    // Once only, also when the window is shown afterwards.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(runs, 1);
}

void TestFirstFrameWait::neverRunsWhenTheWindowGoesFirst() {
    auto window = std::make_unique<QWidget>();
    bool ran = false;
    auto owned = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = owned;
    new FirstFrameWait(window.get(), [&ran, owned = std::move(owned)] { ran = true; });
    window->show();
    window.reset();
    // What `then` holds goes with the window (the app root's hold on the settings load does).
    QVERIFY(watched.expired());
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    QTRY_VERIFY(turned);
    QVERIFY(!ran);
}

void TestFirstFrameWait::rootLoadsTheSettingsAfterItsFirstFrame() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Orvane.conf"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\nthemeMode=light\n");
    }
    PreferencesStore::useFileForShared(file);
    const int loadsBefore = PreferencesStore::sharedLoadsStarted();

    OrvaneApp root;
    FirstEventProbe firstPaint(QEvent::Paint,
                               [] { return PreferencesStore::sharedLoadsStarted(); });
    root.screen()->installEventFilter(&firstPaint);
    root.show();
    QTRY_VERIFY(firstPaint.atFirst);
    QCOMPARE(*firstPaint.atFirst, loadsBefore);

    QTRY_COMPARE(PreferencesStore::sharedLoadsStarted(), loadsBefore + 1);
    QTRY_COMPARE(root.themeMode(), ThemeSetting::light);
    PreferencesStore::useFileForShared(QString());
}

QTEST_MAIN(TestFirstFrameWait)
#include "test_first_frame_wait.moc"
