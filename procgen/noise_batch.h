// Gradient noise over many points at once, bit for bit the values Noise3 gives
// one point at a time, in the widest vectors the processor offers (SSE4, AVX2
// or AVX-512, chosen when first called).
#pragma once

#include <cstddef>

#include "procgen/noise.h"

namespace orbivane {

// The most octaves a batched octave sum takes, plus one.
constexpr int kMostBatchedOctaves = 48;

// out[i] = Noise3(tables, {x[i], y[i], z[i]}) for i < count.
void Noise3Batch(const NoiseTables& tables, const float* x, const float* y, const float* z, float* out,
                 std::size_t count);

// Octave sums of count points at once, lane by lane the values FractalNoise3
// gives (sum, first, alternating), for octave counts up to
// kMostBatchedOctaves - 1; a point with more octaves, or NaN, gets the sums of
// one octave and is the caller's to redo. amplitude[k] is octave k's weight
// (k >= 1): gain multiplied in k - 1 times, starting from 1.
void FractalNoise3Batch(const NoiseTables& tables, const float* x, const float* y, const float* z, const float* octaves,
                        std::size_t count, float lacunarity, const float* amplitude, float* sum, float* first,
                        float* alternating);

// The starts of two series of noise points for each of count sums.
struct NoiseSeriesPoints {
    const float *start, *ax, *ay, *az, *bx, *by, *bz;
};

// out[i] = start[i] + N(a) + weight[1] N(a l) + ... over alongCount points of
// the series from a (each the last times the lacunarity l), then
// + weight[alongCount] N(b) + ... over thenCount points of the series from b,
// summed in that order. alongCount >= 1.
void NoiseSeriesSums(const NoiseTables& tables, const NoiseSeriesPoints& points, std::size_t count, int alongCount,
                     int thenCount, float lacunarity, const float* weight, float* out);

// The instruction set the batch runs on now ("AVX3", "AVX2", "SSE4", ...), and
// how many points one vector holds there.
const char* Noise3BatchTarget();
std::size_t Noise3BatchLanes();

// Whether a batch of count points is quicker than count single calls. The
// lookups dominate either way: measured per point, four lanes (SSE4) are no
// quicker than one call at a time, eight (AVX2) take about 80 % and sixteen
// (AVX-512) about 60 %, and a part-filled vector costs as much as a full one.
inline bool WorthBatching(std::size_t count, std::size_t lanes) {
    if (lanes < 8) return false;
    const std::size_t vectors = (count + lanes - 1) / lanes;
    return 5 * count >= (lanes >= 16 ? 3 : 4) * vectors * lanes;
}

// out[i] = Noise3 of point i, batched when that is quicker, one at a time otherwise.
void Noise3Many(const NoiseTables& tables, const float* x, const float* y, const float* z, float* out,
                std::size_t count);

}  // namespace orbivane
