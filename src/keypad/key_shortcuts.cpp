#include "keypad/key_shortcuts.h"

#include "engine/key_labels.h"

#include <array>
#include <utility>

namespace orvane::detail {

namespace {

namespace k = orvane::keys;

// Letters as on an RPN calculator's keys (x exchanges x and y, R rolls down), F1..F6 for the
// memory row as soft keys above the keypad. AC, which empties everything, needs Control.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> Shortcuts = {{
    {k::ChangeSign, "N"},
    {k::Swap, "X"},
    {k::Roll, "R"},
    {k::Store, "S"},
    {k::Undo, "Ctrl+Z"},
    {k::AllClear, "Ctrl+Delete"},
    {k::M1, "F1"},
    {k::M2, "F2"},
    {k::M3, "F3"},
    {k::M4, "F4"},
    {k::M5, "F5"},
    {k::M6, "F6"},
}};

} // namespace

std::string_view keyShortcut(std::string_view label) noexcept {
    for (const auto& [key, sequence] : Shortcuts) {
        if (key == label) {
            return sequence;
        }
    }
    return {};
}

} // namespace orvane::detail
