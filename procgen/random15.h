// A 15-bit pseudo-random generator with the C runtime's contract: Rand15()
// returns 0..32767 and Srand15() seeds it; the state is per thread. Random15
// is the same generator with its state in the caller's hands, for sequences
// that must not depend on which thread draws them.
#pragma once

#include <cstdint>

namespace orbivane {

constexpr std::uint32_t kRandom15DefaultSeed = 1;  // the state before any Srand15

struct Random15 {
    std::uint32_t state = kRandom15DefaultSeed;
    std::int32_t Next() {
        state = state * 214013u + 2531011u;
        return static_cast<std::int32_t>((state >> 16) & 0x7FFFu);
    }
};

void Srand15(std::uint32_t seed);
std::int32_t Rand15();

}  // namespace orbivane
