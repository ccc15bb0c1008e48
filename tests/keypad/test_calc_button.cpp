#include "engine/key_labels.h"
#include "hex_color.h"
#include "keypad/calc_button.h"
#include "paint_counter.h"
#include "recording_haptics.h"

#include <QAccessible>
#include <QPixmapCache>
#include <QtTest>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace orvane;
using detail::BtnStyle;
using detail::KeyFlags;
namespace k = orvane::keys;

namespace {

QAccessibleInterface* accessible(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    Q_ASSERT(iface != nullptr && iface->actionInterface() != nullptr);
    return iface;
}

void pressAccessibly(QWidget* widget) {
    accessible(widget)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

Q_DECLARE_METATYPE(KeyFlags)
Q_DECLARE_METATYPE(detail::BtnDef)

class TestCalcButton : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void acceptsTapsFollowsFlags_data();
    void acceptsTapsFollowsFlags();
    void accessiblePressFollowsFlags_data();
    void accessiblePressFollowsFlags();
    void accessiblePressRefusedBeforeItLandsSendsNothing();
    void settersRepaintOnlyOnChange();
    void keyIsNamedInWords();
    void memoryKeyDescriptionFollowsFlags();
    void pressedKeyShowsHighlight();
    void changedLooksMatchFreshKeys();
    void faceEdgesOnWholePixels_data();
    void faceEdgesOnWholePixels();
    void keysOnAPageMatchKeysOverIt_data();
    void keysOnAPageMatchKeysOverIt();
    void tilesDrawnAheadMatchTilesDrawnAtPaint_data();
    void tilesDrawnAheadMatchTilesDrawnAtPaint();

private:
    // Every repaint asked for so far has happened.
    static void settle() { paintPending(); }

    std::vector<std::string> log_;
    std::unique_ptr<RecordingHaptics> haptics_;
    std::unique_ptr<CalcButton> button_;
    PaintCounter counter_;
};

void TestCalcButton::init() {
    log_.clear();
    haptics_ = std::make_unique<RecordingHaptics>(&log_);
    button_ = std::make_unique<CalcButton>();
    button_->setDefinition({k::M4, BtnStyle::memory});
    button_->setHaptics(haptics_.get());
    button_->setHapticEnabled(true);
    connect(button_.get(), &CalcButton::tapped, this, [this] { log_.emplace_back("tap"); });
    button_->resize(90, 60);
    button_->show();
    QVERIFY(QTest::qWaitForWindowExposed(button_.get()));
    settle();
    button_->installEventFilter(&counter_);
    counter_.reset();
}

void TestCalcButton::cleanup() {
    button_.reset();
    haptics_.reset();
}

void TestCalcButton::acceptsTapsFollowsFlags_data() {
    QTest::addColumn<KeyFlags>("flags");
    QTest::addColumn<bool>("accepts");

    QTest::newRow("plain key") << KeyFlags{} << true;
    QTest::newRow("disabled") << KeyFlags{.disabled = true} << false;
    QTest::newRow("empty register") << KeyFlags{.memoryEmpty = true} << false;
    QTest::newRow("empty register as store target")
        << KeyFlags{.storeTarget = true, .memoryEmpty = true} << true;
    QTest::newRow("disabled store target")
        << KeyFlags{.storeTarget = true, .memoryEmpty = true, .disabled = true} << false;
    QTest::newRow("clear target") << KeyFlags{.clearTarget = true} << true;
}

void TestCalcButton::acceptsTapsFollowsFlags() {
    QFETCH(KeyFlags, flags);
    QFETCH(bool, accepts);
    button_->setFlags(flags);
    QCOMPARE(button_->isEnabled(), accepts);
    QTest::mouseClick(button_.get(), Qt::LeftButton);
    QCOMPARE(log_,
             accepts ? (std::vector<std::string>{"haptic", "tap"}) : std::vector<std::string>{});
    // A programmatic click (as accessibility sends) follows the same rule.
    log_.clear();
    button_->click();
    QCOMPARE(log_.size(), accepts ? std::size_t{2} : std::size_t{0});
}

void TestCalcButton::accessiblePressFollowsFlags_data() {
    acceptsTapsFollowsFlags_data();
}

void TestCalcButton::accessiblePressFollowsFlags() {
    QFETCH(KeyFlags, flags);
    QFETCH(bool, accepts);
    button_->setFlags(flags);
    QAccessibleInterface* iface = accessible(button_.get());
    // A key that refuses taps reads as unavailable and offers no Press.
    QCOMPARE(iface->state().disabled, !accepts);
    QCOMPARE(
        iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()),
        accepts);

