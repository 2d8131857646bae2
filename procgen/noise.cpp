#include "procgen/noise.h"

#include "procgen/float_to_int.h"
#include "procgen/noise_batch.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "procgen/scramble_table.h"
#include "procgen/vector3.h"

namespace orbivane {

void BuildSeedBytes(NoiseTables& tables, std::int32_t seed) {
    std::int32_t* bytes = tables.SeedBytes;
    for (int i = 0; i < kSeedByteCount; ++i) bytes[i] = kScrambleTable[static_cast<std::size_t>(i)] % 256;
    for (int i = 0; i < kSeedByteCount; ++i) {
        // Unsigned arithmetic keeps seed + i defined for every seed; only its low bits count.
        const std::uint32_t index = (static_cast<std::uint32_t>(seed) + static_cast<std::uint32_t>(i)) & 2047u;
        const int j = kScrambleTable[index];
        const std::int32_t carried = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = carried;
        bytes[i] = kScrambleTable[static_cast<std::size_t>(i)] % 256;
    }
}

float SeedUnitValue(std::int32_t byte) {
    const std::int32_t w = (byte * 257) % 512;
    return static_cast<float>(w - 256) / 256.0f;
}

void InitLatticeNoise(NoiseTables& tables) {
    std::int32_t* p = tables.p;
    for (int i = 0; i < kLatticeSize; ++i) {
        p[i] = i;
        float* g = tables.g3[i];
        g[0] = SeedUnitValue(tables.SeedBytes[(45 + 12 * i) % kSeedByteCount]);
        g[1] = SeedUnitValue(tables.SeedBytes[(47 + 12 * i) % kSeedByteCount]);
        g[2] = SeedUnitValue(tables.SeedBytes[(49 + 12 * i) % kSeedByteCount]);
        Normalize3(g);
    }
    for (int k = 0; k <= 254; ++k) {
        const int i = 255 - k;
        const int j = tables.SeedBytes[(1063 + 2 * k) % kSeedByteCount];
        const std::int32_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    for (int i = 0; i <= 257; ++i) {
        p[kLatticeSize + i] = p[i];
        tables.g3[kLatticeSize + i][0] = tables.g3[i][0];
        tables.g3[kLatticeSize + i][1] = tables.g3[i][1];
        tables.g3[kLatticeSize + i][2] = tables.g3[i][2];
    }
    for (int i = 0; i < kLatticeEntries; ++i) {
        tables.g4[i][0] = tables.g3[i][0];
        tables.g4[i][1] = tables.g3[i][1];
        tables.g4[i][2] = tables.g3[i][2];
        tables.g4[i][3] = 0.0f;
    }
    for (int i = 0; i < kLatticeSize; ++i) {
        tables.pBytes[i] = static_cast<std::uint8_t>(p[i]);
        for (int c = 0; c < 3; ++c) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &tables.g3[i][c], sizeof bits);
            for (int k = 0; k < 4; ++k) tables.gradientBytes[c][k][i] = static_cast<std::uint8_t>(bits >> (8 * k));
        }
    }
}

