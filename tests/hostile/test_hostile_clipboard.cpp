// The real app on a virtual X server pasting from clipboard owners that misbehave: one stopped
// with SIGSTOP (it never answers) and ones offering 10 MB and 100 MB; and quitting, with the
// clipboard its own, under a clipboard manager that never answers. Keys are typed with xdotool
// and a key counts as answered when the window's pixels change. What the app holds afterwards
// is read back through Ctrl+C and xclip -o.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#ifdef ORVANE_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// Far above a real start or key: only a hang goes past it.
constexpr int WaitMs = 15000;
// How long the app waits for a clipboard's owner.
constexpr int PasteTimeoutMs = 1000;

void endProcess(QProcess& p) {
    if (p.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(static_cast<pid_t>(p.processId()), SIGCONT);
    p.kill();
    p.waitForFinished(WaitMs);
}

std::unique_ptr<QProcess> startChild(const QString& program, const QStringList& args,
                                     const QProcessEnvironment& env = {},
                                     QProcess::ProcessChannelMode channels = {}) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(channels);
    if (!env.isEmpty()) {
        p->setProcessEnvironment(env);
    }
#ifdef Q_OS_LINUX
    // Children go with the test, also when the test is killed.
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    p->start(program, args);
    if (!p->waitForStarted(WaitMs)) {
        return nullptr;
    }
    return p;
}

// Runs a short tool to its end; its standard output, or nothing when it failed or hung.
std::optional<QByteArray> runTool(const QString& program, const QStringList& args,
                                  int timeoutMs = WaitMs) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

} // namespace

class TestHostileClipboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stoppedOwnerFreezesNothing();
    void hugeOwnerDelaysNoKey_data();
    void hugeOwnerDelaysNoKey();
    void hungManagerHoldsNoExit();

private:
    bool startApp();
    // Makes xclip own the clipboard with `text` and waits until it serves it.
    bool offer(const QByteArray& text);
    QImage grab() const;
    // Types `keys` (xdotool key names) and returns how long the window took to change, or -1
    // when it did not change within `withinMs`.
    qint64 typeAndTime(const QStringList& keys, int withinMs = WaitMs);
    // What the app copies with Ctrl+C: level 1, or the number being typed.
    QByteArray copiedByApp();

    QString xdotool_;
    QString xclip_;
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QProcess> app_;
    std::unique_ptr<QProcess> owner_;
    WId window_ = 0;
};

void TestHostileClipboard::initTestCase() {
    xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    xclip_ = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xdotool_.isEmpty() || xclip_.isEmpty()) {
        QSKIP("xdotool or xclip is not installed");
    }
}

void TestHostileClipboard::init() {
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    QVERIFY(startApp());
}

void TestHostileClipboard::cleanup() {
    if (owner_) {
        endProcess(*owner_);
    }
    owner_.reset();
    if (app_) {
        app_->terminate();
        if (!app_->waitForFinished(WaitMs)) {
            endProcess(*app_);
        }
    }
    app_.reset();
    home_.reset();
}

bool TestHostileClipboard::startApp() {
    const QDir root(home_->path());
    for (const char* sub : {"config", "data", "cache", "runtime"}) {
        root.mkpath(QLatin1StringView(sub));
    }
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home_->path());
    for (const char* sub : {"config", "data", "cache"}) {
        env.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(sub).toUpper()),
                   root.filePath(QLatin1StringView(sub)));
    }
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    app_ = startChild(QStringLiteral(ORVANE_BINARY), {}, env, QProcess::ForwardedErrorChannel);
    if (!app_) {
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (window_ = 0, waited.elapsed() < WaitMs) {
        const auto found =
            runTool(xdotool_, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--pid"), QString::number(app_->processId()),
                               QStringLiteral("--name"), QStringLiteral("^Orvane$")});
        window_ = found ? found->split('\n').constFirst().toULongLong() : 0;
        if (window_ != 0) {
            break;
        }
        QTest::qWait(50);
    }
    if (window_ == 0 || !runTool(xdotool_, {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                            QString::number(window_)})) {
        return false;
    }
    // The first frames are drawn once the window's image stops changing.
    QImage last = grab();
    for (int i = 0; i < 40; ++i) {
        QTest::qWait(50);
        const QImage now = grab();
        if (now == last && !now.isNull()) {
            return true;
        }
        last = now;
    }
    return false;
}

