// Random settings: the Dice, a new seed, and the range and colour draws they
// use, all from the 15-bit generator (Rand15).
#pragma once

#include <cstdint>

#include "settings/planet_settings.h"

namespace orbivane {

// A value in [min(lo, hi), max(lo, hi)], drawn from the generator's top 11 bits.
std::int32_t RandomInRange(std::int32_t lo, std::int32_t hi);

// Three independent random channels, each (rand & 255) * 256.
void RandomColour(Rgb16& colour);

// A random colour pulled toward its own grey by k / 256 (0 keeps it, 256 is grey).
void RandomMutedColour(Rgb16& colour, std::int32_t k);

// The Dice: redraws the fields of the table in its order; planet size,
// backlighting, lunar climate, downloaded clouds, light, axis, output mode and
// centre are kept.
void RandomizeSettings(PlanetSettings& settings);

// Seeds the generator from the clock (and the process), once per thread (its
// state is per thread), so that each run of the editor draws other planets.
// A later Srand15 (the command line's --dice N) still makes a run reproducible.
void SeedDiceOnce();

// A new seed: rand mod 2048.
void NewRandomSeed(PlanetSettings& settings);

}  // namespace orbivane
