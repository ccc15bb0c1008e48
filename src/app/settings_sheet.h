#pragma once

#include "app/settings.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QPropertyAnimation;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace orvane {

// Called on every change of the sheet's copy, also with the value already set: the whole
// copy after the change, and which setting changed.
using SettingsChanged = std::function<void(const Settings& values, Setting which)>;

// The colours of pills and switches, the same in both themes.
namespace sheetcolors {
inline constexpr QRgb Accent = 0xFF88BBDD;
inline constexpr QRgb SelectedFill = 0xFF2A3A4A;
inline constexpr QRgb Fill = 0xFF2A2A2A;
inline constexpr QRgb Border = 0xFF333333;
inline constexpr QRgb Label = 0xFF666666;
} // namespace sheetcolors

namespace detail {

// Where the pills of one row go in a row `width` wide: side by side at their natural widths,
// packed to the left with `gap` between them; narrowed evenly toward their minimum widths when
// those do not fit; and when even the minimum widths do not fit, wrapped onto further lines of
// natural widths (cut to `width`). One rect per pill, in order, with the rows starting at y 0.
std::vector<QRect> placePills(std::span<const QSize> natural, std::span<const int> minimum,
                              int width, int gap);

} // namespace detail

// A pill of a choice row: a rounded rectangle with a thin border, tapped as a whole. To
// accessibility clients it is a radio button, checked while selected.
class SegmentButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SegmentButton(const QString& label, QWidget* parent = nullptr);

    bool isSelected() const noexcept { return selected_; }
    // Also tells accessibility clients when the checked state changes.
    void setSelected(bool selected);
    QSize sizeHint() const override;
    // Narrower than the size hint, with the label still clear of the border.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

// The pills of one setting, side by side and packed to the left; in a row too narrow for them
// they are narrowed, then wrapped (see detail::placePills). To accessibility clients it is a
// group named after the setting, holding the pills as its radio buttons.
class SegmentGroup : public QWidget {
    Q_OBJECT

public:
    SegmentGroup(const QString& settingName, QWidget* parent);

    // Takes the pill as the next child; pills keep the order they were added in.
    void addPill(SegmentButton* pill);
    const std::vector<SegmentButton*>& pills() const noexcept { return pills_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QRect> places(int width) const;

    std::vector<SegmentButton*> pills_;
};

// An on/off switch; on shows in the accent colour, off in the theme's own tones. To
// accessibility clients it is a check box, whose toggle action is a tap.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The modal settings sheet: a dimmed backdrop over the whole window and a panel that slides
// up from the bottom, as tall as its content (scrolling when the window is shorter). It keeps
// its own copies of the values, set once when it is made, and reports every change at once.
class SettingsSheet : public QWidget {
    Q_OBJECT

public:
    enum class Row { decimalPlaces, themeMode, undoLimit };

    // parent is the window to cover; the sheet follows its size.
    SettingsSheet(const Settings& values, SettingsChanged onChanged, QWidget* parent);

    // Shows the sheet and slides the panel up.
    void open();
    // Slides the panel away and deletes the sheet; changes nothing else.
    void dismiss();

    // The sheet's copies of the settings.
    const Settings& values() const noexcept { return values_; }
    // The pill with the given label in a row, or null.
    SegmentButton* pill(Row row, const QString& label) const;
    ToggleSwitch* thousandsSwitch() const noexcept { return thousandsSwitch_; }
    ToggleSwitch* hapticSwitch() const noexcept { return hapticSwitch_; }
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
        Row row;
        std::int64_t value;
        SegmentButton* button;
    };

    QWidget* buildContent();
    void addPillRow(QVBoxLayout* layout, Row row,
                    const std::vector<std::pair<QString, std::int64_t>>& choices);
    void onPill(const Pill& pill);
    void notify(Setting which);
    std::int64_t copyOf(Row row) const;
    void showSelection(Row row);
    void placePanel(double shown);

    Settings values_;
    SettingsChanged onChanged_;
    std::vector<Pill> pills_;
    ToggleSwitch* thousandsSwitch_ = nullptr;
    ToggleSwitch* hapticSwitch_ = nullptr;
    QAbstractButton* closeButton_ = nullptr;
    QWidget* panel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVariantAnimation* slide_ = nullptr;
    double shown_ = 0.0; // 0 hidden below the window, 1 fully up
    bool closing_ = false;
};

} // namespace orvane
