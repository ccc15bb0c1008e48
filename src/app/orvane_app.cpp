#include "app/orvane_app.h"

#include "app/calculator_screen.h"
#include "app/first_frame_wait.h"
#include "app/idle_frame_sync.h"
#include "app/preferences_store.h"
#include "app/settings.h"
#include "app/shared_store.h"
#include "app/system_appearance.h"
#include "app/window_placement.h"
#include "keypad/calc_button.h"
#include "keypad/haptics.h"
#include "keypad/key_faces.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <vector>

namespace orvane {

namespace {

constexpr int ThemeChangeMs = 200;
constexpr QSize StartSize(360, 640);
// Small enough for a corner of the screen; wider where the keys' labels need it.
constexpr QSize MinimumSize(280, 480);
// Room shown around a key scrolled into view, for its focus ring.
constexpr int FocusMargin = 4;

// The toolkit's scroll area caps its hint at a multiple of its font's height, which loads a
// font the window never draws in, on the way to the first frame. The window's sizes are set
// explicitly, so the hint is the screen's own.
class ScreenScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override { return widget() != nullptr ? widget()->sizeHint() : QSize(); }
};

} // namespace

OrvaneApp::OrvaneApp(QWidget* parent)
    : QWidget(parent)
    , darkPalette_(fusionPalette(true))
    , lightPalette_(fusionPalette(false)) {
    setWindowTitle(QStringLiteral("Orvane"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* quit = new QAction(QStringLiteral("Quit"), this);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);

    // Before our own palette goes in, so it can still see the platform's.
    appearance_ = new SystemAppearance(this);
    connect(appearance_, &SystemAppearance::prefersDarkChanged, this, [this] {
        if (themeMode_ == ThemeSetting::system) {
            applyTheme();
        }
    });
    setPalette(darkPalette_);
    QToolTip::setPalette(darkPalette_);

    themeAnimation_ = new QVariantAnimation(this);
    themeAnimation_->setDuration(ThemeChangeMs);
    themeAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(themeAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setLightness(v.toDouble()); });

    // The stored settings load once the first frame is on screen, so that they never compete
    // with it. If the window goes first, the hold goes with the wait.
    new FirstFrameWait(this, [this, hold = std::make_shared<SharedLoadHold>()]() mutable {
        hold.reset();
        firstFrameShown_ = true;
        keyTiles_.reset();
    });
    PreferencesStore::obtainShared(this, [this](PreferencesStore& store) {
        restoreGeometry(store);
        placedGeometry_ = geometry();
        if (themeChosen_) {
            return;
        }
        themeMode_ = readSettings(store).themeMode;
        screen_->setThemeMode(themeMode_);
        applyTheme();
    });

    haptics_ = createPlatformHaptics();
    screen_ = new CalculatorScreen(
        themeMode_, [this](ThemeSetting mode) { onThemeModeChanged(mode); }, haptics_.get(), this);
    // Where the window is smaller than the screen's least size (a small screen, a large scale
    // factor) the screen scrolls rather than losing keys; at any larger size it fills the window.
    auto* scroll = new ScreenScroll(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // No tab stop of its own: Tab goes from key to key as before.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setWidget(screen_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Never smaller than the screen's content needs, where the screen allows: every label
    // inside its key; never larger than the screen, also at large scale factors.
    const QScreen* display = QWidget::screen();
    const QRect available = display != nullptr ? display->availableGeometry() : QRect();
    setMinimumSize(fitToScreen(MinimumSize.expandedTo(screen_->minimumSizeHint()), available));
    resize(fitToScreen(StartSize, available));
    // A key that gets the keyboard focus (Tab, the arrows, a screen reader) scrolls into view.
    connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget*, QWidget* now) {
        if (now != nullptr && scroll->widget()->isAncestorOf(now)) {
            scroll->ensureWidgetVisible(now, FocusMargin, FocusMargin);
        }
    });

    if (IdleFrameSync::wanted()) {
        new IdleFrameSync(this);
    }
}

