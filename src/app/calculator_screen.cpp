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
#include <QPainter>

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

GridInputs gridInputs(const CalculatorEngine& engine, std::int64_t decimalPlaces,
                      bool thousandsSep) {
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
            in.memoryTexts[i] = fmt(decimalPlaces, thousandsSep, *memory[i]);
        }
    }
    return in;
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
    engine_.setAngleUnit(settings_.angleUnit);
    // paintEvent() covers every pixel, so nothing behind the screen is painted first: a key's
    // repaint then draws only the screen's strip and the widgets that changed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    display_ = new StackDisplay(this);
    grid_ = new ButtonGrid(haptics, this);
    grid_->setPageColor(pageColor().rgba());
    grid_->setHapticEnabled(settings_.hapticEnabled);
    connect(grid_, &ButtonGrid::keyPressed, this, &CalculatorScreen::onButton);
    connect(grid_, &ButtonGrid::settingsRequested, this, &CalculatorScreen::openSettings);
    addDesktopActions();
    layoutPanels();

    refresh();

    // Keyboard first, then the stored settings: keys typed while the store loads still count.
    QCoreApplication::instance()->installEventFilter(this);
    PreferencesStore::obtainShared(this, [this](PreferencesStore& store) {
        const Settings stored = readSettings(store);
        for (const Setting which :
             {Setting::decimalPlaces, Setting::thousandsSep, Setting::hapticEnabled,
              Setting::undoLimit, Setting::angleUnit}) {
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
    addActions({copy, paste, settings});
    // The same three on a right click on the display.
    display_->setContextMenuPolicy(Qt::ActionsContextMenu);
    display_->addActions({copy, paste, settings});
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
    const auto value = pasted.kind == ClipboardText::Kind::text
                           ? parsePastedNumber(pasted.text.trimmed().toStdString())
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
    grid_->setLightness(t);
    grid_->setPageColor(pageColor().rgba());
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
    display_->setInputs(engine_.stack(), engine_.buffer(), engine_.entering(),
                        settings_.decimalPlaces, settings_.thousandsSep);
    display_->setAngleUnit(engine_.angleUnit());
    grid_->setInputs(gridInputs(engine_, settings_.decimalPlaces, settings_.thousandsSep));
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
    } else if (which == Setting::undoLimit) {
        engine_.setUndoLimit(settings_.undoLimit);
    } else if (which == Setting::keepStack) {
        keeper_->setEnabled(settings_.keepStack);
    } else if (which == Setting::angleUnit) {
        engine_.setAngleUnit(settings_.angleUnit);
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
    if (type == QEvent::KeyPress) {
        if (const auto levels = scrollLevels(*static_cast<QKeyEvent*>(event))) {
            display_->scrollBy(*levels);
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
    const ScreenLayout at =
        screenLayout(height(), grid_->minimumSizeHint().height(), panel::RowHeight, DividerHeight);
    display_->setRowCount(at.panelRows);
    // The divider is painted into the gap between the two.
    display_->setGeometry(0, 0, width(), at.panelHeight);
    grid_->setGeometry(0, at.keypadTop, width(), at.keypadHeight);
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