bool TestHostileClipboard::offer(const QByteArray& text) {
    // From a file: a pipe from this test would go at the pace of its event loop.
    const QString path = QDir(home_->path()).filePath(QStringLiteral("offered.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        return false;
    }
    file.close();
    owner_ = startChild(xclip_, {QStringLiteral("-quiet"), QStringLiteral("-i"),
                                 QStringLiteral("-selection"), QStringLiteral("clipboard"), path});
    if (!owner_) {
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < WaitMs) {
        // The list of targets is short whatever the text.
        const auto targets =
            runTool(xclip_,
                    {QStringLiteral("-o"), QStringLiteral("-selection"),
                     QStringLiteral("clipboard"), QStringLiteral("-t"), QStringLiteral("TARGETS")},
                    2000);
        if (targets && targets->contains("UTF8_STRING")) {
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

QImage TestHostileClipboard::grab() const {
    return QGuiApplication::primaryScreen()->grabWindow(window_).toImage();
}

qint64 TestHostileClipboard::typeAndTime(const QStringList& keys, int withinMs) {
    const QImage before = grab();
    QElapsedTimer timer;
    timer.start();
    if (!runTool(xdotool_, QStringList{QStringLiteral("key")} + keys)) {
        return -1;
    }
    while (timer.elapsed() < withinMs) {
        if (grab() != before) {
            return timer.elapsed();
        }
        QTest::qWait(1);
    }
    return -1;
}

QByteArray TestHostileClipboard::copiedByApp() {
    if (!runTool(xdotool_, {QStringLiteral("key"), QStringLiteral("ctrl+c")})) {
        return {};
    }
    QByteArray copied;
    for (int i = 0; i < 100 && copied.isEmpty(); ++i) {
        QTest::qWait(20);
        copied = runTool(xclip_,
                         {QStringLiteral("-o"), QStringLiteral("-selection"),
                          QStringLiteral("clipboard")},
                         2000)
                     .value_or(QByteArray());
    }
    return copied;
}

void TestHostileClipboard::stoppedOwnerFreezesNothing() {
    QVERIFY(offer("42"));
    QCOMPARE(::kill(static_cast<pid_t>(owner_->processId()), SIGSTOP), 0);

    QElapsedTimer sincePaste;
    sincePaste.start();
    // The 7 arrives while the paste waits for the stopped owner.
    const qint64 latency = typeAndTime({QStringLiteral("ctrl+v"), QStringLiteral("7")});
    qInfo("key typed after Ctrl+V answered in %lld ms", latency);
    QVERIFY2(latency >= 0 && latency < PasteTimeoutMs - 200,
             "the window did not answer a key while the paste waited");

    // Then the paste gives up, shows its notice, and changes nothing.
    const QImage typed = grab();
    QTRY_VERIFY_WITH_TIMEOUT(grab() != typed, 3 * PasteTimeoutMs);
    qInfo("the notice showed %lld ms after Ctrl+V", sincePaste.elapsed());
    QVERIFY(sincePaste.elapsed() < 3 * PasteTimeoutMs);

    // The stopped owner would hold up xclip -o as well.
    endProcess(*owner_);
    QCOMPARE(copiedByApp(), QByteArray("7"));
}

void TestHostileClipboard::hugeOwnerDelaysNoKey_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("10 MB") << qsizetype{10'000'000};
    QTest::newRow("100 MB") << qsizetype{100'000'000};
}

void TestHostileClipboard::hugeOwnerDelaysNoKey() {
    QFETCH(qsizetype, size);
    // The bare window's key latency, typed as below but with a chord that does nothing in place
    // of Ctrl+V.
    QList<qint64> bare;
    for (int i = 0; i < 5; ++i) {
        const qint64 t = typeAndTime({QStringLiteral("ctrl+b"), QStringLiteral("1")});
        QVERIFY(t >= 0);
        bare << t;
    }
    std::sort(bare.begin(), bare.end());

    QVERIFY(offer(QByteArray(size, '9')));
    // The refusal comes from the text's first bytes, well before the paste would give up.
    const qint64 refused = typeAndTime({QStringLiteral("ctrl+v")});
    qInfo("Ctrl+V refused the text in %lld ms", refused);
    QVERIFY(refused >= 0 && refused < PasteTimeoutMs - 200);
    QTest::qWait(200);
    QList<qint64> pasting;
    for (int i = 0; i < 3; ++i) {
        const qint64 t = typeAndTime({QStringLiteral("ctrl+v"), QStringLiteral("2")});
        QVERIFY(t >= 0);
        pasting << t;
        // The refusal's notice, and then the next round.
        QTest::qWait(200);
    }
    std::sort(pasting.begin(), pasting.end());
    qInfo("key latency: bare window median %lld ms (max %lld), right after Ctrl+V median %lld "
          "ms (max %lld)",
          bare[2], bare.last(), pasting[1], pasting.last());
    // Only a stall shows here: reading 10 MB whole took 150 ms and more.
    QVERIFY2(pasting[1] < bare[2] + 120, "a key waited for the huge clipboard");

    // The text is refused: the typed number is still what was typed.
    endProcess(*owner_);
    QCOMPARE(copiedByApp(), QByteArray("11111222"));
}

void TestHostileClipboard::hungManagerHoldsNoExit() {
#ifdef ORVANE_HAVE_XCB
    // A clipboard manager that never answers: this test owns CLIPBOARD_MANAGER on a
    // connection of its own and never reads it.
    xcb_connection_t* manager = xcb_connect(nullptr, nullptr);
    const auto closeManager = qScopeGuard([manager] { xcb_disconnect(manager); });
    QCOMPARE(xcb_connection_has_error(manager), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(manager)).data;
    const xcb_window_t window = xcb_generate_id(manager);
    xcb_create_window(manager, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "CLIPBOARD_MANAGER";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(manager, xcb_intern_atom(manager, 0, sizeof name - 1, name), nullptr);
    QVERIFY(atom != nullptr);
    xcb_set_selection_owner(manager, window, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    // A round trip: the selection is ours before the app looks.
    void* synced = xcb_get_input_focus_reply(manager, xcb_get_input_focus(manager), nullptr);
    QVERIFY(synced != nullptr);
    std::free(synced);

    // The clipboard is the app's.
    QVERIFY(runTool(xdotool_, {QStringLiteral("key"), QStringLiteral("5")}));
    QCOMPARE(copiedByApp(), QByteArray("5"));

    QElapsedTimer quitting;
    quitting.start();
    QVERIFY(runTool(xdotool_, {QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    QVERIFY(app_->waitForFinished(WaitMs));
    QCOMPARE(app_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(app_->exitCode(), 0);
    qInfo("the app ended %lld ms after Ctrl+Q", quitting.elapsed());
    // Qt alone waits five seconds for the manager.
    QVERIFY(quitting.elapsed() < 4000);
#else
    QSKIP("built without xcb");
#endif
}

QTEST_MAIN(TestHostileClipboard)
#include "test_hostile_clipboard.moc"
