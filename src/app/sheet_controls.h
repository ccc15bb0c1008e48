#pragma once

#include <QAbstractButton>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

// The controls of the settings sheet: pills grouped by setting, switches and the close cross.
namespace orvane {

// The colours of pills and switches, the same in both themes.
namespace sheetcolors {
inline constexpr QRgb Accent = 0xFF88BBDD;
inline constexpr QRgb SelectedFill = 0xFF2A3A4A;
inline constexpr QRgb Fill = 0xFF2A2A2A;
inline constexpr QRgb Border = 0xFF333333;
inline constexpr QRgb Label = 0xFF666666;
} // namespace sheetcolors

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

// The sheet's close control: the cross itself is the whole target.
class CloseButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CloseButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvane
