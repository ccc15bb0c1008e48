#pragma once

#include "keypad/key_rules.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string_view>
#include <vector>

namespace orvane {

class CalcButton;
class Haptics;

// The keypad: seven rows of keys (six memory keys, the command row, then four keys per
// row), two half rows and five full rows filling the height exactly. It is redrawn from
// GridInputs after every key; the keys themselves carry no calculator state. An accepted
// tap sends the key's label to onButton; a long press on AC runs onSettings. To accessibility
// clients it is "Keypad", and each key has its name in words, a tooltip and its availability.
class ButtonGrid : public QWidget {
public:
    // `haptics` may be null (no haptic taps); it must outlive the grid.
    explicit ButtonGrid(Haptics* haptics, QWidget* parent = nullptr);
    ~ButtonGrid() override;

    // Receives the label of every accepted tap (one of orvane::keys).
    void setOnButton(std::function<void(std::string_view)> onButton);
    // Runs on a long press on AC, in every state.
    void setOnSettings(std::function<void()> onSettings);
    void setHapticEnabled(bool on);

    // Recomputes every key's style and flags; only keys whose look changes repaint.
    void setInputs(const GridInputs& inputs);
    const GridInputs& inputs() const noexcept { return inputs_; }

    // The theme's lightness from 0 (dark) to 1 (light), animatable.
    void setLightness(double t);

    // The key with this label, or null.
    CalcButton* button(std::string_view label) const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutKeys();

    std::array<std::vector<CalcButton*>, detail::RowCount> rows_;
    std::function<void(std::string_view)> onButton_;
    std::function<void()> onSettings_;
    GridInputs inputs_;
};

} // namespace orvane
