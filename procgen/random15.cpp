/*
 * Keeps one generator per thread, which Srand15 restarts and Rand15 advances.
 */
#include "procgen/random15.h"

namespace orbivane {
namespace {
thread_local Random15 tGenerator;
}

void Srand15(std::uint32_t seed) { tGenerator.state = seed; }

std::int32_t Rand15() { return tGenerator.Next(); }

}  // namespace orbivane
