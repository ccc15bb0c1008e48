/*
 * Looks a label up in the key table; an unknown label yields an empty view.
 */
#include "keypad/key_shortcuts.h"

#include "engine/key_table.h"

namespace orvane::detail {

std::string_view keyShortcut(std::string_view label) noexcept {
    const auto key = keys::keyId(label);
    return key ? keys::keyDef(*key).shortcut : std::string_view();
}

} // namespace orvane::detail
