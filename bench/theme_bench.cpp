// The animated theme change, frame by frame: the UI thread's work for each frame (the blended
// palette going through the widget tree, then the repaint and its flush to the window), on the
// platform the program runs on (bench/ui_bench.sh runs it under Xvfb).
//
//   theme_bench [changes]     prints "frame_us N cpu_us N" per frame, then a summary;
//                             ORVANE_BENCH_DETAIL=1 also names the deliveries over 4 ms
#include "app/orvane_app.h"
#include "app/preferences_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// CPU time of the UI thread: what a frame costs without the time other processes took.
qint64 threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Adds up the time of every outermost event delivery; a tick of the theme animation starts a
// new frame, so each frame's figure is the tick and everything it caused until the next one.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        // Other threads (the preferences store's) deliver their own events; not a frame's work.
        if (QThread::currentThread() != thread()) {
            return QApplication::notify(receiver, event);
        }
        if (depth_++ > 0) {
            const bool r = QApplication::notify(receiver, event);
            --depth_;
            return r;
        }
        QElapsedTimer t;
        t.start();
        const qint64 cpuStart = threadCpuNs();
        const bool r = QApplication::notify(receiver, event);
        --depth_;
        if (counting_ && !frames_.empty()) {
            const qint64 ns = t.nsecsElapsed();
            frames_.back() += ns;
            cpuFrames_.back() += threadCpuNs() - cpuStart;
            if (detail_ && ns > 4'000'000) {
                std::fprintf(stderr, "frame %zu: %.2f ms in event %d to %s\n", frames_.size(),
                             ns / 1e6, int(event->type()), receiver->metaObject()->className());
            }
        }
        return r;
    }

    void startFrame() {
        frames_.push_back(0);
        cpuFrames_.push_back(0);
    }
    void setCounting(bool on) { counting_ = on; }
    const std::vector<qint64>& frames() const { return frames_; }
    const std::vector<qint64>& cpuFrames() const { return cpuFrames_; }

private:
    // ORVANE_BENCH_DETAIL=1 names the deliveries that take long.
    const bool detail_ = qEnvironmentVariableIntValue("ORVANE_BENCH_DETAIL") != 0;
    int depth_ = 0;
    bool counting_ = false;
    std::vector<qint64> frames_;
    std::vector<qint64> cpuFrames_;
};

void runFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QApplication::setStyle(QStringLiteral("Fusion"));
    TimedApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The user's own settings stay untouched.
    QTemporaryDir dir;
    orvane::PreferencesStore::useFileForShared(dir.filePath(QStringLiteral("Orvane.conf")));

    orvane::OrvaneApp root;
    root.show();
    runFor(500);

    auto* animation = root.findChild<QVariantAnimation*>();
    if (!animation) {
        std::fputs("theme_bench: no theme animation found\n", stderr);
        return 1;
    }
    QObject::connect(animation, &QVariantAnimation::valueChanged, &app,
                     [&app] { app.startFrame(); });

    QElapsedTimer wall;
    wall.start();
    app.setCounting(true);
    for (int i = 0; i < changes; ++i) {
        root.onThemeModeChanged(i % 2 == 0 ? orvane::ThemeSetting::light
                                           : orvane::ThemeSetting::dark);
        while (animation->state() == QAbstractAnimation::Running) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        runFor(50);
    }
    app.setCounting(false);

    std::vector<qint64> frames = app.frames();
    std::vector<qint64> cpu = app.cpuFrames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::printf("frame_us %lld cpu_us %lld\n", static_cast<long long>(frames[i] / 1000),
                    static_cast<long long>(cpu[i] / 1000));
    }
    if (frames.empty()) {
        return 1;
    }
    const auto summary = [](const char* what, std::vector<qint64> v) {
        std::sort(v.begin(), v.end());
        const auto at = [&v](double q) {
            return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))] / 1e6;
        };
        const auto over8 =
            std::count_if(v.begin(), v.end(), [](qint64 ns) { return ns > 8'000'000; });
        std::printf("  %-9s median %.2f ms, p90 %.2f ms, max %.2f ms, over 8 ms: %lld of %zu\n",
                    what, at(0.5), at(0.9), v.back() / 1e6, static_cast<long long>(over8),
                    v.size());
    };
    std::printf("theme changes %d, %.1f frames each; UI-thread work per frame:\n", changes,
                double(frames.size()) / changes);
    summary("wall", frames);
    summary("CPU", cpu);
    return 0;
}
