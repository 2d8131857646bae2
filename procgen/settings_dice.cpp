/*
 * Draws random planet settings from the calling thread's Rand15 sequence. RandomInRange and the
 * two colour helpers turn raw draws into ranges and channels, and RandomizeSettings applies them
 * field by field. The sequence is shared by all of them, so adding, removing or reordering a draw
 * changes every later value for a given seed. SeedDiceOnce has to run before the first draw if
 * runs are to differ.
 */
#include "procgen/settings_dice.h"

#include "base/process_id.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "procgen/random15.h"

namespace orbivane {

// Masks a draw to the smallest 2^n - 1 that covers the span and draws again when the result is
// above hi, which avoids the bias of a remainder. For 0..100 the mask is 127, and 101..127 are
// rejected. The number of Rand15 calls therefore varies. A draw has 11 bits, so results reach at
// most lo + 2047.
std::int32_t RandomInRange(std::int32_t lo, std::int32_t hi) {
    if (lo > hi) std::swap(lo, hi);
    const std::int64_t span = static_cast<std::int64_t>(hi) - lo;
    std::int64_t mask = 1;
    while (span > mask && mask != 2147483647) mask = 2 * mask + 1;
    for (;;) {
        const std::int64_t r = ((Rand15() >> 4) & mask) + lo;
        if (r <= hi) return static_cast<std::int32_t>(r);
    }
}

void RandomColour(Rgb16& c) {
    c.red = static_cast<std::uint16_t>((Rand15() & 255) * 256);
    c.green = static_cast<std::uint16_t>((Rand15() & 255) * 256);
    c.blue = static_cast<std::uint16_t>((Rand15() & 255) * 256);
}

// Pure red 65280 has grey 77 * 65280 / 256 = 19635; with k = 192 red becomes 31046 and the other
// channels 14726.
void RandomMutedColour(Rgb16& c, std::int32_t k) {
    RandomColour(c);
    const std::int32_t grey = (77 * c.red + 150 * c.green + 28 * c.blue) >> 8;
    const auto mix = [k, grey](std::uint16_t channel) {
        return static_cast<std::uint16_t>(std::clamp(((256 - k) * channel + k * grey) >> 8, 0, 65535));
    };
    c.red = mix(c.red);
    c.green = mix(c.green);
    c.blue = mix(c.blue);
}

void RandomizeSettings(PlanetSettings& s) {
    const auto R = RandomInRange;
    // Depth and brightness are redrawn together until their product is at most 725: 29 * 25
    // passes, 30 * 25 does not. Depth thus never ends above 29.
    do {
        s.AirDepth = R(0, 100);
        s.AirBrightness = R(25, 75);
    } while (s.AirDepth * s.AirBrightness > 725);
    s.CloudHeight = R(25, 100);
    s.CloudShadows = R(70, 100);
    s.Sunset = R(0, 100);
    s.LandComplexity = R(40, 70);
    s.SpareLevel1 = R(0, 30);
    s.StormSize = R(5, 50);
    s.StormCount = R(0, 30);
    s.StormSwirl = R(30, 70);
    s.RealClouds = R(0, 1);
    RandomColour(s.LandColour);
    RandomMutedColour(s.AirColour, 192);
    if (R(0, 100) > 90) RandomMutedColour(s.AirColour, 128);
    RandomColour(s.SeaColour);
    s.SeaLevel = R(0, 100);
    s.Desert = R(30, 70);
    s.CraterCount = R(10, 35);
    // The count is drawn before this test, so the sequence advances by that draw even when craters
    // are switched off.
    if (R(0, 100) < 70) s.CraterCount = 0;
    s.CraterSize = 35;
    // More craters means smaller ones: 35 give size 50, while 10 give 175, which is clamped to
    // 100. The zero test guards the division.
    if (s.CraterCount != 0) s.CraterSize = std::clamp(1750 / s.CraterCount, 0, 100);
    s.CraterTexture = R(30, 60);
    s.CloudViscosity = 25;
    s.CloudCoriolis = 50 + R(0, 50);
    s.CloudEdges = R(0, 100);
    s.SpareLevel2 = R(0, 20);
    s.Ice = R(0, 100);
    s.CloudTexture = R(20, 80);
    s.RandomSeed = Rand15() % 2048;
    s.CloudColour.red = static_cast<std::uint16_t>((225 + R(0, 30)) * 255);
    s.CloudColour.green = static_cast<std::uint16_t>((225 + R(0, 30)) * 255);
    s.CloudColour.blue = static_cast<std::uint16_t>((225 + R(0, 30)) * 255);
    RandomMutedColour(s.IceColour, 220);
    const double tints[3] = {112.2, 96.9, 51.0};
    std::uint16_t* ice[3] = {&s.IceColour.red, &s.IceColour.green, &s.IceColour.blue};
    // With a = b = 225, red is 225 + 0.6 * (112.2 - 225) = 157.32, stored as 40431. Across all
    // draws the bracket stays between 102.6 and 187.32, so the product fits 16 bits.
    for (int i = 0; i < 3; ++i) {
        const std::int32_t a = 225 + R(0, 30);
        const std::int32_t b = 225 + R(0, 30);
        *ice[i] = static_cast<std::uint16_t>(std::trunc((b + 0.6 * (tints[i] - a)) * 257.0));
    }
    s.Cities = 0;
    if (R(0, 100) > 85) s.Cities = 30 + R(0, 50);
    RandomColour(s.SpareColour);
    RandomMutedColour(s.DesertColour, 200);
    RandomMutedColour(s.CityColour, 220);
    s.RealLuna = 0;
    if (R(0, 100) > 95) s.RealLuna = 1;
    s.LandTexture = R(10, 60);
    s.CloudCoverage = R(0, 50);
}

// The flag is per thread like the generator state. A fixed seed must be set after this thread's
// first call, which would otherwise overwrite it; later calls leave the state alone.
void SeedDiceOnce() {
    thread_local bool seeded = false;
    if (seeded) return;
    seeded = true;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    const auto process = static_cast<std::uint64_t>(ProcessId());
    // Folds the high half of the clock into the low half, and the process id into the upper bits,
    // so processes started together differ.
    Srand15(static_cast<std::uint32_t>(ticks ^ (ticks >> 32) ^ (process << 16)));
}

void NewRandomSeed(PlanetSettings& s) { s.RandomSeed = Rand15() % 2048; }

}  // namespace orbivane
