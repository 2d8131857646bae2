// The fixed table of eleven-bit values from which every seed's byte stream is made.
#pragma once

#include <array>
#include <cstdint>

namespace orbivane {

constexpr int kScrambleTableSize = 2048;
extern const std::array<std::uint16_t, kScrambleTableSize> kScrambleTable;

}  // namespace orbivane
