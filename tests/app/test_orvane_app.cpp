#include "app/calculator_screen.h"
#include "app_test_support.h"
#include "app/orvane_app.h"
#include "app/preferences_store.h"
#include "app/screen_settings.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvane;

class TestOrvaneApp : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowFrame();
    void startsDarkThenTakesStoredTheme_data();
    void startsDarkThenTakesStoredTheme();
    void themeChangeIsAnimated();
    void everyChoiceIsStored_data();
    void everyChoiceIsStored();
    void choiceBeforeLoadIsKept();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString prefsPath_;
    std::unique_ptr<OrvaneApp> app_;
    int copies_ = 0;

    void storeTheme(const QString& text);
    void waitForLoad();
    std::optional<QString> storedTheme();
};

void TestOrvaneApp::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    prefsPath_ = dir_->filePath(QStringLiteral("Orvane.conf"));
    PreferencesStore::useFileForShared(prefsPath_);
}

void TestOrvaneApp::cleanup() {
    app_.reset();
    PreferencesStore::useFileForShared(QString());
    dir_.reset();
}

void TestOrvaneApp::storeTheme(const QString& text) {
    auto s = PreferencesStore::openFile(prefsPath_);
    QVERIFY(s);
    s->writeString(prefkeys::ThemeMode, text);
    s->flush();
}

void TestOrvaneApp::waitForLoad() {
    QVERIFY(test::waitForSharedStore(this));
}

std::optional<QString> TestOrvaneApp::storedTheme() {
    auto s = test::storedOnDisk(this, prefsPath_,
                                dir_->filePath(QStringLiteral("copy-%1.conf").arg(++copies_)));
    return s ? s->readString(prefkeys::ThemeMode) : std::nullopt;
}

void TestOrvaneApp::windowFrame() {
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    QCOMPARE(app_->windowTitle(), QStringLiteral("Orvane"));
    QCOMPARE(app_->locale(), QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(app_->width() >= 300 && app_->width() <= 420);
    QVERIFY(app_->height() >= 560 && app_->height() <= 720);
    QVERIFY(app_->minimumWidth() > 0 && app_->minimumHeight() > 0);
    QVERIFY(app_->screen());
    QCOMPARE(app_->screen()->parentWidget(), app_.get());
}

void TestOrvaneApp::startsDarkThenTakesStoredTheme_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << "light" << false;
    QTest::newRow("dark") << "dark" << true;
    QTest::newRow("capitalised Light is dark") << "Light" << true;
    QTest::newRow("empty text is dark") << "" << true;
    QTest::newRow("trailing space is dark") << "light " << true;
    QTest::newRow("any other word is dark") << "solarized" << true;
}

void TestOrvaneApp::startsDarkThenTakesStoredTheme() {
    QFETCH(QString, stored);
    QFETCH(bool, dark);
    storeTheme(stored);
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    QCOMPARE(app_->lightness(), 0.0); // dark until the store arrives
    QVERIFY(app_->darkActive());
    waitForLoad();
    QCOMPARE(app_->darkActive(), dark);
    QTRY_COMPARE(app_->lightness(), dark ? 0.0 : 1.0);
    const QColor bg = app_->screen()->grab().toImage().pixelColor(app_->width() / 2,
                                                                 app_->height() - 1);
    QCOMPARE(bg, pageBackground(dark));
    QCOMPARE(app_->palette().color(QPalette::Window), fusionPalette(dark).color(QPalette::Window));
}

void TestOrvaneApp::themeChangeIsAnimated() {
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    waitForLoad();
    QElapsedTimer clock;
    clock.start();
    app_->onThemeModeChanged(ThemeSetting::light);
    bool sawBetween = false;
    while (app_->lightness() < 1.0 && clock.elapsed() < 2000) {
        QTest::qWait(10);
        const double t = app_->lightness();
        sawBetween = sawBetween || (t > 0.0 && t < 1.0);
    }
    QCOMPARE(app_->lightness(), 1.0);
    QVERIFY(sawBetween);
    QVERIFY(clock.elapsed() >= 150);
}

void TestOrvaneApp::everyChoiceIsStored_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("stored");
    QTest::newRow("dark again, already in force") << int(ThemeSetting::dark) << "dark";
    QTest::newRow("light") << int(ThemeSetting::light) << "light";
    QTest::newRow("system") << int(ThemeSetting::system) << "system";
}

void TestOrvaneApp::everyChoiceIsStored() {
    QFETCH(int, choice);
    QFETCH(QString, stored);
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    waitForLoad();
    app_->onThemeModeChanged(static_cast<ThemeSetting>(choice));
    QCOMPARE(app_->themeMode(), static_cast<ThemeSetting>(choice));
    QCOMPARE(storedTheme(), std::optional<QString>(stored));
}

void TestOrvaneApp::choiceBeforeLoadIsKept() {
    storeTheme(QStringLiteral("dark"));
    app_ = std::make_unique<OrvaneApp>();
    app_->show();
    app_->onThemeModeChanged(ThemeSetting::light); // before the stored theme arrives
    QCOMPARE(storedTheme(), std::optional<QString>(QStringLiteral("light")));
    QCOMPARE(app_->themeMode(), ThemeSetting::light);
    QTRY_COMPARE(app_->lightness(), 1.0);
}

QTEST_MAIN(TestOrvaneApp)
#include "test_orvane_app.moc"