namespace {

inline float Ease(float t) { return t * t * (3.0f - 2.0f * t); }
inline float Lerp(float t, float a, float b) { return a + t * (b - a); }
inline float Dot(const float* g, float x, float y, float z) { return g[0] * x + g[1] * y + g[2] * z; }

struct LatticeCoordinate {
    int b0, b1;
    float r0, r1;
};

inline LatticeCoordinate Split(float v) {
    const float t = v + 4096.0f;
    const int whole = TruncateToInt32(t);
    const int floorPart = t >= 0.0f ? whole : TruncateToInt32(t - 1.0f);
    LatticeCoordinate c;
    c.b0 = whole & 255;
    c.b1 = (c.b0 + 1) & 255;
    c.r0 = t - static_cast<float>(floorPart);
    c.r1 = c.r0 - 1.0f;
    return c;
}

// The cell around a point: its lattice coordinates, the four corner columns of
// the x-y lattice and the ease weights.
struct Cell {
    LatticeCoordinate x, y, z;
    int b00, b10, b01, b11;
    float sx, sy, sz;
};

inline Cell Locate(const NoiseTables& tables, const float point[3]) {
    Cell c;
    c.x = Split(point[0]);
    c.y = Split(point[1]);
    c.z = Split(point[2]);
    const std::int32_t* p = tables.p;
    const int i = p[c.x.b0];
    const int j = p[c.x.b1];
    c.b00 = p[i + c.y.b0];
    c.b10 = p[j + c.y.b0];
    c.b01 = p[i + c.y.b1];
    c.b11 = p[j + c.y.b1];
    c.sx = Ease(c.x.r0);
    c.sy = Ease(c.y.r0);
    c.sz = Ease(c.z.r0);
    return c;
}

// One z plane of the cell: the four corner gradients dotted with the offsets,
// blended across x, then y.
#if defined(__SSE2__)
// Four corners at once: each lane computes g.x * x + g.y * y + g.z * z in the
// same order as the one-corner form, so the results are identical. Not a
// reference of its own: Noise3 is also the noise of every point outside the
// batches, and of every point where four lanes are not worth batching (SSE4),
// and this form is quicker than the one-corner one (bench_noise's BM_Noise3,
// 11.0 against 11.9 ns). Highway compiles no SSE2 form without a dispatch per
// point (its baseline here is SCALAR); the batch's SCALAR set repeats the
// one-corner form and the tests hold every set to Noise3.
inline float Plane(const NoiseTables& tables, const Cell& c, int bz, float rz) {
    const auto& g = tables.g4;
    __m128 c0 = _mm_load_ps(g[c.b00 + bz]);
    __m128 c1 = _mm_load_ps(g[c.b10 + bz]);
    __m128 c2 = _mm_load_ps(g[c.b01 + bz]);
    __m128 c3 = _mm_load_ps(g[c.b11 + bz]);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);  // c0: x components, c1: y, c2: z
    const __m128 px = _mm_setr_ps(c.x.r0, c.x.r1, c.x.r0, c.x.r1);
    const __m128 py = _mm_setr_ps(c.y.r0, c.y.r0, c.y.r1, c.y.r1);
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, px), _mm_mul_ps(c1, py)), _mm_mul_ps(c2, _mm_set1_ps(rz)));
    alignas(16) float dot[4];
    _mm_store_ps(dot, d);
    return Lerp(c.sy, Lerp(c.sx, dot[0], dot[1]), Lerp(c.sx, dot[2], dot[3]));
}
#else
inline float Plane(const NoiseTables& tables, const Cell& c, int bz, float rz) {
    const auto& g = tables.g3;
    const float a = Lerp(c.sx, Dot(g[c.b00 + bz], c.x.r0, c.y.r0, rz), Dot(g[c.b10 + bz], c.x.r1, c.y.r0, rz));
    const float b = Lerp(c.sx, Dot(g[c.b01 + bz], c.x.r0, c.y.r1, rz), Dot(g[c.b11 + bz], c.x.r1, c.y.r1, rz));
    return Lerp(c.sy, a, b);
}
#endif

}  // namespace

float Noise3(const NoiseTables& tables, const float point[3]) {
    const Cell c = Locate(tables, point);
    return Lerp(c.sz, Plane(tables, c, c.z.b0, c.z.r0), Plane(tables, c, c.z.b1, c.z.r1));
}

