/*
 * Turns keyboard events into key labels by searching the key table in order, so the first row that
 * matches wins. handleHardwareKey() asks acceptedKeyLabel(), which filters by kind and modifiers
 * and then leaves the lookup to keyToLabel().
 */
#include "keypad/key_mapping.h"

namespace orvane {

std::optional<std::string_view> keyToLabel(const KeyEventRecord& event) {
    // Only ASCII texts of one byte are mapped, so a byte comparison is a character comparison.
    const std::string& text = event.text;
    // A one-byte text found in no row still falls through to the logical key below.
    if (text.size() == 1) {
        for (const keys::KeyDef& key : keys::Table) {
            if (key.typed.find(text.front()) != std::string_view::npos) {
                return key.label;
            }
        }
    }
    // Without this test, `other` would match a row that has `other` in a logical slot.
    if (event.key != LogicalKey::other) {
        for (const keys::KeyDef& key : keys::Table) {
            if (key.logical[0] == event.key || key.logical[1] == event.key) {
                return key.label;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> acceptedKeyLabel(const KeyEventRecord& event) {
    if (event.kind != KeyEventKind::down && event.kind != KeyEventKind::repeat) {
        return std::nullopt;
    }
    if (event.control || event.alt || event.meta) {
        return std::nullopt;
    }
    return keyToLabel(event);
}

bool handleHardwareKey(const KeyEventRecord& event,
                       const std::function<void(std::string_view)>& onButton) {
    const auto label = acceptedKeyLabel(event);
    if (!label) {
        return false;
    }
    // An empty onButton is skipped, yet the event still counts as handled.
    if (onButton) {
        onButton(*label);
    }
    return true;
}

} // namespace orvane
