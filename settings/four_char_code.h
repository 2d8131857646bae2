// Four-character codes (keys, types, signatures) as 32-bit values, the first
// character in the high byte.
#pragma once

#include <cstdint>

namespace orbivane {

constexpr std::uint32_t KeyCode(const char* key) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(key[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(key[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(key[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(key[3]));
}

}  // namespace orbivane
