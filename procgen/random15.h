// A 15-bit pseudo-random generator with the C runtime's contract: Rand15()
// returns 0..32767 and Srand15() seeds it. Its state is per thread, so render
// workers drawing city sparkle never race.
#pragma once

#include <cstdint>

namespace orbivane {

void Srand15(std::uint32_t seed);
std::int32_t Rand15();

}  // namespace orbivane
