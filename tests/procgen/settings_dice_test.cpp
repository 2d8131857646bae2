/*
 * Rolls planet settings from a seeded random generator and checks the results against fixed
 * ranges. Srand15 sets the state that later draws use up in turn, so inserting or moving a draw
 * changes the values after it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "procgen/random15.h"
#include "procgen/settings_dice.h"

namespace orbivane {
namespace {

TEST(Dice, RangesAndMutedColours) {
    Srand15(12345);
    int ones = 0;
    for (int i = 0; i < 4000; ++i) {
        EXPECT_EQ(RandomInRange(5, 5), 5);
        // The bounds may come in either order: (100, 0) still draws from 0 to 100.
        const std::int32_t v = RandomInRange(100, 0);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 100);
        const std::int32_t bit = RandomInRange(0, 1);
        ASSERT_TRUE(bit == 0 || bit == 1);
        ones += bit;
    }
    // With 4000 fair draws the standard deviation is about 32, so 200 leaves a wide margin.
    EXPECT_NEAR(ones, 2000, 200);
    for (int i = 0; i < 100; ++i) {
        Rgb16 grey{};
        RandomMutedColour(grey, 256);
        EXPECT_EQ(grey.red, grey.green);
        EXPECT_EQ(grey.green, grey.blue);
        Rgb16 c{};
        RandomColour(c);
        EXPECT_EQ(c.red & 0xFF, 0);
    }
}

TEST(Dice, InvariantsOverManyRolls) {
    Srand15(2026);
    PlanetSettings s{};
    ResetSettings(s);
    s.PlanetSize = 77;
    s.OutputMode = 12;
    s.LightDirection[0] = 0.25f;
    for (int roll = 0; roll < 3000; ++roll) {
        RandomizeSettings(s);
        ASSERT_LE(s.AirDepth * s.AirBrightness, 725);
        ASSERT_TRUE(s.CraterCount == 0 || (s.CraterCount >= 10 && s.CraterCount <= 35)) << s.CraterCount;
        // The size falls as the count rises: 17 craters give 100, 18 give 1750 / 18 = 97 and 35
        // give 50.
        const std::int32_t size = s.CraterCount == 0 ? 35 : (s.CraterCount <= 17 ? 100 : 1750 / s.CraterCount);
        ASSERT_EQ(s.CraterSize, size) << s.CraterCount;
        ASSERT_TRUE(s.Cities == 0 || (s.Cities >= 30 && s.Cities <= 80)) << s.Cities;
        ASSERT_GE(s.CloudCoriolis, 50);
        ASSERT_LE(s.CloudCoriolis, 100);
        ASSERT_GE(s.RandomSeed, 0);
        ASSERT_LT(s.RandomSeed, 2048);
        ASSERT_EQ(s.CloudViscosity, 25);
        ASSERT_EQ(s.CloudColour.red % 255, 0);
    }
    // What the Dice does not draw stays as it was.
    EXPECT_EQ(s.PlanetSize, 77);
    EXPECT_EQ(s.OutputMode, 12);
    EXPECT_EQ(s.LightDirection[0], 0.25f);

    // The same generator seed gives the same roll.
    PlanetSettings a{}, b{};
    ResetSettings(a);
    ResetSettings(b);
    Srand15(9);
    RandomizeSettings(a);
    Srand15(9);
    RandomizeSettings(b);
    // This compares raw bytes, so any padding in the struct counts too.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

}  // namespace
}  // namespace orbivane
