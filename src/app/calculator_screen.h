#pragma once

#include "app/settings.h"
#include "engine/calculator_engine.h"

#include <QColor>
#include <QKeyCombination>
#include <QPointer>
#include <QWidget>

#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;

namespace orvane {

class ButtonGrid;
class ClipboardReader;
class ClipboardSource;
struct ClipboardText;
class Haptics;
class SettingsSheet;
class StackDisplay;
class StackKeeper;

// The app's one screen: the stack display, a divider and the keypad, over one engine; a wide
// screen shows the function panel left of the keypad, on the same rows.
// It owns the engine and the display and haptic settings, loads them from the preferences
// at start, takes keys from the keypad and from the physical keyboard, and opens the settings.
// On a short screen the stack panel gives up rows first (down to two), then the keypad's rows
// shrink to their minimum; its minimum size is that, and what holds it scrolls below it.
class CalculatorScreen : public QWidget {
    Q_OBJECT

public:
    // themeMode and onThemeModeChanged belong to the root; the screen only hands them to the
    // settings sheet. haptics may be null (no haptic feedback) and must outlive the screen.
    CalculatorScreen(ThemeSetting themeMode, std::function<void(ThemeSetting)> onThemeModeChanged,
                     Haptics* haptics, QWidget* parent = nullptr);
    // Removes the keyboard handler: no key reaches the engine afterwards.
    ~CalculatorScreen() override;

    // The root's current theme setting, handed on to a settings sheet opened later.
    void setThemeMode(ThemeSetting mode);
    // 0 is the dark theme, 1 the light one; values between are frames of a theme change.
    void setLightness(double t);

    // One key label: one engine step, then exactly one refresh of display and keypad. A key
    // that changes the angle unit ("DRG") changes the setting and stores it, as the sheet does.
    void onButton(std::string_view label);
    // Opens the settings sheet over the window; returns at once. Also Ctrl+, and the display's
    // right-click menu.
    void openSettings();
    // How long a paste waits for the clipboard's owner before it gives up.
    static constexpr std::chrono::milliseconds PasteTimeout{1000};

    // Ctrl+V (and the Paste key): asks for the clipboard's text and returns at once; keys go
    // on meanwhile. The answer pushes one number as ENTER pushes a typed number; any other
    // text changes nothing and shows "not a number" for a moment, and an owner that does not
    // answer within PasteTimeout "clipboard not answering". A paste asked for while one waits
    // adds nothing. Ctrl+C (and the Copy key) copies level 1 as shown, or the number being
    // typed.
    void paste();
    // Whether a paste waits for the clipboard.
    bool pastePending() const noexcept;
    // Replaces where pastes read the clipboard; null restores the system clipboard.
    void setClipboardSource(std::unique_ptr<ClipboardSource> source);

    const CalculatorEngine& engine() const noexcept { return engine_; }
    // Keeps the state between runs while the setting says so.
    StackKeeper& stackKeeper() const noexcept { return *keeper_; }
    // What the panel says, once, when the kept state could not be read at start.
    static constexpr char UnreadableStateMessage[] = "saved stack could not be read";
    // The settings in force (the theme as last handed over by the root).
    const Settings& settings() const noexcept { return settings_; }

    // How many times display and keypad were rebuilt; lets tests see one refresh per key.
    int refreshCount() const noexcept { return refreshCount_; }
    StackDisplay* display() const noexcept { return display_; }
    ButtonGrid* grid() const noexcept { return grid_; }
    // The function panel, made on first use (a narrow window starts without it); hidden below
    // functionsWidth().
    ButtonGrid* functions();
    // The least width at which the function panel shows: WideWidth, or more where the keys'
    // labels need it.
    int functionsWidth();
    static constexpr int WideWidth = 600;
    // "Functions" (Ctrl+F), checked while the panel shows: checking it widens the window to
    // show the panel, unchecking it narrows the window back to the keypad, both within the
    // screen's available area.
    QAction* functionsAction() const noexcept { return functionsAction_; }
    // The display's right-click menu: Copy, Paste, Functions, Settings.
    QMenu* contextMenu() const noexcept { return menu_; }
    // The open settings sheet, or null.
    SettingsSheet* settingsSheet() const noexcept;

    // A change from the settings sheet: the setting `which` of `values` is applied at once,
    // then stored; a theme change goes to the root instead, which applies and stores it.
    void changeSetting(const Settings& values, Setting which);

    // The least size at which every key's label fits inside its face and the stack panel
    // keeps two rows.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The physical keyboard: mapped keys go to onButton() and are consumed; Shift with Up or
    // Down (one level), Page Up or Page Down (four), Home (back to level 1) or End (to the
    // deepest level) moves the stack view and is consumed too.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // Places the panel, the keypad and the function panel for the current size; on resize only.
    void layoutPanels();
    void showFunctions(bool on);
    bool functionsShown() const noexcept;
    // A function key's shortcut in `event`: its label, pressed like a keypad key.
    std::optional<std::string_view> functionShortcut(const QKeyEvent& event) const;
    void addDesktopActions();
    void onPasted(const ClipboardText& pasted);
    // Takes the state read at start, unless a key has changed the engine since.
    void onStateLoaded(std::optional<EngineState> state, bool unreadable);
    // Puts the setting `which` of settings_ into the engine and the keypad.
    void applySetting(Setting which);
    // Starts writing the setting `which` of settings_ to the preferences.
    void storeSetting(Setting which);
    // The page's colour at the current lightness; the keys paint it around their faces.
    QColor pageColor() const;

    CalculatorEngine engine_;
    Settings settings_;
    // Settings the user changed before the stored ones arrived; the load must not undo them.
    std::bitset<SettingCount> touched_;

    std::function<void(ThemeSetting)> onThemeModeChanged_;
    double lightness_ = 0.0;

    StackDisplay* display_ = nullptr;
    ButtonGrid* grid_ = nullptr;
    ButtonGrid* functions_ = nullptr;
    Haptics* haptics_ = nullptr;
    QAction* functionsAction_ = nullptr;
    QMenu* menu_ = nullptr;
    // The window's width before the Functions action widened it, and the width it set.
    int narrowWindowWidth_ = 0;
    int widenedWindowWidth_ = 0;
    std::vector<std::pair<QKeyCombination, std::string_view>> functionShortcuts_;
    QPointer<SettingsSheet> sheet_;
    std::unique_ptr<ClipboardReader> clipboard_;
    // After engine_: its last save reads the engine.
    std::unique_ptr<StackKeeper> keeper_;
    int refreshCount_ = 0;
};

} // namespace orvane
