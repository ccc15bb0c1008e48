#pragma once

#include "app/theme.h"

#include <QPalette>
#include <QRect>
#include <QWidget>

#include <memory>

class QVariantAnimation;

namespace orvane {

class CalculatorScreen;
class PreferencesStore;
class Haptics;
class SystemAppearance;
namespace detail {
class KeyTileBatch;
}

// The app root and its window: owns the theme setting, the two themes and the animated
// change between them, and shows the calculator screen as its only content. The window
// opens no larger than the screen, comes back where it was closed, and Ctrl+Q closes it; where
// it is smaller than the screen's least size, the content scrolls and follows the focus.
class OrvaneApp : public QWidget {
    Q_OBJECT

public:
    explicit OrvaneApp(QWidget* parent = nullptr);
    ~OrvaneApp() override;

    ThemeSetting themeMode() const noexcept { return themeMode_; }
    // Whether the theme in force (or being animated to) is the dark one.
    bool darkActive() const noexcept { return targetLightness_ == 0.0; }
    // 0 dark .. 1 light; between the two while a theme change is animated.
    double lightness() const noexcept { return lightness_; }
    CalculatorScreen* screen() const noexcept { return screen_; }

    // A theme choice from the settings sheet: applied at once (animated), then stored,
    // also when it is the choice already in force.
    void onThemeModeChanged(ThemeSetting mode);

protected:
    // Remembers where the user put the window, for the next start.
    void closeEvent(QCloseEvent* event) override;
    // Until the first frame is on screen, the keys' images for it are drawn on a second thread
    // as soon as the window is laid out: at the show, and again at each resize before that frame.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Puts the window where it was last closed, on a screen that exists now.
    void restoreGeometry(const PreferencesStore& store);
    void applyTheme();
    // Asks the shown keys for their first frame's tiles and has a batch draw them.
    void drawKeyTilesAhead();
    void setLightness(double t);

    ThemeSetting themeMode_ = ThemeSetting::dark;
    double lightness_ = 0.0;
    double targetLightness_ = 0.0;
    QPalette darkPalette_;
    QPalette lightPalette_;
    SystemAppearance* appearance_ = nullptr;
    bool themeChosen_ = false; // a choice made before the stored theme arrived wins
    QVariantAnimation* themeAnimation_ = nullptr;
    // Where the window was once the stored settings arrived (invalid before).
    QRect placedGeometry_;
    std::unique_ptr<Haptics> haptics_;
    CalculatorScreen* screen_ = nullptr;
    bool firstFrameShown_ = false;
    // The keys' images for the first frame, kept until it is on screen.
    std::unique_ptr<detail::KeyTileBatch> keyTiles_;
};

} // namespace orvane
