#include "app/calculator_screen.h"

#include "app/preferences_store.h"
#include "app/screen_settings.h"
#include "app/settings_sheet.h"
#include "display/number_format.h"
#include "display/stack_display.h"
#include "keypad/button_grid.h"
#include "keypad/key_event_adapter.h"
#include "keypad/key_mapping.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int DividerHeight = 1;

GridInputs gridInputs(const CalculatorEngine& engine, std::int64_t decimalPlaces,
                      bool thousandsSep) {
    GridInputs in;
    in.storeMode = engine.storeMode();
    in.clearMode = engine.clearMode();
    in.canUndo = engine.canUndo();
    in.entering = engine.entering();
    in.stackDepth = engine.stackDepth();
    in.memory = engine.memory();
    for (std::size_t i = 0; i < in.memory.size(); ++i) {
        if (in.memory[i]) {
            in.memoryTexts[i] = fmt(decimalPlaces, thousandsSep, *in.memory[i]);
        }
    }
    return in;
}

} // namespace

CalculatorScreen::CalculatorScreen(ThemeSetting themeMode,
                                   std::function<void(ThemeSetting)> onThemeModeChanged,
                                   Haptics* haptics, QWidget* parent)
    : QWidget(parent)
    , themeMode_(themeMode)
    , onThemeModeChanged_(std::move(onThemeModeChanged)) {
    // paintEvent() covers every pixel, so nothing behind the screen is painted first: a key's
    // repaint then draws only the screen's strip and the widgets that changed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    display_ = new StackDisplay(this);
    grid_ = new ButtonGrid(haptics, this);
    grid_->setHapticEnabled(hapticEnabled_);
    connect(grid_, &ButtonGrid::keyPressed, this, &CalculatorScreen::onButton);
    connect(grid_, &ButtonGrid::settingsRequested, this, &CalculatorScreen::openSettings);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DividerHeight); // the divider is painted into this gap
    column->addWidget(display_);
    column->addWidget(grid_, 1);

    refresh();

    // Keyboard first, then the stored settings: keys typed while the store loads still count.
    QCoreApplication::instance()->installEventFilter(this);
    PreferencesStore::obtainShared(this, [this](PreferencesStore& store) {
        const ScreenSettings s = readScreenSettings(store);
        if (!touched_.decimalPlaces) {
            decimalPlaces_ = s.decimalPlaces;
        }
        if (!touched_.thousandsSep) {
            thousandsSep_ = s.thousandsSep;
        }
        if (!touched_.hapticEnabled) {
            hapticEnabled_ = s.hapticEnabled;
            grid_->setHapticEnabled(hapticEnabled_);
        }
        if (!touched_.undoLimit) {
            engine_.setUndoLimit(s.undoLimit);
        }
        refresh();
    });
}

CalculatorScreen::~CalculatorScreen() {
    if (auto* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

void CalculatorScreen::setThemeMode(ThemeSetting mode) {
    themeMode_ = mode;
}

void CalculatorScreen::setLightness(double t) {
    if (t == lightness_) {
        return;
    }
    lightness_ = t;
    grid_->setLightness(t);
    update();
}

void CalculatorScreen::onButton(std::string_view label) {
    engine_.onButton(label);
    refresh();
}

void CalculatorScreen::refresh() {
    display_->setInputs(engine_.stack(), engine_.buffer(), engine_.entering(), decimalPlaces_,
                        thousandsSep_);
    grid_->setInputs(gridInputs(engine_, decimalPlaces_, thousandsSep_));
    ++refreshCount_;
}

SettingsSheet* CalculatorScreen::settingsSheet() const noexcept {
    return sheet_.data();
}

void CalculatorScreen::openSettings() {
    if (sheet_) {
        return;
    }
    SettingsValues values;
    values.decimalPlaces = decimalPlaces_;
    values.thousandsSep = thousandsSep_;
    values.hapticEnabled = hapticEnabled_;
    values.themeMode = themeMode_;
    values.undoLimit = engine_.undoLimit();

    SettingsCallbacks callbacks;
    callbacks.onDecimalPlacesChanged = [this](std::int64_t v) { setDecimalPlaces(v); };
    callbacks.onThousandsSepChanged = [this](bool v) { setThousandsSep(v); };
    callbacks.onHapticChanged = [this](bool v) { setHapticEnabled(v); };
    callbacks.onThemeModeChanged = onThemeModeChanged_;
    callbacks.onUndoLimitChanged = [this](std::int64_t v) { setUndoLimit(v); };

    sheet_ = new SettingsSheet(values, std::move(callbacks), window());
    sheet_->open();
}

void CalculatorScreen::setDecimalPlaces(std::int64_t places) {
    touched_.decimalPlaces = true;
    decimalPlaces_ = places;
    refresh();
    savePref(prefkeys::DecimalPlaces, places);
}

void CalculatorScreen::setThousandsSep(bool on) {
    touched_.thousandsSep = true;
    thousandsSep_ = on;
    refresh();
    savePref(prefkeys::ThousandsSep, on);
}

void CalculatorScreen::setHapticEnabled(bool on) {
    touched_.hapticEnabled = true;
    hapticEnabled_ = on;
    grid_->setHapticEnabled(on);
    savePref(prefkeys::HapticEnabled, on);
}

void CalculatorScreen::setUndoLimit(std::int64_t limit) {
    touched_.undoLimit = true;
    engine_.setUndoLimit(limit);
    refresh();
    savePref(prefkeys::UndoLimit, limit);
}

void CalculatorScreen::savePref(const char* key, std::int64_t value) {
    // The write does not need the screen, so the application is the context.
    PreferencesStore::obtainShared(QCoreApplication::instance(),
                                   [key, value](PreferencesStore& store) {
                                       store.writeInt(QLatin1StringView(key), value);
                                   });
}

void CalculatorScreen::savePref(const char* key, bool value) {
    PreferencesStore::obtainShared(QCoreApplication::instance(),
                                   [key, value](PreferencesStore& store) {
                                       store.writeBool(QLatin1StringView(key), value);
                                   });
}

bool CalculatorScreen::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        return handleHardwareKey(keyEventRecord(*static_cast<QKeyEvent*>(event)),
                                 [this](std::string_view label) { onButton(label); });
    }
    return QWidget::eventFilter(watched, event);
}

void CalculatorScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), blend(pageBackground(true), pageBackground(false), lightness_));
    // A hairline in the theme's divider tone, between the panel and the keypad.
    const QColor divider = blend(QColor(255, 255, 255, 0x1F), QColor(0, 0, 0, 0x1F), lightness_);
    p.fillRect(QRect(0, display_->geometry().bottom() + 1, width(), DividerHeight), divider);
}

} // namespace orvane
