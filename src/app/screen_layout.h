#pragma once

namespace orvane {

// Where the stack panel and the keypad go in a screen of a given height.
struct ScreenLayout {
    int panelRows = 4;   // rows the stack panel shows, 2..4
    int panelHeight = 0; // its height
    int keypadTop = 0;   // below the panel and the divider
    int keypadHeight = 0;

    bool operator==(const ScreenLayout&) const = default;
};

// The panel gives up height first: it keeps four rows while the keypad still gets
// `keypadMinimum` below them, else three, else two (level 1 and the row below it); the keypad
// takes the rest. `rowHeight` is the height of one panel row, `divider` the gap under the panel.
// Never less than the least screen height below: a shorter screen is laid out as that one.
ScreenLayout screenLayout(int height, int keypadMinimum, int rowHeight, int divider) noexcept;

// The least height of a screen: two panel rows, the divider and the keypad's minimum.
int minimumScreenHeight(int keypadMinimum, int rowHeight, int divider) noexcept;

} // namespace orvane
