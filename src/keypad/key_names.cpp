#include "keypad/key_names.h"

#include "engine/key_labels.h"
#include "keypad/key_shortcuts.h"

#include <cctype>
#include <functional>
#include <map>

namespace orvane::detail {

namespace k = orvane::keys;

std::string_view keyName(std::string_view label) noexcept {
    const auto key = k::keyId(label);
    return key ? k::keyDef(*key).name : std::string_view();
}

std::string_view logicalKeyName(LogicalKey key) noexcept {
    // No default: a new logical key must get a name here before it builds.
    switch (key) {
    case LogicalKey::enter:
        return "Enter";
    case LogicalKey::keypadEnter:
        return "Keypad Enter";
    case LogicalKey::backspace:
        return "Backspace";
    case LogicalKey::escape:
        return "Esc";
    case LogicalKey::del:
        return "Delete";
    case LogicalKey::keypadPlus:
        return "Keypad +";
    case LogicalKey::keypadMinus:
        return "Keypad -";
    case LogicalKey::keypadMultiply:
        return "Keypad *";
    case LogicalKey::keypadDivide:
        return "Keypad /";
    case LogicalKey::keypadDecimal:
        return "Keypad .";
    case LogicalKey::other:
        return {};
    }
    return {};
}

namespace {

// Every printable ASCII character the keyboard can type, then every logical key (`other` is
// the enum's last value), each through the mapping: what maps is what the tooltip says. The
// first key found for a label names it. Made once, as every key's tooltip asks.
const std::map<std::string_view, std::string, std::less<>>& keyboardKeyNames() {
    static const auto names = [] {
        std::map<std::string_view, std::string, std::less<>> found;
        KeyEventRecord event;
        for (char c = '!'; c <= '~'; ++c) {
            event.text.assign(1, c);
            if (const auto label = keyToLabel(event)) {
                // Letter keys are engraved in upper case.
                found.try_emplace(*label, 1,
                                  static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
            }
        }
        event.text.clear();
        for (int i = 0; i < static_cast<int>(LogicalKey::other); ++i) {
            event.key = static_cast<LogicalKey>(i);
            if (const auto label = keyToLabel(event)) {
                found.try_emplace(*label, logicalKeyName(event.key));
            }
        }
        return found;
    }();
    return names;
}

} // namespace

std::string keyboardKeyName(std::string_view label) {
    const auto& names = keyboardKeyNames();
    const auto found = names.find(label);
    return found != names.end() ? found->second : std::string();
}

namespace {

// The keyboard key or shortcut that presses the key, as tooltips and descriptions give it.
std::string pressedBy(std::string_view label) {
    std::string key = keyboardKeyName(label);
    if (key.empty()) {
        key = keyShortcut(label);
    }
    return key;
}

// A description with the key that presses it, as every other key's tooltip carries it.
std::string withKey(std::string sentence, std::string_view label) {
    const std::string key = pressedBy(label);
    return key.empty() ? sentence : sentence + " (" + key + ")";
}

} // namespace

std::string keyToolTip(std::string_view label, std::string_view memoryText) {
    std::string tip(keyName(label));
    if (tip.empty()) {
        return tip;
    }
    const std::string key = pressedBy(label);
    if (label == k::AllClear) {
        return tip + " (" + key + "; hold for settings)";
    }
    if (!key.empty()) {
        tip += " (" + key + ")";
    }
    if (k::memoryIndex(label)) {
        tip += ": " + (memoryText.empty() ? std::string("empty") : std::string(memoryText));
    }
    return tip;
}

std::string keyDescription(std::string_view label, const KeyFlags& flags,
                           std::string_view memoryText) {
    if (!k::memoryIndex(label)) {
        // STO shows its armed state only by colour, CLR not at all: say it.
        return flags.armed ? withKey("Armed", label) : "";
    }
    const std::string contents = flags.memoryEmpty    ? std::string("empty")
                                 : memoryText.empty() ? std::string("holds a value")
                                                      : "holds " + std::string(memoryText);
    // The same precedence as the colours: what the key looks like is what it says first.
    if (flags.clearTarget) {
        return withKey("Clear target, " + contents, label);
    }
    if (flags.storeTarget) {
        return withKey("Store target, " + contents, label);
    }
    std::string sentence = contents;
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return withKey(sentence, label);
}

} // namespace orvane::detail
