#include "keypad/key_mapping.h"

#include "engine/key_labels.h"

#include <array>
#include <utility>

namespace orvane {
namespace {

namespace k = orvane::keys;

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> TypedKeys = {{
    {".", k::Point},
    {"+", k::Add},
    {"-", k::Subtract},
    {"*", k::Multiply},
    {"/", k::Divide},
    {"e", k::Exp},
    {"E", k::Exp},
}};

constexpr std::array<std::pair<LogicalKey, std::string_view>, 10> LogicalKeys = {{
    {LogicalKey::enter, k::Enter},
    {LogicalKey::keypadEnter, k::Enter},
    {LogicalKey::backspace, k::Backspace},
    {LogicalKey::escape, k::Clear},
    {LogicalKey::del, k::Drop},
    {LogicalKey::keypadPlus, k::Add},
    {LogicalKey::keypadMinus, k::Subtract},
    {LogicalKey::keypadMultiply, k::Multiply},
    {LogicalKey::keypadDivide, k::Divide},
    {LogicalKey::keypadDecimal, k::Point},
}};

} // namespace

std::optional<std::string_view> keyToLabel(const KeyEventRecord& event) {
    // Only ASCII texts of one byte are mapped, so a byte comparison is a character comparison.
    const std::string& text = event.text;
    if (text.size() == 1) {
        const char c = text.front();
        if (c >= '0' && c <= '9') {
            return k::Digits[static_cast<std::size_t>(c - '0')];
        }
        for (const auto& [typed, label] : TypedKeys) {
            if (text == typed) {
                return label;
            }
        }
    }
    for (const auto& [key, label] : LogicalKeys) {
        if (event.key == key) {
            return label;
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
    if (onButton) {
        onButton(*label);
    }
    return true;
}

} // namespace orvane