    pressAccessibly(button_.get());
    if (accepts) {
        QTRY_COMPARE(log_, (std::vector<std::string>{"haptic", "tap"}));
    }
    // Qt's accessible Press is an animated click: the key stays down until it lands.
    QTRY_VERIFY(!button_->isDown());
    QCOMPARE(log_,
             accepts ? (std::vector<std::string>{"haptic", "tap"}) : std::vector<std::string>{});
}

void TestCalcButton::accessiblePressRefusedBeforeItLandsSendsNothing() {
    // The key changes state between the Press and its click, as a rebuild after another key
    // could do: the click is judged by the flags at the moment it lands.
    button_->setDefinition({k::Divide, BtnStyle::operator_});
    pressAccessibly(button_.get());
    button_->setFlags(KeyFlags{.disabled = true});
    // A second key pressed after it lands after it: once that one's click has come, so has the
    // first key's.
    CalcButton later;
    later.setDefinition({k::Multiply, BtnStyle::operator_});
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    bool laterTapped = false;
    connect(&later, &CalcButton::tapped, this, [&laterTapped] { laterTapped = true; });
    pressAccessibly(&later);
    QTRY_VERIFY(laterTapped);
    QVERIFY(log_.empty());
    QVERIFY(!button_->isDown());
}

void TestCalcButton::settersRepaintOnlyOnChange() {
    // Unchanged inputs: no paint at all.
    button_->setDefinition({k::M4, BtnStyle::memory});
    button_->setFlags(KeyFlags{});
    button_->setFlags(KeyFlags{.storeTarget = false, .disabled = false});
    button_->setLightness(0.0);
    settle();
    QCOMPARE(counter_.count(button_.get()), 0);

    button_->setLightness(0.25);
    QTRY_COMPARE(counter_.count(button_.get()), 1);
    button_->setLightness(-3.0);
    QTRY_COMPARE(counter_.count(button_.get()), 2);
    button_->setLightness(0.0); // clamped before, so no change now
    button_->setFlags(KeyFlags{.clearTarget = true});
    QTRY_COMPARE(counter_.count(button_.get()), 3);
    button_->setDefinition({k::M4, BtnStyle::enter});
    QTRY_COMPARE(counter_.count(button_.get()), 4);
    settle();
    QCOMPARE(counter_.count(button_.get()), 4);
    QCOMPARE(hex(button_->shownBgColor()), hex(0xFF4A0A0A));
}

void TestCalcButton::keyIsNamedInWords() {
    button_->setDefinition({k::Backspace, BtnStyle::action});
    // The key still shows its sign; only assistive technology hears the word.
    QCOMPARE(button_->text(), QString::fromUtf8("\u232B"));
    QCOMPARE(button_->focusPolicy(), Qt::TabFocus);
    QAccessibleInterface* iface = accessible(button_.get());
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Backspace"));
    QCOMPARE(button_->toolTip(), QStringLiteral("Backspace (Backspace)"));
    // Keys other than the memory keys describe themselves by their tooltip.
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Backspace (Backspace)"));

    // A style change alone keeps the name.
    button_->setDefinition({k::Backspace, BtnStyle::enter});
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Backspace"));
    button_->setDefinition({k::Divide, BtnStyle::operator_});
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Divide"));
    QCOMPARE(button_->toolTip(), QStringLiteral("Divide (/)"));
}

void TestCalcButton::memoryKeyDescriptionFollowsFlags() {
    QAccessibleInterface* iface = accessible(button_.get());
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Memory 4"));
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Holds a value (F4)"));
    button_->setMemoryText("42");
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Holds 42 (F4)"));
    QCOMPARE(button_->toolTip(), QStringLiteral("Memory 4 (F4): 42"));
    button_->setMemoryText("");

    button_->setFlags(KeyFlags{.memoryEmpty = true});
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Empty (F4)"));
    QVERIFY(iface->state().disabled);

    button_->setFlags(KeyFlags{.storeTarget = true, .memoryEmpty = true});
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Store target, empty (F4)"));
    QVERIFY(!iface->state().disabled);

    // A memory key that becomes another key stops describing a register.
    button_->setDefinition({k::Digit3, BtnStyle::number});
    QCOMPARE(button_->accessibleDescription(), QString());
}

void TestCalcButton::pressedKeyShowsHighlight() {
    button_->setDefinition({k::Digit8, BtnStyle::number});
    button_->setLightness(0.0);
    const QPoint probe(8, 30);
    const QRgb face = 0xFF2C2C2C;
    settle();
    QCOMPARE(hex(button_->grab().toImage().pixel(probe)), hex(face));

    // Pressing far from the probe, so that only the highlight (not the splash) reaches it.
    QTest::mousePress(button_.get(), Qt::LeftButton, {}, QPoint(85, 55));
    const QRgb pressed = button_->grab().toImage().pixel(probe);
    QVERIFY2(qRed(pressed) > qRed(face), qPrintable(hex(pressed)));
    QTest::mouseRelease(button_.get(), Qt::LeftButton, {}, QPoint(85, 55));
    QTRY_COMPARE(hex(button_->grab().toImage().pixel(probe)), hex(face));

    // A key that refuses taps does not light up.
    button_->setFlags(KeyFlags{.disabled = true});
    QTest::mousePress(button_.get(), Qt::LeftButton, {}, QPoint(8, 30));
    QCOMPARE(hex(button_->grab().toImage().pixel(probe)), hex(face));
    QTest::mouseRelease(button_.get(), Qt::LeftButton, {}, QPoint(8, 30));
}

