/*
 * Holds the table that describes each output mode and the lookups that read it. Callers reach a
 * row by number, by four-character code or through TraitsOf, which substitutes a fallback row
 * where FindOutputMode gives null. The map set functions treat a set as a bit mask in which bit n
 * stands for mode n, and check or expand it against the same table. Row order matters throughout:
 * mode n must sit at index n - 1.
 */
#include "settings/output_modes.h"

#include <cstring>

namespace orbivane {
namespace {

using M = OutputMode;
using O = ModeOutput;
using T = ModeTreatment;

// The rows a value outside 1..14 renders with.
constexpr OutputModeInfo kUnknownGlobe{.mode = M{0}, .name = "", .code = ""};
// Differs from the globe row only in `map`, so an unknown mode still follows the right geometry.
// Both carry mode 0 and empty text, not the number that was asked for.
constexpr OutputModeInfo kUnknownMap{.mode = M{0}, .name = "", .code = "", .map = true};

}  // namespace

// FindOutputMode indexes by position, so a new mode goes at the end, with the next number. Fields
// a row omits keep the defaults of OutputModeInfo, and the designators must follow that struct's
// declaration order. `psdLayer` and `mapFile` are numbered independently of the mode and of each
// other: the ocean mask is mode 7, layer 6 and file 5, while the bump without ocean is mode 14,
// layer 5 and file 4. Keep each of the two free of duplicates. Mural has a layer but no file, and
// hypsometric has neither.
const std::array<OutputModeInfo, kOutputModeCount> kOutputModes = {{
    {.mode = M::Normal,
     .name = "normal",
     .code = "LG01",
     .lit = true,
     .air = true,
     .clouds = true,
     .cities = true,
     .output = O::Colour,
     .treatment = T::Over,
     .effect = "replaces the selection with the lit planet on black space"},
    {.mode = M::Composite,
     .name = "composite",
     .code = "LG02",
     .lit = true,
     .air = true,
     .clouds = true,
     .cities = true,
     .output = O::Colour,
     .treatment = T::Composite,
     .effect = "lays the lit planet and its air over the image (space stays transparent on a layer with transparency)"},
    {.mode = M::LitMap,
     .name = "lit map",
     .code = "LG03",
     .map = true,
     .lit = true,
     .air = true,
     .clouds = true,
     .cities = true,
     .output = O::Colour,
     .treatment = T::Opaque,
     .psdLayer = 1,
     .mapFile = 10,
     .mapName = "lit",
     .mapHolds = "the whole planet lit by the sun, clouds included, as a map",
     .effect = "replaces the selection with a map of the whole planet, lit by the sun"},
    {.mode = M::MapColour,
     .name = "map color",
     .code = "LG04",
     .map = true,
     .output = O::Colour,
     .treatment = T::Opaque,
     .psdLayer = 2,
     .mapFile = 1,
     .mapName = "albedo",
     .mapHolds = "surface colour without light or clouds: land, sea and ice",
     .mapUse = "base colour",
     .effect = "a map of the surface colour without light or clouds: land, sea and ice"},
    {.mode = M::LandColour,
     .name = "land color",
     .code = "LG05",
     .map = true,
     .landOnly = true,
     .output = O::Colour,
     .treatment = T::Opaque,
     .psdLayer = 3,
     .mapFile = 2,
     .mapName = "land-albedo",
     .mapHolds = "land colour without light, everywhere",
     .effect = "a map of the land colour without light, everywhere"},
    {.mode = M::LandBump,
     .name = "land bump",
     .code = "LG06",
     .map = true,
     .output = O::Height,
     .treatment = T::Opaque,
     .psdLayer = 4,
     .mapFile = 3,
     .mapName = "height",
     .mapHolds = "relief as grey, sea floor included",
     .mapUse = "displacement",
     .effect = "a map of the relief as grey, sea floor included"},
    {.mode = M::OceanMask,
     .name = "ocean mask",
     .code = "LG07",
     .map = true,
     .output = O::OceanMask,
     .treatment = T::Opaque,
     .psdLayer = 6,
     .mapFile = 5,
     .mapName = "ocean-mask",
     .mapHolds = "white where land or frozen sea is, black on open sea",
     .effect = "a map, white where land or frozen sea is, black on open sea"},
    {.mode = M::AirColour,
     .name = "air color",
     .code = "LG08",
     .map = true,
     .lit = true,
     .air = true,
     .airOnly = true,
     .output = O::Colour,
     .treatment = T::Opaque,
     .psdLayer = 7,
     .mapFile = 9,
     .mapName = "air",
     .mapHolds = "the colour of the air, lit",
     .effect = "a map of the colour of the air, lit"},
    {.mode = M::CloudMask,
     .name = "cloud mask",
     .code = "LG09",
     .map = true,
     .clouds = true,
     .output = O::CloudOpacity,
     .treatment = T::Opaque,
     .psdLayer = 8,
     .mapFile = 6,
     .mapName = "cloud-mask",
     .mapHolds = "cloud density as grey",
     .effect = "a map of the clouds' density as grey"},
    {.mode = M::CloudBump,
     .name = "cloud bump",
     .code = "LG10",
     .map = true,
     .clouds = true,
     .output = O::CloudDensity,
     .treatment = T::Opaque,
     .psdLayer = 9,
     .mapFile = 7,
     .mapName = "cloud-height",
     .mapHolds = "cloud relief as grey",
     .effect = "a map of the clouds' relief as grey"},
    {.mode = M::Cities,
     .name = "cities",
     .code = "LG11",
     .map = true,
     .cities = true,
     .halfShade = true,
     .output = O::CityLights,
     .treatment = T::Opaque,
     .psdLayer = 10,
     .mapFile = 8,
     .mapName = "city-lights",
     .mapHolds = "the lights of cities at night",
     .mapUse = "emission",
     .effect = "a map of the city lights at night"},
    {.mode = M::Mural,
     .name = "mural",
     .code = "LG12",
     .map = true,
     .lit = true,
     .air = true,
     .clouds = true,
     .cities = true,
     .perPixelLight = true,
     .output = O::Colour,
     .treatment = T::Over,
     .psdLayer = 11,
     .effect = "a map lit at every point as if the sun stood over the light's direction there, over the image"},
    {.mode = M::Hypsometric,
     .name = "hypsometric",
     .code = "LG13",
     .map = true,
     .lit = true,
     .perPixelLight = true,
     .hypsometric = true,
     .landOnly = true,
     .output = O::Colour,
     .treatment = T::Opaque,
     .effect = "a map of the land coloured by height in bands, lit"},
    {.mode = M::BumpWithoutOcean,
     .name = "bump w/o ocean",
     .code = "LG14",
     .map = true,
     .output = O::HeightAboveSea,
     .treatment = T::Opaque,
     .psdLayer = 5,
     .mapFile = 4,
     .mapName = "height-land",
     .mapHolds = "relief as grey, flat where the sea is",
     .effect = "a map of the relief as grey, flat where the sea is"},
}};

// Accepts any integer, so callers can pass unchecked input: 1 gives index 0, 14 gives index 13,
// and 0 or 15 gives null.
const OutputModeInfo* FindOutputMode(std::int32_t mode) {
    if (mode < 1 || mode > kOutputModeCount) return nullptr;
    return &kOutputModes[static_cast<std::size_t>(mode - 1)];
}

// Returns 0 for a null or unknown code, a number that FindOutputMode rejects in turn.
std::int32_t OutputModeFromCode(const char* code) {
    if (code == nullptr) return 0;
    for (const OutputModeInfo& info : kOutputModes) {
        // Compares exactly four bytes, case included. `code` needs no terminator but must have
        // four readable bytes, and whatever follows them is ignored, so "LG04x" gives 4.
        if (std::memcmp(info.code, code, 4) == 0) return info.number();
    }
    return 0;
}

// Leaves ten modes, 3 to 11 and 14: normal and composite are not maps, and mural and hypsometric
// are lit per pixel. Being lit is no bar in itself, as the lit map and the air colour qualify.
bool MayJoinMapSet(const OutputModeInfo& mode) { return mode.map && !mode.perPixelLight && !mode.hypsometric; }

bool MapSetValid(MapSet set) {
    if (set == 0) return false;
    // Walks all 32 bits rather than just the known modes, so that a stray bit makes the set
    // invalid instead of being ignored. Bit 0 and bits from 15 up find no row. For example 80,
    // bits 4 and 6, is valid, but adding bit 12 for the mural gives 4176, which is refused.
    for (int bit = 0; bit < 32; ++bit) {
        if ((set >> bit & 1u) == 0) continue;
        const OutputModeInfo* info = FindOutputMode(bit);
        if (info == nullptr || !MayJoinMapSet(*info)) return false;
    }
    return true;
}

// The caller supplies the array, with room for every mode in the set; kOutputModeCount entries
// always suffice. Modes come out in table order, hence ascending: 16512, bits 7 and 14, yields the
// ocean mask, then the bump without ocean, and returns 2. Bits that match no row are skipped
// silently and MayJoinMapSet is not consulted, so check the set with MapSetValid first.
int MapSetModes(MapSet set, OutputMode* modes) {
    int count = 0;
    for (const OutputModeInfo& info : kOutputModes)
        if ((set & MapSetBit(info.mode)) != 0) modes[count++] = info.mode;
    return count;
}

// Always gives a usable row, and the reference stays valid because all the rows have static
// storage.
const OutputModeInfo& TraitsOf(OutputMode mode) {
    if (const OutputModeInfo* info = FindOutputMode(OutputModeNumber(mode))) return *info;
    // Only numbers outside the table get here, so in effect 15 and up count as maps, and 0 and
    // below as globes.
    return OutputModeNumber(mode) >= 3 ? kUnknownMap : kUnknownGlobe;
}

}  // namespace orbivane
