#pragma once

#include "app/settings.h"
#include "app/sheet_controls.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace orvane {

// Called on every change of the sheet's copy, also with the value already set: the whole
// copy after the change, and which setting changed.
using SettingsChanged = std::function<void(const Settings& values, Setting which)>;

// One pill of a setting's row: its label, what a screen reader says for it, and the value it
// stands for.
struct SettingChoice {
    std::string_view label;
    std::string_view spoken;
    std::int64_t value;
};

// A setting chosen by pills: its heading, the group's accessible name and its choices in order.
struct ChoiceRow {
    Setting setting;
    std::string_view title;
    std::string_view groupName;
    std::span<const SettingChoice> choices;
};

// The modal settings sheet: a dimmed backdrop over the whole window and a panel that slides
// up from the bottom, as tall as its content (scrolling when the window is shorter). It keeps
// its own copies of the values, set once when it is made, and reports every change at once.
class SettingsSheet : public QWidget {
    Q_OBJECT

public:
    // parent is the window to cover; the sheet follows its size.
    SettingsSheet(const Settings& values, SettingsChanged onChanged, QWidget* parent);

    // Shows the sheet and slides the panel up.
    void open();
    // Slides the panel away and deletes the sheet; changes nothing else.
    void dismiss();

    // Takes the setting `which` of `values` into the sheet's copy and shows it, without
    // reporting it back: for a change made outside the sheet while it is open (the DRG key).
    void showOutsideChange(const Settings& values, Setting which);

    // The sheet's copies of the settings.
    const Settings& values() const noexcept { return values_; }
    // The pill with the given label in a setting's row, or null.
    SegmentButton* pill(Setting setting, const QString& label) const;
    ToggleSwitch* thousandsSwitch() const noexcept { return thousandsSwitch_; }
    ToggleSwitch* hapticSwitch() const noexcept { return hapticSwitch_; }
    ToggleSwitch* keepStackSwitch() const noexcept { return keepStackSwitch_; }
    QAbstractButton* closeButton() const noexcept { return closeButton_; }
    QWidget* panel() const noexcept { return panel_; }

signals:
    // The sheet is closed and about to be deleted.
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Pill {
        Setting setting;
        std::int64_t value;
        SegmentButton* button;
    };

    QWidget* buildContent();
    void addPillRow(QVBoxLayout* layout, const ChoiceRow& row);
    void onPill(const Pill& pill);
    void notify(Setting which);
    void showSelection(Setting setting);
    void placePanel(double shown);

    Settings values_;
    SettingsChanged onChanged_;
    std::vector<Pill> pills_;
    ToggleSwitch* thousandsSwitch_ = nullptr;
    ToggleSwitch* hapticSwitch_ = nullptr;
    ToggleSwitch* keepStackSwitch_ = nullptr;
    QAbstractButton* closeButton_ = nullptr;
    QWidget* panel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVariantAnimation* slide_ = nullptr;
    double shown_ = 0.0; // 0 hidden below the window, 1 fully up
    bool closing_ = false;
};

} // namespace orvane
