/*
 * Holds the table that ties each planet parameter to its key, name, default, range and place in
 * PlanetSettings, with the lookups and field accessors that work through it. A caller finds a row
 * by key or name, or walks the table, then reads or writes a record through the member pointers in
 * that row. ApplyDefault chooses the accessor by the row's kind and stores the row's default with
 * it. The functions keep no state of their own: the rows are constant and the caller passes the
 * record in.
 */
#include "settings/parameter_table.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace orbivane {
namespace {

using P = PlanetSettings;

// z of the default light: the x, y, z of the default light direction form a unit vector.
const double kDefaultLightZ = std::sqrt(0.5376 - 0.68 * 0.68);

}  // namespace

// The array is sized by kParameterCount: a row too many does not compile, but a row too few leaves
// a last row with null key and name, which the lookups would pass to memcmp and strcmp. Rows of
// one colour or one direction share a control id, as 7 for the three land channels. Colour
// defaults are full 16-bit words and can be finer than a scripted value: land red 15132 reads as
// 59, and scripting 59 stores 59 * 256 = 15104. The light z row reads kDefaultLightZ, so that
// constant must stay defined above the table.
const std::array<ParameterSpec, kParameterCount> kParameters = {{
    ChannelRow("land red", "0001", &P::LandColour, &Rgb16::red, 7, 15132, "the land's colour, red"),
    ChannelRow("land green", "0002", &P::LandColour, &Rgb16::green, 7, 17105, "the land's colour, green"),
    ChannelRow("land blue", "0003", &P::LandColour, &Rgb16::blue, 7, 40133, "the land's colour, blue"),
    ChannelRow("air red", "0004", &P::AirColour, &Rgb16::red, 8, 27632, "the air's colour, red"),
    ChannelRow("air green", "0005", &P::AirColour, &Rgb16::green, 8, 33553, "the air's colour, green"),
    ChannelRow("air blue", "0006", &P::AirColour, &Rgb16::blue, 8, 40133, "the air's colour, blue"),
    ChannelRow("sea red", "0007", &P::SeaColour, &Rgb16::red, 9, 3289, "the shallow sea's colour, red"),
    ChannelRow("sea green", "0008", &P::SeaColour, &Rgb16::green, 9, 5921, "the shallow sea's colour, green"),
    ChannelRow("sea blue", "0009", &P::SeaColour, &Rgb16::blue, 9, 18421, "the shallow sea's colour, blue"),
    SliderRow("air depth", "0010", &P::AirDepth, 12, 33, "Depth",
              "how thick the atmosphere is: its glow at the rim and its haze"),
    SliderRow("cloud height", "0011", &P::CloudHeight, 11, 50, "Height",
              "how high the clouds float: how far their shadows fall"),
    SliderRow("cloud shadows", "0012", &P::CloudShadows, 10, 80, "Shadows",
              "how dark the clouds' shadows on the ground are"),
    SliderRow("sunset", "0013", &P::Sunset, 13, 80, "Sunset", "how red the light turns near the terminator"),
    SliderRow("planet size", "0014", &P::PlanetSize, 37, 65, "Size", "the planet's size in the picture"),
    SliderRow("land complexity", "0015", &P::LandComplexity, 39, 57, "Complexity",
              "how rough and detailed the coasts and relief are"),
    SliderRow("storm size", "0016", &P::StormSize, 43, 30, "Storm size", "how large the cloud storms are"),
    SliderRow("storm count", "0017", &P::StormCount, 45, 4, "Storm count", "how many cloud storms there are"),
    SliderRow("storm swirl", "0018", &P::StormSwirl, 47, 50, "Storm spin", "how much the storms' clouds spin"),
    SliderRow("air brightness", "0019", &P::AirBrightness, 51, 33, "Brightness", "how bright the atmosphere glows"),
    SwitchRow("real clouds", "0020", &P::RealClouds, 48, nullptr,
              "1: the clouds come from a satellite picture (downloaded clouds)"),
    SwitchRow("backlighting", "0021", &P::Backlighting, 52, nullptr, "1: the sun lights the planet from behind"),
    SliderRow("sea level", "0022", &P::SeaLevel, 55, 50, "Sea level", "how much of the planet the sea covers"),
    SliderRow("desert", "0023", &P::Desert, 57, 50, "Desert", "how much of the land is desert"),
    SliderRow("crater count", "0024", &P::CraterCount, 59, 40, "Crater count", "how many craters there are"),
    SliderRow("crater size", "24p5", &P::CraterSize, 61, 50, "Crater size", "how large the craters are"),
    SliderRow("crater texture", "0025", &P::CraterTexture, 63, 50, "Crater texture",
              "how strongly the craters' relief shows"),
    SliderRow("cloud edges", "0026", &P::CloudEdges, 69, 50, "Edges", "how sharp the clouds' edges are"),
    ChannelRow("cloud red", "0027", &P::CloudColour, &Rgb16::red, 14, 65535, "the clouds' colour, red"),
    ChannelRow("cloud green", "0028", &P::CloudColour, &Rgb16::green, 14, 65535, "the clouds' colour, green"),
    ChannelRow("cloud blue", "0029", &P::CloudColour, &Rgb16::blue, 14, 65535, "the clouds' colour, blue"),
    SliderRow("land texture", "0030", &P::LandTexture, 103, 50, "Land texture",
              "how strongly the land's small relief shows"),
    SliderRow("cloud coverage", "0031", &P::CloudCoverage, 98, 50, "Coverage", "how much of the sky is cloudy"),
    SwitchRow("real luna", "0032", &P::RealLuna, 21, nullptr, "1: the surface is the built-in map of the moon"),
    ModeRow("glue", "LGky", &P::OutputMode, 73, 1, "what is drawn: the lit globe or one of its maps (output mode)"),
    SliderRow("cities", "0034", &P::Cities, 107, 0, "Cities", "how many city lights shine on the night side"),
    SliderRow("cloud viscosity", "0035", &P::CloudViscosity, 110, 57, "Viscosity",
              "how smooth or broken the clouds are"),
    SwitchRow("lunar climate", "0036", &P::LunarClimate, 105, nullptr,
              "1: no sea colours or ice, land shaded like a moon"),
    SliderRow("ice", "0037", &P::Ice, 65, 20, "Ice", "how far the ice caps reach from the poles"),
    SliderRow("cloud texture", "0038", &P::CloudTexture, 67, 50, "Texture",
              "how strongly the clouds' relief catches the light"),
    DirectionRow("light x", "0039", &P::LightDirection, 0, 112, -0.68,
                 "the direction the light comes from, x (-1 to 1)"),
    DirectionRow("light y", "0040", &P::LightDirection, 1, 112, -0.68,
                 "the direction the light comes from, y (-1 to 1)"),
    DirectionRow("light z", "0041", &P::LightDirection, 2, 112, kDefaultLightZ,
                 "the direction the light comes from, z (-1 to 1, toward the viewer)"),
    DirectionRow("axis x", "0042", &P::AxisDirection, 0, 100, 0.0,
                 "the direction of the planet's north pole, x (-1 to 1)"),
    DirectionRow("axis y", "0043", &P::AxisDirection, 1, 100, -1.0,
                 "the direction of the planet's north pole, y (-1 to 1)"),
    DirectionRow("axis z", "0044", &P::AxisDirection, 2, 100, 0.0,
                 "the direction of the planet's north pole, z (-1 to 1)"),
    SeedRow("random seed", "0045", &P::RandomSeed, 21, "the seed of the planet's terrain, craters and storms"),
    SliderRow("cloud coriolis", "0046", &P::CloudCoriolis, 114, 100, "Coriolis",
              "how much the clouds are stretched into bands by the turning planet"),
    OutsideSnapshot(SliderRow("downloaded clouds", "0047", &P::DownloadedClouds, -1, 0, nullptr,
                              "which satellite source real clouds use (orbivane clouds list)")),
    ChannelRow("desert red", "0048", &P::DesertColour, &Rgb16::red, 19, 58339, "the desert's colour, red"),
    ChannelRow("desert green", "0049", &P::DesertColour, &Rgb16::green, 19, 51400, "the desert's colour, green"),
    ChannelRow("desert blue", "0050", &P::DesertColour, &Rgb16::blue, 19, 37265, "the desert's colour, blue"),
    ChannelRow("ice red", "0051", &P::IceColour, &Rgb16::red, 20, 57825, "the ice's colour, red"),
    ChannelRow("ice green", "0052", &P::IceColour, &Rgb16::green, 20, 58339, "the ice's colour, green"),
    ChannelRow("ice blue", "0053", &P::IceColour, &Rgb16::blue, 20, 61423, "the ice's colour, blue"),
    ChannelRow("city red", "0054", &P::CityColour, &Rgb16::red, 29, 28835, "the city lights' colour, red"),
    ChannelRow("city green", "0055", &P::CityColour, &Rgb16::green, 29, 24903, "the city lights' colour, green"),
    ChannelRow("city blue", "0056", &P::CityColour, &Rgb16::blue, 29, 13107, "the city lights' colour, blue"),
    FractionRow("X center", "0057", &P::CentreX, 0.5, "the planet's centre across the selection (0 left, 1 right)"),
    FractionRow("Y center", "0058", &P::CentreY, 0.5, "the planet's centre down the selection (0 top, 1 bottom)"),
}};

