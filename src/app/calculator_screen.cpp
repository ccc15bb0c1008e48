#include "app/calculator_screen.h"

#include "app/clipboard_reader.h"
#include "app/preferences_store.h"
#include "app/screen_layout.h"
#include "app/settings_sheet.h"
#include "app/shared_store.h"
#include "app/stack_keeper.h"
#include "display/number_format.h"
#include "display/stack_display.h"
#include "keypad/button_grid.h"
#include "keypad/key_event_adapter.h"
#include "keypad/key_mapping.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>
#include <optional>

namespace orvane {

namespace {

constexpr int DividerHeight = 1;
// More characters than any pasted number can sensibly have, grouped and signed.
constexpr qsizetype PastedTextLimit = 4096;

// Shift with the arrows, Page Up / Page Down and Home moves the stack view, so a keyboard user
// reaches every level; unshifted, the arrows keep moving the focus over the keys.
struct ScrollKey {
    Qt::Key key;
    std::int64_t levels; // positive: deeper
};
constexpr std::int64_t ScrollPage = 4;
constexpr ScrollKey ScrollKeys[] = {
    {Qt::Key_Up, 1},
    {Qt::Key_Down, -1},
    {Qt::Key_PageUp, ScrollPage},
    {Qt::Key_PageDown, -ScrollPage},
    // Back past any depth, to level 1; on past any depth, to the deepest level.
    {Qt::Key_Home, std::numeric_limits<std::int64_t>::min()},
    {Qt::Key_End, std::numeric_limits<std::int64_t>::max()},
};

std::optional<std::int64_t> scrollLevels(const QKeyEvent& event) {
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier) {
        return std::nullopt;
    }
    for (const ScrollKey& scroll : ScrollKeys) {
        if (event.key() == scroll.key) {
            return scroll.levels;
        }
    }
    return std::nullopt;
}

GridInputs gridInputs(const CalculatorEngine& engine, const NumberStyle& style) {
    GridInputs in;
    in.storeMode = engine.storeMode();
    in.clearMode = engine.clearMode();
    in.canUndo = engine.canUndo();
    in.entering = engine.entering();
    in.stackDepth = engine.stackDepth();
    in.lastXHeld = engine.lastX().has_value();
    const MemoryRegisters& memory = engine.memory();
    for (std::size_t i = 0; i < memory.size(); ++i) {
        in.memoryHeld[i] = memory[i].has_value();
        if (memory[i]) {
            const std::string full = fullText(style, *memory[i]);
            in.memoryTexts[i] = full.empty() ? fmt(style, *memory[i]) : full;
        }
    }
    return in;
}

// The full rows' columns of a panel: the function panel's share of a wide screen is its
// columns' share of all columns, so that the keys of both are equally wide.
std::size_t fullColumns(keys::Panel panel) {
    return detail::keyRows(panel, false)[detail::RowCount - 1].size();
}

// Only the function keys are routed here: the keypad's keys keep their buttons' shortcuts.
std::vector<std::pair<QKeyCombination, std::string_view>> functionKeyShortcuts() {
    std::vector<std::pair<QKeyCombination, std::string_view>> shortcuts;
    for (const keys::KeyDef& key : keys::Table) {
        if (key.place.panel != keys::Panel::functions || key.shortcut.empty()) {
            continue;
        }
        const QKeySequence sequence = QKeySequence::fromString(
            QString::fromUtf8(key.shortcut.data(), static_cast<qsizetype>(key.shortcut.size())),
            QKeySequence::PortableText);
        if (sequence.count() == 1) {
            shortcuts.emplace_back(sequence[0], key.label);
        }
    }
    return shortcuts;
}

} // namespace

