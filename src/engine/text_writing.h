#pragma once

// Small pieces of the number writers, shared by the binary and the decimal model; for the
// engine's own sources only. Each writes at `out`, which must have room, and returns the end.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace orvane::detail {

inline char* copyText(std::string_view text, char* out) noexcept {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// `count` zeros; count must not be negative.
inline char* fillZeros(int count, char* out) noexcept {
    std::memset(out, '0', static_cast<std::size_t>(count));
    return out + count;
}

} // namespace orvane::detail
