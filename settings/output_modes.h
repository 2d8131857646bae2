// The fourteen output modes: what each one renders and its scripting name.
#pragma once

#include <array>
#include <cstdint>

namespace orbivane {

// An output mode as the renderer and the exports name it. Scripts and files
// carry its number (1..14); a value outside that range (an unknown scripted
// value is stored as 0) is kept as it is and renders with the traits of
// UnknownModeTraits.
enum class OutputMode : std::int32_t {
    Normal = 1,
    Composite = 2,
    LitMap = 3,
    MapColour = 4,
    LandColour = 5,
    LandBump = 6,
    OceanMask = 7,
    AirColour = 8,
    CloudMask = 9,
    CloudBump = 10,
    Cities = 11,
    Mural = 12,
    Hypsometric = 13,
    BumpWithoutOcean = 14,
};

// The stored number of a mode and back; any number converts, known or not.
constexpr OutputMode OutputModeFromNumber(std::int32_t number) { return static_cast<OutputMode>(number); }
constexpr std::int32_t OutputModeNumber(OutputMode mode) { return static_cast<std::int32_t>(mode); }

// What a mode's output step makes of a shaded pixel.
enum class ModeOutput : std::uint8_t {
    Colour,          // the shaded colour
    Height,          // the relief as grey, sea floor included
    HeightAboveSea,  // the relief as grey, flat where the sea is
    OceanMask,       // white where land or frozen sea is
    CloudOpacity,    // cloud opacity as grey
    CloudDensity,    // cloud relief as grey
    CityLights,      // the city lights alone
};

// How the finished colour meets the host's pixel.
enum class ModeTreatment : std::uint8_t {
    Over,       // over the source by the colour's alpha
    Composite,  // the planet's air over the source (or as transparency on a layer that has it)
    Opaque,     // an opaque map: alpha 1, channels clamped to full
};

// One row per mode: everything the renderer and the exports ask of a mode.
struct OutputModeInfo {
    OutputMode mode{};
    const char* name = "";  // terminology name of the LGty enumeration value
    char code[5] = {};      // LGty enumeration value, "LG01".."LG14"
    bool map = false;       // map view; the others show the globe
    bool lit = false;       // lit by the sun
    bool air = false;
    bool clouds = false;
    bool cities = false;
    bool perPixelLight = false;  // the light follows the map point (murals, hypsometric)
    bool hypsometric = false;    // contour colours by height
    bool landOnly = false;       // land colour everywhere, no sea mixed in
    bool airOnly = false;        // the air over black, the surface left out
    bool halfShade = false;      // city lights at half shade, whatever the sunlight
    ModeOutput output = ModeOutput::Colour;
    ModeTreatment treatment = ModeTreatment::Over;
    std::int8_t psdLayer = 0;        // place in the layered document (1..), 0: not a layer
    std::int8_t mapFile = 0;         // place among the exported maps (1..), 0: not a map file
    const char* mapName = nullptr;   // the exported map's file name, without extension
    const char* mapHolds = nullptr;  // what that map holds, in words
    const char* mapUse = nullptr;    // what a 3D material does with the map, where it has a use of its own
    const char* effect = "";         // what the mode does to the selection, in words

    std::int32_t number() const { return static_cast<std::int32_t>(mode); }
};

constexpr int kOutputModeCount = 14;
extern const std::array<OutputModeInfo, kOutputModeCount> kOutputModes;

// The entry for a mode number, or nullptr when the number is not 1..14.
const OutputModeInfo* FindOutputMode(std::int32_t mode);

// The mode for an LGty code ("LG01".."LG14"), or 0 for anything else.
std::int32_t OutputModeFromCode(const char* code);

// What the renderer does for any stored value: the table's row, or for a
// value outside 1..14 (an unknown scripted value) the map view for values of
// 3 and above, the globe below, and nothing lit or drawn over the surface.
const OutputModeInfo& TraitsOf(OutputMode mode);

inline bool UsesMapProjection(OutputMode mode) { return TraitsOf(mode).map; }
inline bool IsLitMode(OutputMode mode) { return TraitsOf(mode).lit; }

// Whether a mode's output is a grey map (its three channels equal) rather
// than a colour: every output but the shaded colour and the city lights.
inline bool IsGreyOutput(ModeOutput output) { return output != ModeOutput::Colour && output != ModeOutput::CityLights; }

// A map set: output modes one render draws in a single pass, bit n standing
// for mode n. A set may hold the map modes whose light does not follow the
// map point (3 to 11 and 14); each is drawn as its own render would draw it.
using MapSet = std::uint32_t;
inline constexpr MapSet MapSetBit(OutputMode mode) { return MapSet{1} << OutputModeNumber(mode); }
bool MayJoinMapSet(const OutputModeInfo& mode);
// Not empty, and every bit a mode that may join a set.
bool MapSetValid(MapSet set);
// The set's modes in ascending order into modes (room for kOutputModeCount); their count.
int MapSetModes(MapSet set, OutputMode* modes);
// The colour planes of a mode's map: 1 for a grey output, 3 for a colour.
inline int MapColourPlanes(const OutputModeInfo& mode) { return IsGreyOutput(mode.output) ? 1 : 3; }

}  // namespace orbivane
