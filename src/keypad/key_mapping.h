#pragma once

#include "engine/key_table.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// What kind of key event: pressed, auto-repeated while held, released, or anything else
// (a toolkit's shortcut probe, for instance), which the calculator never uses.
enum class KeyEventKind { down, repeat, up, other };

// One physical key event, independent of any UI toolkit.
struct KeyEventRecord {
    KeyEventKind kind = KeyEventKind::down;
    std::string text; // what the key types (UTF-8), empty when it types nothing
    LogicalKey key = LogicalKey::other;
    bool control = false;
    bool alt = false;
    bool meta = false;
};

// The key label of an event, or nothing when the key is not the calculator's. The typed
// text is tried first (digits, ".", "+", "-", "*", "/", "e", "E"), then the logical key, each
// against the typed and logical keys of the key table.
// Looks neither at the event's kind nor at its modifiers.
std::optional<std::string_view> keyToLabel(const KeyEventRecord& event);

// The label that the calculator takes from this event: nothing for key-up (and other)
// events, while Control, Alt or Meta is held (Shift does not matter), or for an unmapped key.
std::optional<std::string_view> acceptedKeyLabel(const KeyEventRecord& event);

// The keyboard handler: sends the accepted label to onButton and returns true, or returns
// false (the event is left to others) without calling it. No keypad rule is consulted.
bool handleHardwareKey(const KeyEventRecord& event,
                       const std::function<void(std::string_view)>& onButton);

} // namespace orvane
