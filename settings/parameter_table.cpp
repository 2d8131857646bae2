#include "settings/parameter_table.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace orbivane {
namespace {

using K = ParamKind;
using P = PlanetSettings;

constexpr std::uint16_t Off(std::size_t offset) { return static_cast<std::uint16_t>(offset); }
constexpr std::uint16_t Red(std::size_t colour) { return Off(colour + offsetof(Rgb16, red)); }
constexpr std::uint16_t Green(std::size_t colour) { return Off(colour + offsetof(Rgb16, green)); }
constexpr std::uint16_t Blue(std::size_t colour) { return Off(colour + offsetof(Rgb16, blue)); }
constexpr std::uint16_t Elem(std::size_t array, int index) { return Off(array + 4 * static_cast<std::size_t>(index)); }

// z of the default light: the x, y, z of the default light direction form a unit vector.
const double kDefaultLightZ = std::sqrt(0.5376 - 0.68 * 0.68);

}  // namespace

const std::array<ParameterSpec, kParameterCount> kParameters = {{
    {"land red", "0001", K::ColourChannel, Red(offsetof(P, LandColour)), 7, 15132},
    {"land green", "0002", K::ColourChannel, Green(offsetof(P, LandColour)), 7, 17105},
    {"land blue", "0003", K::ColourChannel, Blue(offsetof(P, LandColour)), 7, 40133},
    {"air red", "0004", K::ColourChannel, Red(offsetof(P, AirColour)), 8, 27632},
    {"air green", "0005", K::ColourChannel, Green(offsetof(P, AirColour)), 8, 33553},
    {"air blue", "0006", K::ColourChannel, Blue(offsetof(P, AirColour)), 8, 40133},
    {"sea red", "0007", K::ColourChannel, Red(offsetof(P, SeaColour)), 9, 3289},
    {"sea green", "0008", K::ColourChannel, Green(offsetof(P, SeaColour)), 9, 5921},
    {"sea blue", "0009", K::ColourChannel, Blue(offsetof(P, SeaColour)), 9, 18421},
    {"air depth", "0010", K::Slider, Off(offsetof(P, AirDepth)), 12, 33},
    {"cloud height", "0011", K::Slider, Off(offsetof(P, CloudHeight)), 11, 50},
    {"cloud shadows", "0012", K::Slider, Off(offsetof(P, CloudShadows)), 10, 80},
    {"sunset", "0013", K::Slider, Off(offsetof(P, Sunset)), 13, 80},
    {"planet size", "0014", K::Slider, Off(offsetof(P, PlanetSize)), 37, 65},
    {"land complexity", "0015", K::Slider, Off(offsetof(P, LandComplexity)), 39, 57},
    {"storm size", "0016", K::Slider, Off(offsetof(P, StormSize)), 43, 30},
    {"storm count", "0017", K::Slider, Off(offsetof(P, StormCount)), 45, 4},
    {"storm swirl", "0018", K::Slider, Off(offsetof(P, StormSwirl)), 47, 50},
    {"air brightness", "0019", K::Slider, Off(offsetof(P, AirBrightness)), 51, 33},
    {"real clouds", "0020", K::Switch, Off(offsetof(P, RealClouds)), 48, 0},
    {"backlighting", "0021", K::Switch, Off(offsetof(P, Backlighting)), 52, 0},
    {"sea level", "0022", K::Slider, Off(offsetof(P, SeaLevel)), 55, 50},
    {"desert", "0023", K::Slider, Off(offsetof(P, Desert)), 57, 50},
    {"crater count", "0024", K::Slider, Off(offsetof(P, CraterCount)), 59, 40},
    {"crater size", "24p5", K::Slider, Off(offsetof(P, CraterSize)), 61, 50},
    {"crater texture", "0025", K::Slider, Off(offsetof(P, CraterTexture)), 63, 50},
    {"cloud edges", "0026", K::Slider, Off(offsetof(P, CloudEdges)), 69, 50},
    {"cloud red", "0027", K::ColourChannel, Red(offsetof(P, CloudColour)), 14, 65535},
    {"cloud green", "0028", K::ColourChannel, Green(offsetof(P, CloudColour)), 14, 65535},
    {"cloud blue", "0029", K::ColourChannel, Blue(offsetof(P, CloudColour)), 14, 65535},
    {"land texture", "0030", K::Slider, Off(offsetof(P, LandTexture)), 103, 50},
    {"cloud coverage", "0031", K::Slider, Off(offsetof(P, CloudCoverage)), 98, 50},
    {"real luna", "0032", K::Switch, Off(offsetof(P, RealLuna)), 21, 0},
    {"glue", "LGky", K::Enumeration, Off(offsetof(P, OutputMode)), 73, 1},
    {"cities", "0034", K::Slider, Off(offsetof(P, Cities)), 107, 0},
    {"cloud viscosity", "0035", K::Slider, Off(offsetof(P, CloudViscosity)), 110, 57},
    {"lunar climate", "0036", K::Switch, Off(offsetof(P, LunarClimate)), 105, 0},
    {"ice", "0037", K::Slider, Off(offsetof(P, Ice)), 65, 20},
    {"cloud texture", "0038", K::Slider, Off(offsetof(P, CloudTexture)), 67, 50},
    {"light x", "0039", K::Float, Elem(offsetof(P, LightDirection), 0), 112, -0.68},
    {"light y", "0040", K::Float, Elem(offsetof(P, LightDirection), 1), 112, -0.68},
    {"light z", "0041", K::Float, Elem(offsetof(P, LightDirection), 2), 112, kDefaultLightZ},
    {"axis x", "0042", K::Float, Elem(offsetof(P, AxisDirection), 0), 100, 0.0},
    {"axis y", "0043", K::Float, Elem(offsetof(P, AxisDirection), 1), 100, -1.0},
    {"axis z", "0044", K::Float, Elem(offsetof(P, AxisDirection), 2), 100, 0.0},
    {"random seed", "0045", K::Seed, Off(offsetof(P, RandomSeed)), -1, 21},
    {"cloud coriolis", "0046", K::Slider, Off(offsetof(P, CloudCoriolis)), 114, 100},
    {"downloaded clouds", "0047", K::Slider, Off(offsetof(P, DownloadedClouds)), -1, 0},
    {"desert red", "0048", K::ColourChannel, Red(offsetof(P, DesertColour)), 19, 58339},
    {"desert green", "0049", K::ColourChannel, Green(offsetof(P, DesertColour)), 19, 51400},
    {"desert blue", "0050", K::ColourChannel, Blue(offsetof(P, DesertColour)), 19, 37265},
    {"ice red", "0051", K::ColourChannel, Red(offsetof(P, IceColour)), 20, 57825},
    {"ice green", "0052", K::ColourChannel, Green(offsetof(P, IceColour)), 20, 58339},
    {"ice blue", "0053", K::ColourChannel, Blue(offsetof(P, IceColour)), 20, 61423},
    {"city red", "0054", K::ColourChannel, Red(offsetof(P, CityColour)), 29, 28835},
    {"city green", "0055", K::ColourChannel, Green(offsetof(P, CityColour)), 29, 24903},
    {"city blue", "0056", K::ColourChannel, Blue(offsetof(P, CityColour)), 29, 13107},
    {"X center", "0057", K::Float, Off(offsetof(P, CentreX)), -1, 0.5},
    {"Y center", "0058", K::Float, Off(offsetof(P, CentreY)), -1, 0.5},
}};

