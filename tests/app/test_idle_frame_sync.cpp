#include "app/idle_frame_sync.h"

#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace orvane;

// Runs on a real X server: what the server shows is read back and compared with what the
// widgets paint, so a wait taken at the wrong time or over the wrong area would show.
class TestIdleFrameSync : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void waitsAfterEachFrame();
    void serverShowsEachFrame_data();
    void serverShowsEachFrame();

private:
    // What the X server holds for the window, and what the widgets paint.
    QImage onServer() const {
        return window_->screen()
            ->grabWindow(window_->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage painted() const {
        return window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    void waitForIdleSync() {
        const int before = sync_->syncs();
        QTRY_VERIFY(sync_->syncs() > before);
    }

    std::unique_ptr<QWidget> window_;
    QLabel* label_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    IdleFrameSync* sync_ = nullptr;
};

void TestIdleFrameSync::initTestCase() {
    if (!IdleFrameSync::wanted()) {
        QSKIP("needs Qt's X11 platform");
    }
}

void TestIdleFrameSync::init() {
    window_ = std::make_unique<QWidget>();
    window_->resize(240, 320);
    auto* layout = new QVBoxLayout(window_.get());
    label_ = new QLabel(QStringLiteral("0"));
    layout->addWidget(label_);
    scroll_ = new QScrollArea;
    auto* content = new QWidget;
    auto* lines = new QVBoxLayout(content);
    for (int i = 0; i < 40; ++i) {
        lines->addWidget(new QLabel(QStringLiteral("line %1").arg(i)));
    }
    scroll_->setWidget(content);
    layout->addWidget(scroll_, 1);
    sync_ = new IdleFrameSync(window_.get());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestIdleFrameSync::cleanup() {
    window_.reset();
}

void TestIdleFrameSync::waitsAfterEachFrame() {
    for (int i = 1; i <= 3; ++i) {
        label_->setText(QString::number(i));
        waitForIdleSync();
    }
    // Nothing painted, nothing to wait for.
    const int settled = sync_->syncs();
    QTest::qWait(50);
    QCOMPARE(sync_->syncs(), settled);
}

void TestIdleFrameSync::serverShowsEachFrame_data() {
    QTest::addColumn<bool>("scrollFirst");
    QTest::newRow("repaints in place") << false;
    // Scrolling moves pixels on the server; later frames must not bring back the old ones.
    QTest::newRow("after a scroll") << true;
}

void TestIdleFrameSync::serverShowsEachFrame() {
    QFETCH(bool, scrollFirst);
    if (scrollFirst) {
        scroll_->verticalScrollBar()->setValue(60);
        waitForIdleSync();
    }
    for (int i = 1; i <= 4; ++i) {
        label_->setText(QStringLiteral("value %1").arg(i * 1111));
        waitForIdleSync();
        QCOMPARE(onServer(), painted());
    }
    scroll_->verticalScrollBar()->setValue(scrollFirst ? 10 : 90);
    waitForIdleSync();
    label_->setText(QStringLiteral("last"));
    waitForIdleSync();
    QCOMPARE(onServer(), painted());
}

QTEST_MAIN(TestIdleFrameSync)
#include "test_idle_frame_sync.moc"
