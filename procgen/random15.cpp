#include "procgen/random15.h"

namespace orbivane {
namespace {
thread_local std::uint32_t tState = 1;
}

void Srand15(std::uint32_t seed) { tState = seed; }

std::int32_t Rand15() {
    tState = tState * 214013u + 2531011u;
    return static_cast<std::int32_t>((tState >> 16) & 0x7FFFu);
}

}  // namespace orbivane
