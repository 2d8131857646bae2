/*
 * Holds RoundHalfAway to the bit pattern of std::round, first on chosen edge values and then on a
 * million random ones from a fixed seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "procgen/float_to_int.h"
#include "tests/support/float_bits.h"

namespace orbivane {
namespace {

using testing::Bits;

// The inline rounding is std::round to the bit: halves away from zero, the
// float just below a half, -0, the edge of exact integers, and huge values.
TEST(RoundHalfAway, IsTheLibraryRoundToTheBit) {
    // 0.49999997f catches rounding by adding 0.5 and truncating, since that sum already rounds up
    // to 1. From 8388608 (2 to the 23rd) on every float is whole, and 8388607.5 is the last one
    // with a half.
    const float cases[] = {0.0f,
                           -0.0f,
                           0.5f,
                           -0.5f,
                           1.5f,
                           2.5f,
                           -2.5f,
                           0.49999997f,
                           -0.49999997f,
                           0.3f,
                           -0.3f,
                           32767.5f,
                           8388607.5f,
                           -8388607.5f,
                           8388608.0f,
                           1e30f,
                           -1e30f,
                           1e-40f,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    // Bits are compared because == takes -0 and 0 as equal, while -0.3 has to give -0.
    for (const float v : cases) EXPECT_EQ(Bits(RoundHalfAway(v)), Bits(std::round(v))) << v;
    // NaN has many bit patterns, so only its kind is checked.
    EXPECT_TRUE(std::isnan(RoundHalfAway(std::numeric_limits<float>::quiet_NaN())));
    std::mt19937 random(4);
    std::uniform_real_distribution<float> colour(-40000.0f, 40000.0f);
    // Counting gives one report instead of up to a million.
    int differing = 0;
    for (int i = 0; i < 1000000; ++i) {
        const float v = colour(random);
        differing += Bits(RoundHalfAway(v)) != Bits(std::round(v));
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace orbivane
