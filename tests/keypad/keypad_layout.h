#pragma once

#include "engine/key_labels.h"

#include <string_view>
#include <vector>

namespace orvane::test {

// The keypad's rows from top to bottom, each left to right, as a user sees them.
inline const std::vector<std::vector<std::string_view>> KeypadRows = {
    {keys::M1, keys::M2, keys::M3, keys::M4, keys::M5, keys::M6},
    {keys::Undo, keys::Store, keys::Clear, keys::Drop, keys::Swap, keys::Roll},
    {keys::Enter, keys::ChangeSign, keys::Exp, keys::Backspace},
    {keys::Digit7, keys::Digit8, keys::Digit9, keys::Divide},
    {keys::Digit4, keys::Digit5, keys::Digit6, keys::Multiply},
    {keys::Digit1, keys::Digit2, keys::Digit3, keys::Subtract},
    {keys::AllClear, keys::Digit0, keys::Point, keys::Add},
};

} // namespace orvane::test
