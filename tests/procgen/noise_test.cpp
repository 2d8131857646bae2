/*
 * Checks the noise from its tables up to the octave sum. Tables turns a seed into seed bytes and
 * then into the lattice tables, which Noise3 reads and FractalNoise3 adds up over several scales.
 * The table tests pin down ranges and repeats that the noise lookups depend on. ReferenceNoise
 * computes the same noise in plain steps, as a second opinion on Noise3.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "procgen/noise.h"
#include "procgen/scramble_table.h"

namespace orbivane {
namespace {

// The order matters: InitLatticeNoise is given no seed, so the seed can reach it only through what
// BuildSeedBytes has stored.
std::unique_ptr<NoiseTables> Tables(std::int32_t seed) {
    auto t = std::make_unique<NoiseTables>();
    BuildSeedBytes(*t, seed);
    InitLatticeNoise(*t);
    return t;
}

TEST(ScrambleTable, KeepsTheFixedEntriesAndElevenBits) {
    const std::uint16_t first[] = {1317, 807, 1939, 1586, 314, 127, 1935, 1264, 1847, 969, 1075, 1400};
    const std::uint16_t last[] = {1290, 2006, 1899, 1288, 846, 557, 4, 1845, 955, 26, 391, 1023};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(kScrambleTable[i], first[i]);
        // 2036 + 11 = 2047, the last index that eleven bits can reach.
        EXPECT_EQ(kScrambleTable[2036 + i], last[i]);
    }
    for (std::uint16_t v : kScrambleTable) EXPECT_LE(v, 2047);
}

TEST(SeedBytes, OnlyTheLowElevenBitsOfTheSeedCount) {
    struct Row {
        // Each pair agrees modulo 2048. In two's complement the low eleven bits of -1 are all set,
        // giving 2047, and those of -2048 are all clear.
        std::int32_t a, b;
    } same[] = {{0, 2048}, {21, 21 + 4096}, {-1, 2047}, {-2048, 0}};
    for (const Row& row : same) {
        NoiseTables a, b;
        BuildSeedBytes(a, row.a);
        BuildSeedBytes(b, row.b);
        EXPECT_EQ(std::memcmp(a.SeedBytes, b.SeedBytes, sizeof a.SeedBytes), 0) << row.a << " vs " << row.b;
    }
    // Neighbouring seeds must differ, or a builder that ignores its seed would pass the loop
    // above.
    NoiseTables a, b;
    BuildSeedBytes(a, 21);
    BuildSeedBytes(b, 22);
    EXPECT_NE(std::memcmp(a.SeedBytes, b.SeedBytes, sizeof a.SeedBytes), 0);
    for (std::int32_t v : a.SeedBytes) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 255);
    }
}

TEST(SeedBytes, SignedUnitValueIsNeverZero) {
    // Even bytes map to byte / 256 - 1 and odd ones to byte / 256: 254 gives -2 / 256, 129 gives
    // 129 / 256. Zero falls between the two series, and the values are exact in a float, so == is
    // right here.
    struct Row {
        std::int32_t byte;
        float value;
    } rows[] = {{0, -1.0f}, {254, -0.0078125f}, {1, 0.00390625f}, {255, 0.99609375f}, {128, -0.5f}, {129, 0.50390625f}};
    for (const Row& row : rows) EXPECT_EQ(SeedUnitValue(row.byte), row.value) << row.byte;
    for (int b = 0; b < 256; ++b) EXPECT_NE(SeedUnitValue(b), 0.0f);
}

TEST(LatticeNoise, TablesArePermutationAndUnitGradientsRepeatedOnce) {
    auto t = Tables(1234);
    // 256 entries in range that reach all 256 values can have no duplicate, so p is a permutation.
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i) {
        ASSERT_GE(t->p[i], 0);
        ASSERT_LT(t->p[i], 256);
        seen[t->p[i]] = true;
        const float* g = t->g3[i];
        EXPECT_NEAR(g[0] * g[0] + g[1] * g[1] + g[2] * g[2], 1.0f, 1e-6f);
    }
    for (bool s : seen) EXPECT_TRUE(s);
    // The repeat lets lookups add two numbers of up to 255 without wrapping the sum, as
    // ReferenceNoise does. The last two entries, 512 and 513, equal entries 0 and 1 again.
    for (int i = 0; i < 258; ++i) {
        EXPECT_EQ(t->p[256 + i], t->p[i]);
        EXPECT_EQ(t->g3[256 + i][1], t->g3[i][1]);
    }
}

TEST(LatticeNoise, ZeroAtLatticePointsAndBoundedElsewhere) {
    auto t = Tables(21);
    const float points[][3] = {{0, 0, 0}, {3, -5, 7}, {-4000, 255, 256}, {1, 2, 3}, {100, -100, 17}};
    // At a lattice point the offset to its own corner is zero, so that gradient gives 0, and the
    // other corners have weight 0.
    for (const auto& p : points) EXPECT_EQ(Noise3(*t, p), 0.0f);
    float maxAbs = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        const auto fi = static_cast<float>(i);
        const float p[3] = {fi * 0.0137f - 50.0f, fi * 0.0071f, -fi * 0.0193f};
        maxAbs = std::max(maxAbs, std::fabs(Noise3(*t, p)));
    }
    EXPECT_LT(maxAbs, 1.0f);
    // Without a lower bound, noise that is zero everywhere would pass.
    EXPECT_GT(maxAbs, 0.1f);
    // Continuous: a tiny step gives a tiny change.
    const float a[3] = {0.3f, 0.7f, 0.11f};
    const float b[3] = {0.3001f, 0.7f, 0.11f};
    EXPECT_LT(std::fabs(Noise3(*t, a) - Noise3(*t, b)), 0.01f);
}

// The lattice noise written out corner by corner, to hold the vector form to the same bits.
float ReferenceNoise(const NoiseTables& t, const float v[3]) {
    int b0[3], b1[3];
    float r0[3], r1[3];
    for (int a = 0; a < 3; ++a) {
        // The shift makes coordinates above -4096 positive, where truncation equals floor: -5
        // becomes 4091, and 4091 & 255 is cell 251.
        const float f = v[a] + 4096.0f;
        const int whole = static_cast<int>(f);
        b0[a] = whole & 255;
        b1[a] = (b0[a] + 1) & 255;
        // Below the shift truncation goes the wrong way, so 1 is taken off first: f = -0.25
        // truncates -1.25 to -1 and leaves an offset of 0.75.
        r0[a] = f - static_cast<float>(f >= 0.0f ? whole : static_cast<int>(f - 1.0f));
        r1[a] = r0[a] - 1.0f;
    }
    const auto ease = [](float x) { return x * x * (3.0f - 2.0f * x); };
    const auto lerp = [](float x, float a, float b) { return a + x * (b - a); };
    const auto dot = [&](int index, float x, float y, float z) {
        return t.g3[index][0] * x + t.g3[index][1] * y + t.g3[index][2] * z;
    };
    const int i = t.p[b0[0]], j = t.p[b1[0]];
    // Chained lookups hash x, then y; z is added when the gradient is fetched. The sums reach 510
    // and rely on the repeated half of the tables.
    const int b00 = t.p[i + b0[1]], b10 = t.p[j + b0[1]], b01 = t.p[i + b1[1]], b11 = t.p[j + b1[1]];
    const float sx = ease(r0[0]), sy = ease(r0[1]), sz = ease(r0[2]);
    float planes[2];
    // Blends along x, then y, for the near and far z plane, and along z at the end. The order has
    // to stay, since float rounding depends on it.
    for (int k = 0; k < 2; ++k) {
        const int bz = k ? b1[2] : b0[2];
        const float rz = k ? r1[2] : r0[2];
        const float a = lerp(sx, dot(b00 + bz, r0[0], r0[1], rz), dot(b10 + bz, r1[0], r0[1], rz));
        const float b = lerp(sx, dot(b01 + bz, r0[0], r1[1], rz), dot(b11 + bz, r1[0], r1[1], rz));
        planes[k] = lerp(sy, a, b);
    }
    return lerp(sz, planes[0], planes[1]);
}

TEST(LatticeNoise, MatchesTheCornerByCornerForm) {
    for (std::int32_t seed : {0, 21, 1999}) {
        auto t = Tables(seed);
        for (int i = 0; i < 50000; ++i) {
            const auto fi = static_cast<float>(i);
            // x runs from -1800 to about 1855 and y down to about -2582, so both signs occur and
            // all points stay above the -4096 shift.
            const float p[3] = {fi * 0.0731f - 1800.0f, fi * -0.0517f + 3.3f, fi * 0.0199f - 40.0f};
            ASSERT_EQ(Noise3(*t, p), ReferenceNoise(*t, p)) << seed << " at " << i;
        }
    }
}

TEST(FractalNoise, CountsOctavesAndScalesThePoint) {
    auto t = Tables(77);
    const float lacunarity = 2.0f;
    const float gain = 0.5f;
    const float start[3] = {0.31f, -1.27f, 0.77f};
    const auto noiseAt = [&](float scale) {
        const float p[3] = {start[0] * scale, start[1] * scale, start[2] * scale};
        return Noise3(*t, p);
    };
    // The first two octaves count fully, later ones shrink by gain. 2.5 takes three whole octaves
    // and half of a fourth, with weights 1, 1, 0.5 and 0.5 * 0.25 = 0.125. The alternating sum
    // leaves out the first octave and starts with minus. Only whole octaves scale the point, so
    // 2.5 ends at 2 * 2 * 2 = 8.
    struct Row {
        float octaves;
        float sum;
        float alternating;
        float scale;  // of the point afterwards
    } rows[] = {
        {1.0f, noiseAt(1), 0.0f, 2.0f},
        {2.0f, noiseAt(1) + noiseAt(2), -noiseAt(2), 4.0f},
        {2.5f, noiseAt(1) + noiseAt(2) + gain * noiseAt(4) + 0.5f * (gain * gain * noiseAt(8)),
         -noiseAt(2) + gain * noiseAt(4) + 0.5f * (-1.0f) * (gain * gain * noiseAt(8)), 8.0f},
    };
    for (const Row& row : rows) {
        // A fresh copy for each row, because FractalNoise3 scales the point in place.
        float p[3] = {start[0], start[1], start[2]};
        // Starting at -9 shows up an output that was not written.
        float first = -9, alternating = -9;
        const float sum = FractalNoise3(*t, p, lacunarity, row.octaves, gain, &first, &alternating);
        EXPECT_FLOAT_EQ(sum, row.sum) << row.octaves;
        EXPECT_FLOAT_EQ(first, noiseAt(1)) << row.octaves;
        EXPECT_FLOAT_EQ(alternating, row.alternating) << row.octaves;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(p[i], start[i] * row.scale) << row.octaves;
    }
}

}  // namespace
}  // namespace orbivane