CalculatorScreen::CalculatorScreen(ThemeSetting themeMode,
                                   std::function<void(ThemeSetting)> onThemeModeChanged,
                                   Haptics* haptics, QWidget* parent)
    : QWidget(parent)
    , onThemeModeChanged_(std::move(onThemeModeChanged))
    , clipboard_(std::make_unique<ClipboardReader>())
    , keeper_(std::make_unique<StackKeeper>(detail::SharedStore::instance().path(),
                                            [this] { return engine_.state(); })) {
    settings_.themeMode = themeMode;
    engine_.setUndoLimit(settings_.undoLimit);
    // paintEvent() covers every pixel, so nothing behind the screen is painted first: a key's
    // repaint then draws only the screen's strip and the widgets that changed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    display_ = new StackDisplay(this);
    haptics_ = haptics;
    grid_ = new ButtonGrid(haptics, this);
    grid_->setPageColor(pageColor().rgba());
    grid_->setHapticEnabled(settings_.hapticEnabled);
    connect(grid_, &ButtonGrid::keyPressed, this, &CalculatorScreen::onButton);
    connect(grid_, &ButtonGrid::settingsRequested, this, &CalculatorScreen::openSettings);
    functionShortcuts_ = functionKeyShortcuts();
    addDesktopActions();
    layoutPanels();

    refresh();

    // Keyboard first, then the stored settings: keys typed while the store loads still count.
    QCoreApplication::instance()->installEventFilter(this);
    PreferencesStore::obtainShared(this, [this](PreferencesStore& store) {
        const Settings stored = readSettings(store);
        for (const Setting which :
             {Setting::decimalPlaces, Setting::thousandsSep, Setting::hapticEnabled,
              Setting::undoLimit, Setting::angleUnit, Setting::notation, Setting::numberModel}) {
            if (!touched_.test(static_cast<std::size_t>(which))) {
                copySetting(settings_, stored, which);
                applySetting(which);
            }
        }
        refresh();
        // After the undo limit, which bounds the history read back.
        if (!touched_.test(static_cast<std::size_t>(Setting::keepStack))) {
            settings_.keepStack = stored.keepStack;
            if (settings_.keepStack) {
                keeper_->start([this](StackKeeper::Loaded loaded) {
                    onStateLoaded(std::move(loaded.state), loaded.unreadable);
                });
            }
        }
    });
}

CalculatorScreen::~CalculatorScreen() {
    if (auto* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

void CalculatorScreen::onStateLoaded(std::optional<EngineState> state, bool unreadable) {
    const MemoryRegisters& memory = engine_.memory();
    const bool untouched =
        !engine_.entering() && engine_.stackDepth() == 0 && engine_.historyLength() == 0 &&
        !engine_.lastX() &&
        std::none_of(memory.begin(), memory.end(), [](const auto& m) { return m.has_value(); });
    if (state && untouched) {
        engine_.restore(std::move(*state));
        refresh();
    } else if (!untouched) {
        // What the user did before the file was read is what the next start finds.
        keeper_->changed();
    }
    if (unreadable) {
        display_->showMessage(QString::fromLatin1(UnreadableStateMessage));
    }
}

void CalculatorScreen::addDesktopActions() {
    auto* copy = new QAction(QStringLiteral("Copy"), this);
    copy->setShortcuts(QKeySequence::Copy);
    connect(copy, &QAction::triggered, display_, &StackDisplay::copyLevelOne);
    auto* paste = new QAction(QStringLiteral("Paste"), this);
    paste->setShortcuts(QKeySequence::Paste);
    connect(paste, &QAction::triggered, this, &CalculatorScreen::paste);
    auto* settings = new QAction(QStringLiteral("Settings\u2026"), this);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, &CalculatorScreen::openSettings);
    functionsAction_ = new QAction(QStringLiteral("Functions"), this);
    functionsAction_->setCheckable(true);
    functionsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(functionsAction_, &QAction::toggled, this, &CalculatorScreen::showFunctions);
    addActions({copy, paste, functionsAction_, settings});
    // The same on a right click on the display. The menu is made once, as the screen's child,
    // so that screen readers find it and its items, and it takes the window's palette.
    menu_ = new QMenu(this);
    menu_->setAccessibleName(QStringLiteral("Display menu"));
    menu_->setAttribute(Qt::WA_WindowPropagation);
    menu_->addActions({copy, paste, functionsAction_, settings});
    display_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(display_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(display_->mapToGlobal(at)); });
}

