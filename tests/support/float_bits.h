// Test helper: a float's bit pattern, to compare results to the bit.
#pragma once

#include <cstdint>
#include <cstring>

namespace orbivane::testing {

inline std::uint32_t Bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace orbivane::testing
