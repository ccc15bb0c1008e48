/*
 * Shares a screen's height between panel and keypad by dropping panel rows one at a time until the
 * keypad's minimum fits.
 */
#include "app/screen_layout.h"

#include <algorithm>

namespace orvane {

namespace {

constexpr int MostPanelRows = 4;
constexpr int LeastPanelRows = 2;

} // namespace

int minimumScreenHeight(int keypadMinimum, int rowHeight, int divider) noexcept {
    return LeastPanelRows * rowHeight + divider + std::max(keypadMinimum, 0);
}

ScreenLayout screenLayout(int height, int keypadMinimum, int rowHeight, int divider) noexcept {
    const int keypadLeast = std::max(keypadMinimum, 0);
    const int h = std::max(height, minimumScreenHeight(keypadLeast, rowHeight, divider));
    ScreenLayout layout;
    layout.panelRows = MostPanelRows;
    // With height 500, keypad minimum 300, rows of 60 and divider 10, four rows need 550 and three
    // need 490, so three stay and the keypad gets 310.
    while (layout.panelRows > LeastPanelRows &&
           layout.panelRows * rowHeight + divider + keypadLeast > h) {
        --layout.panelRows;
    }
    layout.panelHeight = layout.panelRows * rowHeight;
    layout.keypadTop = layout.panelHeight + divider;
    layout.keypadHeight = h - layout.keypadTop;
    return layout;
}

} // namespace orvane