ButtonGrid* CalculatorScreen::functions() {
    if (functions_ == nullptr) {
        // Made when first needed: its keys' labels and faces cost start-up time in a window
        // that may never be wide.
        functions_ = new ButtonGrid(haptics_, this, keys::Panel::functions);
        functions_->hide();
        functions_->setLightness(lightness_);
        functions_->setPageColor(pageColor().rgba());
        functions_->setHapticEnabled(settings_.hapticEnabled);
        connect(functions_, &ButtonGrid::keyPressed, this, &CalculatorScreen::onButton);
    }
    return functions_;
}

bool CalculatorScreen::functionsShown() const noexcept {
    return functions_ != nullptr && !functions_->isHidden();
}

int CalculatorScreen::functionsWidth() {
    const auto fn = static_cast<long long>(fullColumns(keys::Panel::functions));
    const auto kp = static_cast<long long>(fullColumns(keys::Panel::keypad));
    const long long all = fn + kp;
    // Each panel's share of the width must hold its least width.
    const long long forFunctions = (functions()->minimumSizeHint().width() * all + fn - 1) / fn;
    const long long forKeypad = (grid_->minimumSizeHint().width() * all + kp - 1) / kp;
    return static_cast<int>(std::max({static_cast<long long>(WideWidth), forFunctions, forKeypad}));
}

void CalculatorScreen::showFunctions(bool on) {
    QWidget* win = window();
    if (on == functionsShown()) {
        return;
    }
    // Whatever holds the screen (a scroll area) keeps its own width.
    const int extra = win->width() - width();
    const QScreen* monitor = win->screen();
    const QRect available = monitor != nullptr ? monitor->availableGeometry() : QRect();
    const int frame = std::max(0, win->frameGeometry().width() - win->width());
    const int least = functionsWidth();
    int target = 0;
    if (on) {
        // The keypad keeps its width; the panel is added beside it.
        const auto fn = static_cast<long long>(fullColumns(keys::Panel::functions));
        const auto kp = static_cast<long long>(fullColumns(keys::Panel::keypad));
        const long long keepKeypad = (static_cast<long long>(width()) * (fn + kp) + kp / 2) / kp;
        target = std::max(least, static_cast<int>(keepKeypad)) + extra;
        if (available.isValid()) {
            target = std::min(target, available.width() - frame);
        }
        if (target - extra < least) {
            // The screen is too narrow for both panels.
            const QSignalBlocker quiet(functionsAction_);
            functionsAction_->setChecked(false);
            return;
        }
        narrowWindowWidth_ = win->width();
    } else {
        const bool untouched = win->width() == widenedWindowWidth_ && narrowWindowWidth_ > 0;
        target = untouched ? narrowWindowWidth_ : grid_->width() + extra;
        target = std::max(std::min(target, least - 1 + extra), win->minimumWidth());
    }
    widenedWindowWidth_ = on ? target : 0;
    win->resize(target, win->height());
    if (on && available.isValid()) {
        // Widened to the right; where that passes the screen's edge, the window moves left.
        const int right = win->x() + frame + target;
        if (right > available.x() + available.width()) {
            win->move(std::max(available.x(), available.x() + available.width() - frame - target),
                      win->y());
        }
    }
}

std::optional<std::string_view> CalculatorScreen::functionShortcut(const QKeyEvent& event) const {
    const QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier,
                                  static_cast<Qt::Key>(event.key()));
    for (const auto& [combination, label] : functionShortcuts_) {
        if (combination == pressed) {
            return label;
        }
    }
    return std::nullopt;
}

void CalculatorScreen::paste() {
    // The first paste's answer is the one the user waits for; a second would push a number
    // more than asked for.
    if (clipboard_->pending()) {
        return;
    }
    clipboard_->read(PastedTextLimit, PasteTimeout,
                     [this](const ClipboardText& pasted) { onPasted(pasted); });
}

