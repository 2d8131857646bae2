// Gradient noise over many points at once, bit for bit the values Noise3 gives
// one point at a time, in the widest vectors the processor offers (SSE4, AVX2
// or AVX-512, chosen when first called).
#pragma once

#include <cstddef>

#include "procgen/noise.h"

namespace orbivane {

// out[i] = Noise3(tables, {x[i], y[i], z[i]}) for i < count.
void Noise3Batch(const NoiseTables& tables, const float* x, const float* y, const float* z, float* out,
                 std::size_t count);

// The instruction set the batch runs on now ("AVX3", "AVX2", "SSE4", ...), and
// how many points one vector holds there.
const char* Noise3BatchTarget();
std::size_t Noise3BatchLanes();

// Whether a batch of count points is quicker than count single calls: a vector
// costs about as much as 60 % of its lanes done one by one.
inline bool WorthBatching(std::size_t count, std::size_t lanes) { return 5 * count >= 3 * lanes && lanes > 1; }

}  // namespace orbivane
