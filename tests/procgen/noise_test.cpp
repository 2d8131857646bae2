#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "procgen/noise.h"
#include "procgen/scramble_table.h"

namespace orbivane {
namespace {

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
        EXPECT_EQ(kScrambleTable[2036 + i], last[i]);
    }
    for (std::uint16_t v : kScrambleTable) EXPECT_LE(v, 2047);
}

TEST(SeedBytes, OnlyTheLowElevenBitsOfTheSeedCount) {
    struct Row {
        std::int32_t a, b;
    } same[] = {{0, 2048}, {21, 21 + 4096}, {-1, 2047}, {-2048, 0}};
    for (const Row& row : same) {
        NoiseTables a, b;
        BuildSeedBytes(a, row.a);
        BuildSeedBytes(b, row.b);
        EXPECT_EQ(std::memcmp(a.SeedBytes, b.SeedBytes, sizeof a.SeedBytes), 0) << row.a << " vs " << row.b;
    }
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
    struct Row {
        std::int32_t byte;
        float value;
    } rows[] = {{0, -1.0f}, {254, -0.0078125f}, {1, 0.00390625f}, {255, 0.99609375f}, {128, -0.5f}, {129, 0.50390625f}};
    for (const Row& row : rows) EXPECT_EQ(SeedUnitValue(row.byte), row.value) << row.byte;
    for (int b = 0; b < 256; ++b) EXPECT_NE(SeedUnitValue(b), 0.0f);
}

TEST(LatticeNoise, TablesArePermutationAndUnitGradientsRepeatedOnce) {
    auto t = Tables(1234);
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i) {
        ASSERT_GE(t->p[i], 0);
        ASSERT_LT(t->p[i], 256);
        seen[t->p[i]] = true;
        const float* g = t->g3[i];
        EXPECT_NEAR(g[0] * g[0] + g[1] * g[1] + g[2] * g[2], 1.0f, 1e-6f);
    }
    for (bool s : seen) EXPECT_TRUE(s);
    for (int i = 0; i < 258; ++i) {
        EXPECT_EQ(t->p[256 + i], t->p[i]);
        EXPECT_EQ(t->g3[256 + i][1], t->g3[i][1]);
    }
}

TEST(LatticeNoise, ZeroAtLatticePointsAndBoundedElsewhere) {
    auto t = Tables(21);
    const float points[][3] = {{0, 0, 0}, {3, -5, 7}, {-4000, 255, 256}, {1, 2, 3}, {100, -100, 17}};
    for (const auto& p : points) EXPECT_EQ(Noise3(*t, p), 0.0f);
    float maxAbs = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        const auto fi = static_cast<float>(i);
        const float p[3] = {fi * 0.0137f - 50.0f, fi * 0.0071f, -fi * 0.0193f};
        maxAbs = std::max(maxAbs, std::fabs(Noise3(*t, p)));
    }
    EXPECT_LT(maxAbs, 1.0f);
    EXPECT_GT(maxAbs, 0.1f);
    // Continuous: a tiny step gives a tiny change.
    const float a[3] = {0.3f, 0.7f, 0.11f};
    const float b[3] = {0.3001f, 0.7f, 0.11f};
    EXPECT_LT(std::fabs(Noise3(*t, a) - Noise3(*t, b)), 0.01f);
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
        float p[3] = {start[0], start[1], start[2]};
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
