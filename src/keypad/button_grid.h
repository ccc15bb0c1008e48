#pragma once

#include "keypad/key_rules.h"
#include "keypad/keypad_sizes.h"

#include <QWidget>

#include <array>
#include <string_view>
#include <vector>

namespace orvane {

class CalcButton;
class Haptics;

// The keypad: seven rows of keys (six memory keys, the command row, then four keys per
// row), two half rows and five full rows filling the height exactly. It is redrawn from
// GridInputs after every key; the keys themselves carry no calculator state. An accepted
// tap emits keyPressed with the key's label; a long press on AC emits settingsRequested. To
// accessibility clients it is "Keypad", and each key has its name in words, a tooltip and its
// availability. The same grid holds the function panel's keys ("Functions"), on the keypad's
// rows, for a wide window.
class ButtonGrid : public QWidget {
    Q_OBJECT

public:
    // `haptics` may be null (no haptic taps); it must outlive the grid.
    explicit ButtonGrid(Haptics* haptics, QWidget* parent = nullptr,
                        keys::Panel panel = keys::Panel::keypad);
    ~ButtonGrid() override;

    // Whether accepted taps request a haptic impact; set when the setting changes.
    void setHapticEnabled(bool on);

    // Recomputes every key's style and flags; only keys whose look changes repaint.
    void setInputs(const GridInputs& inputs);
    const GridInputs& inputs() const noexcept { return inputs_; }

    // The theme's lightness from 0 (dark) to 1 (light), animatable.
    void setLightness(double t);
    // The opaque colour of the page behind the keypad, which each key paints around its face
    // (see CalcButton::setPageColor()).
    void setPageColor(std::uint32_t argb);

    // The key with this label, or null.
    CalcButton* button(std::string_view label) const;
    // The ring drawn around the key that has keyboard focus (hidden when none has).
    QWidget* focusRing() const noexcept { return ring_; }
    // How far a hold on AC has come toward opening the settings, 0..1 (0 when not held).
    double holdProgress() const;

    QSize sizeHint() const override;
    // The least size at which every key's label fits inside its face at the font in force.
    // Below its height rows keep their minimum and the keypad runs past its bottom.
    QSize minimumSizeHint() const override;
    // The least height of each row, top to bottom, that this grid's labels need.
    const detail::RowHeights& rowMinimums() const noexcept { return rowMinimums_; }
    // Least row heights that another grid beside this one needs: rows are laid out for the
    // larger of the two, so that grids of the same height share their row edges.
    void setRowFloor(const detail::RowHeights& floor);
    keys::Panel panel() const noexcept { return panel_; }

signals:
    // The label of every accepted tap (one of orvane::keys).
    void keyPressed(std::string_view label);
    // A long press on AC, in every state.
    void settingsRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Follows the keys' focus to place the ring; the arrows on a focused key move the focus
    // to the nearest key in their direction.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutKeys();
    // Finds the rows' least heights and the least width from the labels; on a font change only.
    void measureKeys();
    void placeRing();
    void placeHoldProgress();
    void moveFocus(const CalcButton* from, int key);

    // The rows' least heights with the floor.
    detail::RowHeights layoutMinimums() const;

    keys::Panel panel_ = keys::Panel::keypad;
    std::array<std::vector<CalcButton*>, detail::RowCount> rows_;
    GridInputs inputs_;
    detail::RowHeights rowMinimums_{};
    detail::RowHeights rowFloor_{};
    int minimumWidth_ = 0;
    QWidget* ring_ = nullptr;
    QWidget* hold_ = nullptr;
};

} // namespace orvane
