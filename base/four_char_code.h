// Four-character codes (keys, types, signatures) as 32-bit values, the first
// character in the high byte.
#pragma once

#include <cstdint>
#include <string>

namespace orbivane {

constexpr std::uint32_t KeyCode(const char* key) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(key[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(key[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(key[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(key[3]));
}

// The four characters of a code.
inline std::string KeyText(std::uint32_t code) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 255u);
    return s;
}

}  // namespace orbivane
