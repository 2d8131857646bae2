// 16-bit samples: hosts hold them as 0..32768, files as 0..65535.
#pragma once

#include <cstdint>

namespace orbivane {

constexpr std::uint16_t From65535(std::uint32_t v) {
    return static_cast<std::uint16_t>((v * 32768u + 32767u) / 65535u);
}
constexpr std::uint16_t To65535(std::uint32_t v) {
    if (v > 32768u) v = 32768u;
    return static_cast<std::uint16_t>((v * 65535u + 16384u) / 32768u);
}

}  // namespace orbivane