// Scans the table in order and returns a pointer into it, so the result stays valid as long as the
// table does and the caller must not free it.
const ParameterSpec* FindParameterByKey(const char* key) {
    // The length test comes before the scan because memcmp below reads four bytes whatever the
    // text holds; "022" and "00220" both end here.
    if (key == nullptr || std::strlen(key) != 4) return nullptr;
    for (const ParameterSpec& spec : kParameters) {
        // The bytes are compared as they are, so case counts: "LGky" finds the output mode and
        // "lgky" finds nothing.
        if (std::memcmp(spec.key, key, 4) == 0) return &spec;
    }
    return nullptr;
}

// Matches the whole name, case and spaces included: "X center" is found, "x center" is not.
const ParameterSpec* FindParameterByName(const char* name) {
    // strcmp may not be given a null pointer, so a null name counts as unknown.
    if (name == nullptr) return nullptr;
    for (const ParameterSpec& spec : kParameters) {
        if (std::strcmp(spec.name, name) == 0) return &spec;
    }
    return nullptr;
}

// Valid only for rows whose integer pointer is set, that is sliders, switches, the seed and the
// output mode. Applying a null member pointer is undefined, so callers choose the accessor by
// spec.kind first.
std::int32_t GetIntegerField(const PlanetSettings& s, const ParameterSpec& spec) { return s.*spec.field.integer; }
// Stores the value as given; the row's minimum and maximum are not applied, so 140 written to a
// 0..100 slider stays 140.
void SetIntegerField(PlanetSettings& s, const ParameterSpec& spec, std::int32_t value) {
    s.*spec.field.integer = value;
}
// Needs a colour channel row, the one kind that sets both the colour and the channel pointer.
std::uint16_t GetChannelField(const PlanetSettings& s, const ParameterSpec& spec) {
    // Two steps: the first member pointer picks the Rgb16 in the record, the second picks red,
    // green or blue inside it.
    return (s.*spec.field.colour).*spec.field.channel;
}
// Changes one channel and leaves the colour's other two alone, so setting a whole colour takes
// three rows.
void SetChannelField(PlanetSettings& s, const ParameterSpec& spec, std::uint16_t value) {
    (s.*spec.field.colour).*spec.field.channel = value;
}
// Serves both shapes of Float row: a component of a direction, or a plain float such as the
// centre's fractions.
float GetFloatField(const PlanetSettings& s, const ParameterSpec& spec) {
    // The vector pointer decides, since a Float row sets either vector or real. For "light z" it
    // is set and index is 2, so LightDirection[2] is read; for "X center" it is null and CentreX
    // is read.
    return spec.field.vector ? (s.*spec.field.vector)[spec.field.index] : s.*spec.field.real;
}
// Writes one component as given, without rescaling the direction to unit length, so a caller that
// sets x, y and z one by one passes through vectors of other lengths.
void SetFloatField(PlanetSettings& s, const ParameterSpec& spec, float value) {
    // Must make the same choice as GetFloatField, or a value would be written to one place and
    // read from another.
    if (spec.field.vector)
        (s.*spec.field.vector)[spec.field.index] = value;
    else
        s.*spec.field.real = value;
}

// Touches just the field its row names, so one parameter can be reset without disturbing the rest
// of the record.
void ApplyDefault(PlanetSettings& settings, const ParameterSpec& spec) {
    // There is no default case: a kind added to ParamKind without a case here would leave its
    // fields unset after a reset.
    switch (spec.kind) {
        case ParamKind::ColourChannel:
            // Channel defaults are already 16-bit words within 0..65535, so the cast keeps them
            // whole and no scaling by 256 belongs here.
            SetChannelField(settings, spec, static_cast<std::uint16_t>(spec.defaultValue));
            break;
        // The double is rounded to the nearest float, so a default such as -0.68 should not be
        // compared exactly with the field read back.
        case ParamKind::Float: SetFloatField(settings, spec, static_cast<float>(spec.defaultValue)); break;
        case ParamKind::Slider:
        case ParamKind::Switch:
        case ParamKind::Enumeration:
        // These four kinds share the 32-bit integer field, and their defaults are whole numbers
        // that a double holds exactly, so the cast loses nothing.
        case ParamKind::Seed: SetIntegerField(settings, spec, static_cast<std::int32_t>(spec.defaultValue)); break;
    }
}

}  // namespace orbivane
