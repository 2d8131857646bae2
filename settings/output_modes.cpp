/*
 * Holds the fixed table of output modes and the lookups into it by number, by code and by stored
 * value. A mode's number is also its position, so the number lookup indexes the table directly
 * while the code lookup scans it. TraitsOf builds on the number lookup and falls back to one of
 * two spare rows, so its callers get a row for any value.
 */
#include "settings/output_modes.h"

#include <cstring>

namespace orbivane {
namespace {

using M = OutputMode;
using O = ModeOutput;
using T = ModeTreatment;
// One-letter names keep the flag columns of the rows below aligned.
constexpr bool N = false, Y = true;

// The rows a value outside 1..14 renders with.
constexpr OutputModeInfo kUnknownGlobe{M{0}, "", "", N,         N,       N, N, N,       N,      N,
                                       N,    N,  N,  O::Colour, T::Over, 0, 0, nullptr, nullptr};
// Differs from the globe row in the map flag alone. Both carry mode 0, so number() on a fallback
// row does not give back the value that was looked up.
constexpr OutputModeInfo kUnknownMap{M{0}, "", "", Y,         N,       N, N, N,       N,      N,
                                     N,    N,  N,  O::Colour, T::Over, 0, 0, nullptr, nullptr};

}  // namespace

// Row i must hold mode i + 1, because FindOutputMode does not compare the mode field. psdLayer
// uses each of 1 to 11 once and mapFile each of 1 to 10 once, in orders of their own:
// BumpWithoutOcean is mode 14 but layer 5 and map file 4, right after LandBump.
const std::array<OutputModeInfo, kOutputModeCount> kOutputModes = {{
    // mode, name, code, map, lit, air, clouds, cities, perPixelLight, hypsometric, landOnly, airOnly, halfShade,
    // output, treatment, psdLayer, mapFile, mapName, mapHolds
    {M::Normal, "normal", "LG01", N, Y, Y, Y, Y, N, N, N, N, N, O::Colour, T::Over, 0, 0, nullptr, nullptr},
    {M::Composite, "composite", "LG02", N, Y, Y, Y, Y, N, N, N, N, N, O::Colour, T::Composite, 0, 0, nullptr, nullptr},
    {M::LitMap, "lit map", "LG03", Y, Y, Y, Y, Y, N, N, N, N, N, O::Colour, T::Opaque, 1, 10, "lit",
     "the whole planet lit by the sun, as a map"},
    {M::MapColour, "map color", "LG04", Y, N, N, N, N, N, N, N, N, N, O::Colour, T::Opaque, 2, 1, "albedo",
     "surface colour without light: land, sea, ice and clouds"},
    {M::LandColour, "land color", "LG05", Y, N, N, N, N, N, N, Y, N, N, O::Colour, T::Opaque, 3, 2, "land-albedo",
     "land colour without light, everywhere"},
    {M::LandBump, "land bump", "LG06", Y, N, N, N, N, N, N, N, N, N, O::Height, T::Opaque, 4, 3, "height",
     "relief as grey, sea floor included"},
    {M::OceanMask, "ocean mask", "LG07", Y, N, N, N, N, N, N, N, N, N, O::OceanMask, T::Opaque, 6, 5, "ocean-mask",
     "white where land or frozen sea is, black on open sea"},
    {M::AirColour, "air color", "LG08", Y, Y, Y, N, N, N, N, N, Y, N, O::Colour, T::Opaque, 7, 9, "air",
     "the colour of the air, lit"},
    {M::CloudMask, "cloud mask", "LG09", Y, N, N, Y, N, N, N, N, N, N, O::CloudOpacity, T::Opaque, 8, 6, "cloud-mask",
     "cloud density as grey"},
    {M::CloudBump, "cloud bump", "LG10", Y, N, N, Y, N, N, N, N, N, N, O::CloudDensity, T::Opaque, 9, 7, "cloud-height",
     "cloud relief as grey"},
    {M::Cities, "cities", "LG11", Y, N, N, N, Y, N, N, N, N, Y, O::CityLights, T::Opaque, 10, 8, "city-lights",
     "the lights of cities at night"},
    {M::Mural, "mural", "LG12", Y, Y, Y, Y, Y, Y, N, N, N, N, O::Colour, T::Over, 11, 0, nullptr, nullptr},
    {M::Hypsometric, "hypsometric", "LG13", Y, Y, N, N, N, Y, Y, Y, N, N, O::Colour, T::Opaque, 0, 0, nullptr, nullptr},
    {M::BumpWithoutOcean, "bump w/o ocean", "LG14", Y, N, N, N, N, N, N, N, N, N, O::HeightAboveSea, T::Opaque, 5, 4,
     "height-land", "relief as grey, flat where the sea is"},
}};

const OutputModeInfo* FindOutputMode(std::int32_t mode) {
    if (mode < 1 || mode > kOutputModeCount) return nullptr;
    // The range check above keeps the index within 0 to 13; mode 14 reads the last row.
    return &kOutputModes[static_cast<std::size_t>(mode - 1)];
}

std::int32_t OutputModeFromCode(const char* code) {
    if (code == nullptr) return 0;
    for (const OutputModeInfo& info : kOutputModes) {
        // Compares exactly four bytes, so code needs no terminator but must have four readable
        // bytes, and whatever follows them is ignored.
        if (std::memcmp(info.code, code, 4) == 0) return info.number();
    }
    return 0;
}

const OutputModeInfo& TraitsOf(OutputMode mode) {
    if (const OutputModeInfo* info = FindOutputMode(OutputModeNumber(mode))) return *info;
    // The split at 3 follows the table, where modes 1 and 2 are the globe views: 15 renders as a
    // map, 0 and -5 as a globe.
    return OutputModeNumber(mode) >= 3 ? kUnknownMap : kUnknownGlobe;
}

}  // namespace orbivane
