#include "procgen/noise.h"

#include <cmath>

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
    const int whole = static_cast<int>(t);
    const int floorPart = t >= 0.0f ? whole : static_cast<int>(t - 1.0f);
    LatticeCoordinate c;
    c.b0 = whole & 255;
    c.b1 = (c.b0 + 1) & 255;
    c.r0 = t - static_cast<float>(floorPart);
    c.r1 = c.r0 - 1.0f;
    return c;
}

}  // namespace

#if defined(__SSE2__)
// Four corners at once: each lane computes g.x * x + g.y * y + g.z * z in the
// same order as the scalar form, so the results are identical.
float Noise3(const NoiseTables& tables, const float point[3]) {
    const LatticeCoordinate x = Split(point[0]);
    const LatticeCoordinate y = Split(point[1]);
    const LatticeCoordinate z = Split(point[2]);
    const std::int32_t* p = tables.p;
    const int i = p[x.b0];
    const int j = p[x.b1];
    const int b00 = p[i + y.b0];
    const int b10 = p[j + y.b0];
    const int b01 = p[i + y.b1];
    const int b11 = p[j + y.b1];
    const float sx = Ease(x.r0);
    const float sy = Ease(y.r0);
    const float sz = Ease(z.r0);
    const auto& g = tables.g4;

    const __m128 px = _mm_setr_ps(x.r0, x.r1, x.r0, x.r1);
    const __m128 py = _mm_setr_ps(y.r0, y.r0, y.r1, y.r1);
    const auto plane = [&](int bz, float rz) {
        __m128 c0 = _mm_load_ps(g[b00 + bz]);
        __m128 c1 = _mm_load_ps(g[b10 + bz]);
        __m128 c2 = _mm_load_ps(g[b01 + bz]);
        __m128 c3 = _mm_load_ps(g[b11 + bz]);
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);  // c0: x components, c1: y, c2: z
        const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, px), _mm_mul_ps(c1, py)), _mm_mul_ps(c2, _mm_set1_ps(rz)));
        alignas(16) float dot[4];
        _mm_store_ps(dot, d);
        const float a = Lerp(sx, dot[0], dot[1]);
        const float b = Lerp(sx, dot[2], dot[3]);
        return Lerp(sy, a, b);
    };
    const float c = plane(z.b0, z.r0);
    const float d = plane(z.b1, z.r1);
    return Lerp(sz, c, d);
}
#else
float Noise3(const NoiseTables& tables, const float point[3]) {
    const LatticeCoordinate x = Split(point[0]);
    const LatticeCoordinate y = Split(point[1]);
    const LatticeCoordinate z = Split(point[2]);
    const std::int32_t* p = tables.p;
    const int i = p[x.b0];
    const int j = p[x.b1];
    const int b00 = p[i + y.b0];
    const int b10 = p[j + y.b0];
    const int b01 = p[i + y.b1];
    const int b11 = p[j + y.b1];
    const float sx = Ease(x.r0);
    const float sy = Ease(y.r0);
    const float sz = Ease(z.r0);
    const auto& g = tables.g3;

    float u = Dot(g[b00 + z.b0], x.r0, y.r0, z.r0);
    float v = Dot(g[b10 + z.b0], x.r1, y.r0, z.r0);
    float a = Lerp(sx, u, v);
    u = Dot(g[b01 + z.b0], x.r0, y.r1, z.r0);
    v = Dot(g[b11 + z.b0], x.r1, y.r1, z.r0);
    float b = Lerp(sx, u, v);
    const float c = Lerp(sy, a, b);

    u = Dot(g[b00 + z.b1], x.r0, y.r0, z.r1);
    v = Dot(g[b10 + z.b1], x.r1, y.r0, z.r1);
    a = Lerp(sx, u, v);
    u = Dot(g[b01 + z.b1], x.r0, y.r1, z.r1);
    v = Dot(g[b11 + z.b1], x.r1, y.r1, z.r1);
    b = Lerp(sx, u, v);
    const float d = Lerp(sy, a, b);

    return Lerp(sz, c, d);
}
#endif

float FractalNoise3(const NoiseTables& tables, float point[3], float lacunarity, float octaves, float gain,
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

}  // namespace orbivane