void TestCalcButton::changedLooksMatchFreshKeys() {
    // Keys share their face images by size, place on the pixel grid and colour; a key going
    // back to a look, or to one it never had, must look exactly like a key drawing it first.
    struct Look {
        detail::BtnDef def;
        KeyFlags flags;
        double lightness;
        QSize size;
    };
    KeyFlags disabled;
    disabled.disabled = true;
    KeyFlags armed;
    armed.storeTarget = true;
    const std::vector<Look> looks{
        {{k::M4, BtnStyle::memory}, {}, 0.0, {90, 60}},
        {{k::M4, BtnStyle::memory}, disabled, 0.0, {90, 60}},
        {{k::M4, BtnStyle::memory}, {}, 0.0, {90, 60}},
        {{k::M4, BtnStyle::memory}, armed, 0.0, {90, 60}},
        {{k::M4, BtnStyle::memory}, disabled, 0.0, {90, 60}},
        {{k::M4, BtnStyle::memory}, {}, 1.0, {90, 60}},
        {{k::M4, BtnStyle::memory}, {}, 0.0, {90, 60}},
        {{k::M5, BtnStyle::memory}, {}, 0.0, {90, 60}},
        {{k::M5, BtnStyle::memory}, {}, 0.0, {71, 45}},
        {{k::Digit7, BtnStyle::number}, {}, 0.0, {71, 45}},
        {{k::Add, BtnStyle::operator_}, {}, 1.0, {64, 48}},
    };
    for (const Look& look : looks) {
        button_->setDefinition(look.def);
        button_->setFlags(look.flags);
        button_->setLightness(look.lightness);
        button_->resize(look.size);
        const QImage changed = button_->grab().toImage();

        CalcButton fresh;
        fresh.setDefinition(look.def);
        fresh.setFlags(look.flags);
        fresh.setLightness(look.lightness);
        fresh.resize(look.size);
        QCOMPARE(changed, fresh.grab().toImage());
    }
}

void TestCalcButton::keysOnAPageMatchKeysOverIt_data() {
    QTest::addColumn<detail::BtnDef>("def");
    QTest::addColumn<KeyFlags>("flags");
    QTest::addColumn<double>("lightness");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRgb>("page");
    QTest::newRow("memory, dark") << detail::BtnDef{k::M4, BtnStyle::memory} << KeyFlags{} << 0.0
                                  << QSize(90, 60) << QRgb(0xFF121417);
    QTest::newRow("disabled, light")
        << detail::BtnDef{k::Backspace, BtnStyle::action} << KeyFlags{.disabled = true} << 1.0
        << QSize(71, 45) << QRgb(0xFFF2F3F5);
    QTest::newRow("operator, odd size") << detail::BtnDef{k::Add, BtnStyle::operator_} << KeyFlags{}
                                        << 1.0 << QSize(63, 47) << QRgb(0xFFFFFFFF);
    QTest::newRow("mid theme change") << detail::BtnDef{k::Digit7, BtnStyle::number} << KeyFlags{}
                                      << 0.4 << QSize(64, 48) << QRgb(0xFF7A7C80);
}

