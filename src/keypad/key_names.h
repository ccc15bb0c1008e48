#pragma once

#include "keypad/key_mapping.h"
#include "keypad/key_rules.h"

#include <string>
#include <string_view>

namespace orvane::detail {

// The name of a key in words, as a screen reader says it: "Divide" for "÷", "Seven" for "7",
// "Memory 3" for "M3". Empty for a label outside the vocabulary.
std::string_view keyName(std::string_view label) noexcept;

// What the keyboard key is called: "E" for a typed "e", "Esc" for Escape. Empty for
// LogicalKey::other.
std::string_view logicalKeyName(LogicalKey key) noexcept;

// The keyboard key that produces this label, found by asking the keyboard mapping itself:
// "/" for "÷", "E" for "EXP", "Enter" for "ENTER", "Esc" for "CLR". Typed characters win over
// logical keys. Empty when no key produces the label (AC, +/-, STO, UNDO, SWAP, ROLL, M1..M6).
std::string keyboardKeyName(std::string_view label);

// A key's tooltip: its name, then in brackets the keyboard key that types it or else its
// shortcut ("Divide (/)", "Swap (X)"); AC adds that holding it opens the settings; a memory
// key then gives its register's value as shown (`memoryText`, empty for an empty register):
// "Memory 2 (F2): 1,234.5", "Memory 2 (F2): empty". Empty for an unknown label.
std::string keyToolTip(std::string_view label, std::string_view memoryText = {});

// What a screen reader adds to a memory key's name, in the order the key's colours are
// chosen: "Clear target" (CLR armed, the register holds a value), "Store target" (STO armed),
// then the register: "holds 1,234.5" or "empty", then in brackets the key that presses it (so
// "Store target, empty (F1)", "Holds 1,234.5 (F2)", "Empty (F3)"). "Armed (S)" and "Armed (Esc)"
// for STO and CLR while their mode is on; empty for every other key, whose description is then
// its tooltip.
std::string keyDescription(std::string_view label, const KeyFlags& flags,
                           std::string_view memoryText = {});

} // namespace orvane::detail