void CalculatorScreen::onPasted(const ClipboardText& pasted) {
    if (pasted.kind == ClipboardText::Kind::noAnswer) {
        display_->showMessage(QStringLiteral("clipboard not answering"));
        return;
    }
    // Space around a number is ignored; a text longer than any number is not one, and was
    // not read whole.
    const auto value =
        pasted.kind == ClipboardText::Kind::text
            ? parsePastedNumber(pasted.text.trimmed().toStdString(), engine_.numberModel())
            : std::nullopt;
    if (!value) {
        display_->showMessage(QStringLiteral("not a number"));
        return;
    }
    engine_.enterValue(*value);
    refresh();
    keeper_->changed();
}

bool CalculatorScreen::pastePending() const noexcept {
    return clipboard_->pending();
}

void CalculatorScreen::setClipboardSource(std::unique_ptr<ClipboardSource> source) {
    clipboard_ = std::make_unique<ClipboardReader>(std::move(source));
}

void CalculatorScreen::setThemeMode(ThemeSetting mode) {
    settings_.themeMode = mode;
}

void CalculatorScreen::setLightness(double t) {
    if (t == lightness_) {
        return;
    }
    lightness_ = t;
    for (ButtonGrid* pad : {grid_, functions_}) {
        if (pad != nullptr) {
            pad->setLightness(t);
            pad->setPageColor(pageColor().rgba());
        }
    }
    update();
}

void CalculatorScreen::onButton(std::string_view label) {
    const AngleUnit unitBefore = engine_.angleUnit();
    engine_.onButton(label);
    if (engine_.angleUnit() != unitBefore) {
        // "DRG" changed the unit: kept and stored as a choice in the sheet would be.
        settings_.angleUnit = engine_.angleUnit();
        touched_.set(static_cast<std::size_t>(Setting::angleUnit));
        if (sheet_) {
            sheet_->showOutsideChange(settings_, Setting::angleUnit);
        }
        storeSetting(Setting::angleUnit);
    }
    refresh();
    keeper_->changed();
}

void CalculatorScreen::refresh() {
    const NumberStyle style{settings_.decimalPlaces, settings_.thousandsSep, settings_.notation};
    display_->setInputs(engine_.stack(), engine_.buffer(), engine_.entering(), style);
    display_->setAngleUnit(engine_.angleUnit());
    grid_->setInputs(gridInputs(engine_, style));
    // A hidden panel is brought up to date when it shows.
    if (functionsShown()) {
        functions_->setInputs(grid_->inputs());
    }
    ++refreshCount_;
}

SettingsSheet* CalculatorScreen::settingsSheet() const noexcept {
    return sheet_.data();
}

void CalculatorScreen::openSettings() {
    if (sheet_) {
        return;
    }
    sheet_ = new SettingsSheet(
        settings_, [this](const Settings& values, Setting which) { changeSetting(values, which); },
        window());
    sheet_->open();
}

void CalculatorScreen::changeSetting(const Settings& values, Setting which) {
    if (which == Setting::themeMode) {
        if (onThemeModeChanged_) {
            onThemeModeChanged_(values.themeMode);
        }
        return;
    }
    touched_.set(static_cast<std::size_t>(which));
    copySetting(settings_, values, which);
    applySetting(which);
    if (which != Setting::hapticEnabled && which != Setting::keepStack) {
        refresh();
    }
    storeSetting(which);
}

void CalculatorScreen::storeSetting(Setting which) {
    // The write does not need the screen, so the application is the context.
    const Settings written = settings_;
    PreferencesStore::obtainShared(
        QCoreApplication::instance(),
        [written, which](PreferencesStore& store) { writeSetting(store, written, which); });
}

