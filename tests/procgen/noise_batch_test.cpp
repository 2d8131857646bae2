#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "procgen/noise.h"
#include "procgen/noise_batch.h"
#include "tests/support/float_bits.h"

namespace orbivane {
namespace {

using testing::Bits;

// Points that reach every branch: ordinary ones, lattice boundaries and their
// neighbours, the -4096 shift's edge, coordinates beyond the 32-bit range, and
// non-finite ones; an odd count so the padded tail runs too. The first half
// stays where a render's points lie (above the shift's edge, finite), so
// whole vectors of them take the lanes' in-range steps.
std::vector<float> Coordinates(std::mt19937& random, std::size_t count) {
    std::uniform_real_distribution<float> ordinary(-300.0f, 300.0f);
    std::uniform_int_distribution<int> anyLattice(-5000, 5000), nearLattice(-4000, 5000);
    const float special[] = {0.0f,
                             -0.0f,
                             -4096.0f,
                             -4095.0f,
                             -4097.0f,
                             1e6f,
                             -1e6f,
                             2.2e9f,
                             -2.2e9f,
                             3e9f,
                             -3e9f,
                             1e20f,
                             -1e20f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    std::vector<float> v(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool near = i < count / 2;
        auto& lattice = near ? nearLattice : anyLattice;
        switch (near && i % 8 == 3 ? 4 : i % 8) {
            case 0: v[i] = static_cast<float>(lattice(random)); break;
            case 1: v[i] = std::nextafter(static_cast<float>(lattice(random)), 1e30f); break;
            case 2: v[i] = std::nextafter(static_cast<float>(lattice(random)), -1e30f); break;
            case 3: v[i] = special[random() % (sizeof special / sizeof special[0])]; break;
            default: v[i] = ordinary(random); break;
        }
    }
    return v;
}

// The lattice tables of a seed.
void SeedTables(NoiseTables& tables, std::int32_t seed) {
    BuildSeedBytes(tables, seed);
    InitLatticeNoise(tables);
}

// Runs check(target) with the batched noise held to each instruction set this
// build has and this processor runs, then lets it choose again.
template <typename Check>
void OnEveryTarget(Check check) {
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        check(target);
    }
    hwy::SetSupportedTargetsForTest(0);
}

TEST(NoiseBatch, EveryTargetGivesTheScalarBits) {
    NoiseTables tables;
    SeedTables(tables, 1234);
    std::mt19937 random(7);
    const std::size_t count = 1000003;
    const std::vector<float> x = Coordinates(random, count), y = Coordinates(random, count),
                             z = Coordinates(random, count);
    std::vector<float> expected(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float point[3] = {x[i], y[i], z[i]};
        expected[i] = Noise3(tables, point);
    }
    const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    ASSERT_FALSE(targets.empty());
    // The set a render uses by default is among those compared.
    const std::string chosen = Noise3BatchTarget();
    bool chosenCompared = false;
    for (const std::int64_t target : targets) {
        chosenCompared = chosenCompared || chosen == hwy::TargetName(target);
        hwy::SetSupportedTargetsForTest(target);
        ASSERT_STREQ(Noise3BatchTarget(), hwy::TargetName(target));
        std::vector<float> out(count);
        Noise3Batch(tables, x.data(), y.data(), z.data(), out.data(), count);
        std::size_t differing = 0, firstDifference = count;
        for (std::size_t i = 0; i < count; ++i) {
            if (Bits(out[i]) != Bits(expected[i]) && !(std::isnan(out[i]) && std::isnan(expected[i]))) {
                if (differing++ == 0) firstDifference = i;
            }
        }
        EXPECT_EQ(differing, 0u) << hwy::TargetName(target) << ": first at (" << x[firstDifference % count] << ", "
                                 << y[firstDifference % count] << ", " << z[firstDifference % count] << ")";
    }
    EXPECT_TRUE(chosenCompared) << chosen;
    hwy::SetSupportedTargetsForTest(0);
}

// Octave sums over spans of points, each with its own octave count (whole,
// fractional, past what one batch takes, NaN), across several batches, give
// what one call per point gives, on every instruction set.
TEST(NoiseBatch, FractalSpansGiveTheOnePointBits) {
    NoiseTables tables;
    SeedTables(tables, 99);
    std::mt19937 random(3);
    const std::size_t count = 5003;
    std::uniform_real_distribution<float> ordinary(-2.0f, 2.0f);
    const float octaveChoices[] = {1.0f,  0.3f,  0.0f,  -0.5f, 1.5f,  2.0f,  4.0f,
                                   7.25f, 11.9f, 46.5f, 47.0f, 47.5f, 60.0f, std::numeric_limits<float>::quiet_NaN()};
    std::vector<float> x(count), y(count), z(count), octaves(count);
    for (std::size_t i = 0; i < count; ++i) {
        x[i] = ordinary(random), y[i] = ordinary(random), z[i] = ordinary(random);
        octaves[i] = octaveChoices[random() % std::size(octaveChoices)];
    }
    OnEveryTarget([&](std::int64_t target) {
        std::vector<float> sum(count), first(count), alternating(count);
        FractalNoise3Span(tables, x.data(), y.data(), z.data(), octaves.data(), count, 1.584786f, 0.55f, sum.data(),
                          first.data(), alternating.data());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < count; ++i) {
            float point[3] = {x[i], y[i], z[i]};
            float f = 0.0f, a = 0.0f;
            const float n = FractalNoise3(tables, point, 1.584786f, octaves[i], 0.55f, &f, &a);
            differing += Bits(n) != Bits(sum[i]) || Bits(f) != Bits(first[i]) || Bits(a) != Bits(alternating[i]);
        }
        EXPECT_EQ(differing, 0u) << hwy::TargetName(target);
    });
}

// Weighted sums along two series of points (the cloud octaves), for several
// series lengths and a count that leaves a part-filled vector, on every
// instruction set: the sums a point-by-point loop in the same order gives.
TEST(NoiseBatch, SeriesSumsGiveThePointByPointBits) {
    NoiseTables tables;
    SeedTables(tables, 5);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> ordinary(-900.0f, 900.0f);
    const std::size_t count = 37;
    std::vector<float> start(count), ax(count), ay(count), az(count), bx(count), by(count), bz(count);
    for (std::size_t i = 0; i < count; ++i) {
        start[i] = ordinary(random) * 0.001f;
        ax[i] = ordinary(random), ay[i] = ordinary(random), az[i] = ordinary(random);
        bx[i] = ordinary(random), by[i] = ordinary(random), bz[i] = ordinary(random);
    }
    float weight[80];
    for (int t = 0; t < 80; ++t) weight[t] = 1.0f / static_cast<float>(t + 1);
    const float lacunarity = 2.0987f;
    const int lengths[][2] = {{1, 0}, {1, 5}, {6, 0}, {7, 48}};
    OnEveryTarget([&](std::int64_t target) {
        for (const auto& length : lengths) {
            std::vector<float> out(count);
            NoiseSeriesSums(tables, {start.data(), ax.data(), ay.data(), az.data(), bx.data(), by.data(), bz.data()},
                            count, length[0], length[1], lacunarity, weight, out.data());
            std::size_t differing = 0;
            for (std::size_t i = 0; i < count; ++i) {
                float a[3] = {ax[i], ay[i], az[i]}, b[3] = {bx[i], by[i], bz[i]};
                float d = start[i] + Noise3(tables, a);
                for (int t = 1; t < length[0]; ++t) {
                    for (float& c : a) c = lacunarity * c;
                    d += weight[t] * Noise3(tables, a);
                }
                for (int t = 0; t < length[1]; ++t) {
                    d += weight[length[0] + t] * Noise3(tables, b);
                    for (float& c : b) c = lacunarity * c;
                }
                differing += Bits(d) != Bits(out[i]);
            }
            EXPECT_EQ(differing, 0u) << hwy::TargetName(target) << " " << length[0] << "+" << length[1];
        }
    });
}

}  // namespace
}  // namespace orbivane