namespace {

float FractalNoise3OneByOne(const NoiseTables& tables, float point[3], float lacunarity, float octaves, float gain,
                            float* first, float* alternating) {
    const float n = Noise3(tables, point);
    *first = n;
    *alternating = 0.0f;
    float sum = n;
    point[0] *= lacunarity;
    point[1] *= lacunarity;
    point[2] *= lacunarity;
    float amplitude = 1.0f;
    float sign = -1.0f;
    float count = 1.0f;
    if (octaves > 1.0f) {
        do {
            const float term = amplitude * Noise3(tables, point);
            count += 1.0f;
            sum += term;
            *alternating += sign * term;
            sign = -sign;
            point[0] *= lacunarity;
            point[1] *= lacunarity;
            point[2] *= lacunarity;
            amplitude *= gain;
        } while (count < octaves);
    }
    const float fraction = octaves - std::trunc(octaves);
    if (fraction != 0.0f) {
        const float term = amplitude * Noise3(tables, point);
        sum += fraction * term;
        *alternating += fraction * sign * term;
    }
    return sum;
}

// How many noise points an octave sum takes: the whole octaves as the loop
// one by one counts them, and one more for a fractional last octave.
struct OctavePoints {
    int whole = 1, total = 1;
    float fraction = 0.0f;
};

OctavePoints CountOctaves(float octaves) {
    OctavePoints o;
    float count = 1.0f;
    if (octaves > 1.0f) {
        do {
            count += 1.0f;
            ++o.whole;
        } while (count < octaves);
    }
    o.fraction = octaves - std::trunc(octaves);
    o.total = o.whole + (o.fraction != 0.0f ? 1 : 0);
    return o;
}

// The octaves' points, made the same way as one by one makes them.
void PutOctavePoints(float point[3], float lacunarity, const OctavePoints& o, float* xs, float* ys, float* zs) {
    for (int k = 0; k < o.whole; ++k) {
        xs[k] = point[0], ys[k] = point[1], zs[k] = point[2];
        point[0] *= lacunarity;
        point[1] *= lacunarity;
        point[2] *= lacunarity;
    }
    if (o.total > o.whole) xs[o.whole] = point[0], ys[o.whole] = point[1], zs[o.whole] = point[2];
}

// The sums of the octaves' values, in the order one by one takes them.
float SumOctaves(const float* ns, float gain, const OctavePoints& o, float* first, float* alternating) {
    *first = ns[0];
    *alternating = 0.0f;
    float sum = ns[0];
    float amplitude = 1.0f;
    float sign = -1.0f;
    for (int k = 1; k < o.whole; ++k) {
        const float term = amplitude * ns[k];
        sum += term;
        *alternating += sign * term;
        sign = -sign;
        amplitude *= gain;
    }
    if (o.total > o.whole) {
        const float term = amplitude * ns[o.whole];
        sum += o.fraction * term;
        *alternating += o.fraction * sign * term;
    }
    return sum;
}

}  // namespace

float FractalNoise3(const NoiseTables& tables, float point[3], float lacunarity, float octaves, float gain,
                    float* first, float* alternating) {
    // The points of all octaves are known before any value is: they are made
    // the same way as one by one, their values come in one batch, and the sums
    // are taken in the same order, so the result is the same to the bit.
    if (!(octaves <= static_cast<float>(kMostBatchedOctaves - 1)))
        return FractalNoise3OneByOne(tables, point, lacunarity, octaves, gain, first, alternating);
    const OctavePoints o = CountOctaves(octaves);
    if (!WorthBatching(static_cast<std::size_t>(o.total), Noise3BatchLanes()))
        return FractalNoise3OneByOne(tables, point, lacunarity, octaves, gain, first, alternating);
    float xs[kMostBatchedOctaves], ys[kMostBatchedOctaves], zs[kMostBatchedOctaves], ns[kMostBatchedOctaves];
    PutOctavePoints(point, lacunarity, o, xs, ys, zs);
    Noise3Batch(tables, xs, ys, zs, ns, static_cast<std::size_t>(o.total));
    return SumOctaves(ns, gain, o, first, alternating);
}

void FractalNoise3Span(const NoiseTables& tables, const float* x, const float* y, const float* z, const float* octaves,
                       std::size_t count, float lacunarity, float gain, float* sum, float* first, float* alternating) {
    if (!WorthBatching(count, Noise3BatchLanes())) {
        for (std::size_t i = 0; i < count; ++i) {
            float point[3] = {x[i], y[i], z[i]};
            sum[i] = FractalNoise3OneByOne(tables, point, lacunarity, octaves[i], gain, &first[i], &alternating[i]);
        }
        return;
    }
    // Octave k's weight, multiplied up as the one-point form does.
    float amplitude[kMostBatchedOctaves];
    float a = 1.0f;
    amplitude[0] = 1.0f;
    for (int k = 1; k < kMostBatchedOctaves; ++k) {
        amplitude[k] = a;
        a *= gain;
    }
    FractalNoise3Batch(tables, x, y, z, octaves, count, lacunarity, amplitude, sum, first, alternating);
    // A sum of more octaves than a batch takes is made one by one.
    for (std::size_t i = 0; i < count; ++i) {
        if (octaves[i] <= static_cast<float>(kMostBatchedOctaves - 1)) continue;
        float point[3] = {x[i], y[i], z[i]};
        sum[i] = FractalNoise3OneByOne(tables, point, lacunarity, octaves[i], gain, &first[i], &alternating[i]);
    }
}

}  // namespace orbivane