const ParameterSpec* FindParameterByKey(const char* key) {
    if (key == nullptr || std::strlen(key) != 4) return nullptr;
    for (const ParameterSpec& spec : kParameters) {
        if (std::memcmp(spec.key, key, 4) == 0) return &spec;
    }
    return nullptr;
}

const ParameterSpec* FindParameterByName(const char* name) {
    if (name == nullptr) return nullptr;
    for (const ParameterSpec& spec : kParameters) {
        if (std::strcmp(spec.name, name) == 0) return &spec;
    }
    return nullptr;
}

std::uint32_t KeyCode(const char* key) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(key[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(key[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(key[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(key[3]));
}

namespace {
template <typename T>
T Load(const PlanetSettings& settings, std::uint16_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&settings) + offset, sizeof value);
    return value;
}
template <typename T>
void Store(PlanetSettings& settings, std::uint16_t offset, T value) {
    std::memcpy(reinterpret_cast<unsigned char*>(&settings) + offset, &value, sizeof value);
}
}  // namespace

std::int32_t GetIntegerField(const PlanetSettings& s, const ParameterSpec& spec) {
    return Load<std::int32_t>(s, spec.offset);
}
void SetIntegerField(PlanetSettings& s, const ParameterSpec& spec, std::int32_t value) {
    Store(s, spec.offset, value);
}
std::uint16_t GetChannelField(const PlanetSettings& s, const ParameterSpec& spec) {
    return Load<std::uint16_t>(s, spec.offset);
}
void SetChannelField(PlanetSettings& s, const ParameterSpec& spec, std::uint16_t value) {
    Store(s, spec.offset, value);
}
float GetFloatField(const PlanetSettings& s, const ParameterSpec& spec) { return Load<float>(s, spec.offset); }
void SetFloatField(PlanetSettings& s, const ParameterSpec& spec, float value) { Store(s, spec.offset, value); }

void ApplyDefault(PlanetSettings& settings, const ParameterSpec& spec) {
    switch (spec.kind) {
        case ParamKind::ColourChannel:
            SetChannelField(settings, spec, static_cast<std::uint16_t>(spec.defaultValue));
            break;
        case ParamKind::Float:
            SetFloatField(settings, spec, static_cast<float>(spec.defaultValue));
            break;
        case ParamKind::Slider:
        case ParamKind::Switch:
        case ParamKind::Enumeration:
        case ParamKind::Seed:
            SetIntegerField(settings, spec, static_cast<std::int32_t>(spec.defaultValue));
            break;
    }
}

}  // namespace orbivane