void CalculatorScreen::applySetting(Setting which) {
    if (which == Setting::hapticEnabled) {
        grid_->setHapticEnabled(settings_.hapticEnabled);
        if (functions_ != nullptr) {
            functions_->setHapticEnabled(settings_.hapticEnabled);
        }
    } else if (which == Setting::undoLimit) {
        engine_.setUndoLimit(settings_.undoLimit);
    } else if (which == Setting::keepStack) {
        keeper_->setEnabled(settings_.keepStack);
    } else if (which == Setting::angleUnit) {
        engine_.setAngleUnit(settings_.angleUnit);
    } else if (which == Setting::numberModel) {
        engine_.setNumberModel(settings_.numberModel);
        // The kept state holds the values in their new model from now on.
        keeper_->changed();
    }
}

bool CalculatorScreen::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::KeyPress && sheet_ &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape dismisses the sheet; behind it, it would arm CLR for the next memory key.
        sheet_->dismiss();
        return true;
    }
    if (type == QEvent::KeyPress && !sheet_) {
        if (const auto levels = scrollLevels(*static_cast<QKeyEvent*>(event))) {
            display_->scrollBy(*levels);
            return true;
        }
    }
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && !sheet_) {
        // A function key's shortcut presses it whether the panel shows or not; taking the
        // override keeps the shown key's own shortcut from pressing it a second time.
        if (const auto label = functionShortcut(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            if (type == QEvent::KeyPress) {
                onButton(*label);
            }
            return true;
        }
    }
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        return handleHardwareKey(keyEventRecord(*static_cast<QKeyEvent*>(event)),
                                 [this](std::string_view label) { onButton(label); });
    }
    return QWidget::eventFilter(watched, event);
}

QSize CalculatorScreen::minimumSizeHint() const {
    const QSize keypad = grid_->minimumSizeHint();
    return {keypad.width(), minimumScreenHeight(keypad.height(), panel::RowHeight, DividerHeight)};
}

QSize CalculatorScreen::sizeHint() const {
    const QSize keypad = grid_->sizeHint();
    return {keypad.width(), panel::Height + DividerHeight + keypad.height()};
}

bool CalculatorScreen::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // The keypad's minimum changed (a font change): the screen's follows.
        updateGeometry();
        layoutPanels();
    }
    return QWidget::event(event);
}

void CalculatorScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanels();
}

void CalculatorScreen::layoutPanels() {
    // Below WideWidth the panel is not even made.
    const bool wide = width() >= WideWidth && width() >= functionsWidth();
    // Side by side, both grids take the larger of their rows' minimums, so that their rows
    // line up; a narrow keypad stays as it is alone.
    grid_->setRowFloor(wide ? functions_->rowMinimums() : detail::RowHeights{});
    if (functions_ != nullptr) {
        functions_->setRowFloor(wide ? grid_->rowMinimums() : detail::RowHeights{});
    }
    const ScreenLayout at =
        screenLayout(height(), grid_->minimumSizeHint().height(), panel::RowHeight, DividerHeight);
    display_->setRowCount(at.panelRows);
    // The divider is painted into the gap between the two.
    display_->setGeometry(0, 0, width(), at.panelHeight);
    int left = 0;
    if (wide) {
        const auto fn = fullColumns(keys::Panel::functions);
        left = detail::columnEdge(width(), fn, fn + fullColumns(keys::Panel::keypad));
        if (functions_->isHidden()) {
            functions_->setInputs(grid_->inputs());
        }
        functions_->setGeometry(0, at.keypadTop, left, at.keypadHeight);
    }
    if (functions_ != nullptr) {
        functions_->setVisible(wide);
    }
    grid_->setGeometry(left, at.keypadTop, width() - left, at.keypadHeight);
    const QSignalBlocker quiet(functionsAction_);
    functionsAction_->setChecked(wide);
}

QColor CalculatorScreen::pageColor() const {
    return blend(pageBackground(true), pageBackground(false), lightness_);
}

void CalculatorScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), pageColor());
    // A hairline in the theme's divider tone, between the panel and the keypad.
    const QColor divider = blend(QColor(255, 255, 255, 0x1F), QColor(0, 0, 0, 0x1F), lightness_);
    p.fillRect(QRect(0, display_->geometry().bottom() + 1, width(), DividerHeight), divider);
}

} // namespace orvane