void TestCalcButton::keysOnAPageMatchKeysOverIt() {
    // A key given its page's colour paints the page around its face itself (so that nothing
    // behind it repaints when it changes), with the pixels the page and the key would give.
    QFETCH(detail::BtnDef, def);
    QFETCH(KeyFlags, flags);
    QFETCH(double, lightness);
    QFETCH(QSize, size);
    QFETCH(QRgb, page);
    const auto setUp = [&](CalcButton& key) {
        key.setDefinition(def);
        key.setFlags(flags);
        key.setLightness(lightness);
        key.resize(size);
    };
    // Given its page before it is shown: the style's polish must not undo it.
    CalcButton onPageKey;
    setUp(onPageKey);
    onPageKey.setPageColor(page);
    onPageKey.show();
    QVERIFY(QTest::qWaitForWindowExposed(&onPageKey));
    QVERIFY(onPageKey.testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage onPage = onPageKey.grab().toImage();

    CalcButton over;
    setUp(over);
    QImage expected(onPage.size(), onPage.format());
    expected.setDevicePixelRatio(onPage.devicePixelRatio());
    expected.fill(page);
    over.render(&expected, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(onPage, expected);

    // Without a page, the key is see-through around its face again.
    onPageKey.setPageColor(0);
    QVERIFY(!onPageKey.testAttribute(Qt::WA_OpaquePaintEvent));
    QCOMPARE(onPageKey.grab().toImage(), over.grab().toImage());
}

void TestCalcButton::faceEdgesOnWholePixels_data() {
    QTest::addColumn<detail::BtnDef>("def");
    QTest::addColumn<double>("lightness");
    QTest::newRow("memory, dark") << detail::BtnDef{k::M4, BtnStyle::memory} << 0.0;
    QTest::newRow("memory, light") << detail::BtnDef{k::M4, BtnStyle::memory} << 1.0;
    QTest::newRow("number, dark") << detail::BtnDef{k::Digit7, BtnStyle::number} << 0.0;
    QTest::newRow("operator, light") << detail::BtnDef{k::Add, BtnStyle::operator_} << 1.0;
}

void TestCalcButton::faceEdgesOnWholePixels() {
    // A face whose edge falls on a whole device pixel fills that pixel, crisp, rather than
    // being smeared over two by an image put half a pixel off.
    QFETCH(detail::BtnDef, def);
    QFETCH(double, lightness);
    button_->setDefinition(def);
    button_->setLightness(lightness);
    for (int repaint = 0; repaint < 3; ++repaint) {
        button_->setFlags(repaint == 1 ? KeyFlags{.disabled = true} : KeyFlags{});
        const QImage image = button_->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const qreal edge = detail::outerMargin(def.style) * ratio;
        if (edge != std::floor(edge)) {
            QSKIP("the face's edge is not on a whole device pixel at this pixel ratio");
        }
        const int x = static_cast<int>(edge);
        const int y = image.height() / 2;
        const QRgb face = QColor::fromRgba(button_->shownBgColor()).rgb();
        QCOMPARE(hex(image.pixel(x, y)), hex(face));
        QCOMPARE(hex(image.pixel(image.width() - 1 - x, y)), hex(face));
        QVERIFY(image.pixel(x - 1, y) != face);
    }
}

void TestCalcButton::tilesDrawnAheadMatchTilesDrawnAtPaint_data() {
    QTest::addColumn<bool>("finishFirst");
    QTest::newRow("all drawn before the paint") << true;
    QTest::newRow("drawn beside the paint") << false;
}

void TestCalcButton::tilesDrawnAheadMatchTilesDrawnAtPaint() {
    // The tiles a window's keys announce before their first paint are the ones that paint asks
    // for, wherever the keys sit in the window, and drawn on the batch's thread they give the
    // pixels the keys draw themselves.
    QFETCH(bool, finishFirst);
    constexpr QRgb Page = 0xFF121417;
    struct Key {
        detail::BtnDef def;
        KeyFlags flags;
        double lightness;
        QRect at;
    };
    const std::vector<Key> keys = {
        {{k::Digit7, BtnStyle::number}, {}, 0.0, {0, 0, 90, 60}},
        {{k::Digit8, BtnStyle::number}, {}, 0.0, {90, 0, 90, 60}}, // alike: one tile for both
        {{k::Backspace, BtnStyle::action}, {.disabled = true}, 0.0, {3, 61, 71, 45}},
        {{k::Add, BtnStyle::operator_}, {}, 1.0, {75, 63, 63, 47}},
        {{k::M4, BtnStyle::memory}, {}, 0.4, {140, 61, 64, 48}}, // mid theme change: no tile
    };
    const auto makeWindow = [&](QWidget& window) {
        window.resize(210, 115);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(Page));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        for (const Key& key : keys) {
            auto* button = new CalcButton(&window);
            button->setDefinition(key.def);
            button->setFlags(key.flags);
            button->setLightness(key.lightness);
            button->setPageColor(Page);
            button->setGeometry(key.at);
        }
    };
    QWidget plain;
    makeWindow(plain);
    const QImage expected = plain.grab().toImage();

    QPixmapCache::clear();
    QWidget ahead;
    makeWindow(ahead);
    std::vector<detail::TileLook> tiles;
    for (const CalcButton* key : ahead.findChildren<CalcButton*>()) {
        if (const auto tile = key->nextTile()) {
            tiles.push_back(*tile);
        }
    }
    if (tiles.empty()) {
        QSKIP("no key draws a whole tile at this pixel ratio");
    }
    QCOMPARE(tiles.size(), keys.size() - 1);
    detail::KeyTileBatch batch(tiles);
    QCOMPARE(batch.untaken(), 3);
    if (finishFirst) {
        batch.finish();
    }
    QCOMPARE(ahead.grab().toImage(), expected);
    QCOMPARE(batch.untaken(), 0);
}

QTEST_MAIN(TestCalcButton)
#include "test_calc_button.moc"