OrvaneApp::~OrvaneApp() {
    // The keypad holds the haptics; child widgets would only go in ~QWidget, after haptics_.
    delete screen_;
}

void OrvaneApp::restoreGeometry(const PreferencesStore& store) {
    const auto x = store.readInt(prefkeys::WindowX);
    const auto y = store.readInt(prefkeys::WindowY);
    const auto width = store.readInt(prefkeys::WindowWidth);
    const auto height = store.readInt(prefkeys::WindowHeight);
    constexpr std::int64_t Far = 1 << 20; // beyond any desktop; guards the int conversion
    const auto sane = [](const std::optional<std::int64_t>& v) {
        return v && *v > -Far && *v < Far;
    };
    if (!sane(x) || !sane(y) || !sane(width) || !sane(height)) {
        return;
    }
    QList<QRect> screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        screens << primary->availableGeometry();
    }
    for (const QScreen* other : QGuiApplication::screens()) {
        if (other != QGuiApplication::primaryScreen()) {
            screens << other->availableGeometry();
        }
    }
    const QRect stored{int(*x), int(*y), int(*width), int(*height)};
    if (const auto placed = placeWindow(stored, minimumSize(), screens)) {
        setGeometry(*placed);
    }
}

void OrvaneApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    drawKeyTilesAhead();
}

void OrvaneApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A size given on the command line, or by the window manager, comes after the show.
    drawKeyTilesAhead();
}

void OrvaneApp::drawKeyTilesAhead() {
    if (firstFrameShown_ || !isVisible()) {
        return;
    }
    std::vector<detail::TileLook> tiles;
    for (const CalcButton* key : findChildren<CalcButton*>()) {
        if (key->isVisibleTo(this)) {
            if (const auto tile = key->nextTile()) {
                tiles.push_back(*tile);
            }
        }
    }
    keyTiles_.reset();
    if (!tiles.empty()) {
        keyTiles_ = std::make_unique<detail::KeyTileBatch>(tiles);
    }
}

void OrvaneApp::closeEvent(QCloseEvent* event) {
    const QRect at = geometry();
    // Only a window the user moved or resized is remembered: a start that changes nothing
    // leaves the settings file as it was.
    if (!placedGeometry_.isValid() || at == placedGeometry_) {
        QWidget::closeEvent(event);
        return;
    }
    PreferencesStore::obtainShared(QCoreApplication::instance(), [at](PreferencesStore& store) {
        store.writeInt(prefkeys::WindowX, at.x());
        store.writeInt(prefkeys::WindowY, at.y());
        store.writeInt(prefkeys::WindowWidth, at.width());
        store.writeInt(prefkeys::WindowHeight, at.height());
    });
    QWidget::closeEvent(event);
}

void OrvaneApp::onThemeModeChanged(ThemeSetting mode) {
    themeChosen_ = true;
    themeMode_ = mode;
    screen_->setThemeMode(mode);
    applyTheme();
    PreferencesStore::obtainShared(QCoreApplication::instance(), [mode](PreferencesStore& store) {
        Settings chosen;
        chosen.themeMode = mode;
        writeSetting(store, chosen, Setting::themeMode);
    });
}

void OrvaneApp::applyTheme() {
    bool dark = themeMode_ != ThemeSetting::light;
    if (themeMode_ == ThemeSetting::system) {
        appearance_->start(); // only the first call does anything
        dark = appearance_->prefersDark().value_or(darkActive());
    }
    const double target = dark ? 0.0 : 1.0;
    if (target == targetLightness_) {
        return; // already there, or on the way
    }
    targetLightness_ = target;
    themeAnimation_->stop();
    themeAnimation_->setStartValue(lightness_);
    themeAnimation_->setEndValue(target);
    themeAnimation_->start();
}

void OrvaneApp::setLightness(double t) {
    lightness_ = t;
    setPalette(blendPalettes(darkPalette_, lightPalette_, t));
    // Tooltips are windows of their own, with one palette for the whole application.
    QToolTip::setPalette(palette());
    screen_->setLightness(t);
}

} // namespace orvane
