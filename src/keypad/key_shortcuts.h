#pragma once

#include <string_view>

namespace orvane::detail {

// The keyboard shortcut of a key that the typing keys do not reach, from the key table, in Qt's
// portable key sequence text: "N" change sign, "X" swap, "R" roll, "S" store, "Ctrl+Z" undo,
// "Ctrl+Delete" all clear, "F1".."F6" the memory keys. Empty for every other label. None of
// them types part of a number, and none is one a desktop keeps for itself.
std::string_view keyShortcut(std::string_view label) noexcept;

} // namespace orvane::detail
