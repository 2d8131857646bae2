// The scripted inputs that belong to one render, not to the planet, declared
// after the planet's parameters in the terminology: an animation frame's turn
// of the planet about its own axis and drift of its clouds over its surface
// (degrees), the cube-map face a map render draws, the projection of its map
// and the graticule over it. Settings files do not store them, and a run that
// does not name them renders the still planet as the equirectangular map.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "settings/map_projections.h"

namespace orbivane {

// A run's values of the frame parameters, as its descriptor names them (all 0
// for a run that names none).
struct FrameValues {
    double turnDegrees;             // the planet's turn about its own axis, eastward
    double cloudDriftDegrees;       // the clouds' drift over the surface, eastward
    std::int32_t cubeFace;          // the cube-map face a map draws (0: the equirectangular map)
    std::int32_t mapProjection;     // the projection a map draws (a MapProjection)
    std::int32_t graticuleDegrees;  // degrees between a map's graticule lines (0: none)
};

// What a frame parameter belongs to: which runs keep it and which scripting
// procedures offer it.
enum class FrameUse : std::uint8_t {
    Animation,  // an animation frame's angle; the editor shows the still planet
    CubeFace,   // a map export's face; the editor shows the whole map
    Map,        // how a map is drawn; the editor's preview draws it too
};

struct FrameParameterSpec {
    const char* name;  // terminology name
    const char* key;   // four-character key
    double minimum, maximum;
    const char* meaning;
    FrameUse use;
    // The field that holds it: an angle in degrees or a whole number.
    double FrameValues::*degrees;
    std::int32_t FrameValues::*whole;

    // Its declared type: "doub" or "long".
    constexpr const char* type() const { return degrees != nullptr ? "doub" : "long"; }
};

// The largest turn a frame takes, either way; beyond it (or not a number) a
// scripted value is refused. Angles are reduced modulo 360 when rendered.
inline constexpr double kMostFrameDegrees = 1.0e9;

// The cube-map faces a map render can draw, numbered 1..6 in the order of
// OpenGL's cube-map face targets; 0 is the equirectangular map.
inline constexpr std::int32_t kCubeFaceCount = 6;

// The rows of kFrameParameters, by what they hold.
enum FrameParameter : std::size_t {
    kPlanetTurn = 0,
    kCloudDrift = 1,
    kCubeFace = 2,
    kMapProjectionRow = 3,
    kGraticule = 4
};

// The widest spacing of a map's graticule, in degrees.
inline constexpr std::int32_t kMostGraticuleDegrees = 90;

inline constexpr std::array<FrameParameterSpec, 5> kFrameParameters{{
    {"planet turn", "0059", -kMostFrameDegrees, kMostFrameDegrees,
     "degrees the planet is turned eastward about its own axis (an animation frame)", FrameUse::Animation,
     &FrameValues::turnDegrees, nullptr},
    {"cloud drift", "0060", -kMostFrameDegrees, kMostFrameDegrees,
     "degrees the clouds have drifted eastward over the surface (an animation frame)", FrameUse::Animation,
     &FrameValues::cloudDriftDegrees, nullptr},
    {"cube face", "0061", 0, kCubeFaceCount,
     "the cube-map face a map draws: 0 the equirectangular map, 1..6 the faces +x, -x, +y, -y, +z, -z",
     FrameUse::CubeFace, nullptr, &FrameValues::cubeFace},
    {"map projection", "0062", 0, kMapProjectionCount - 1,
     "the projection a map draws: 0 equirectangular, 1 mercator, 2 peters, 3 mollweide, 4 sinusoidal, "
     "5 orthographic, 6 stereographic, 7 gnomonic, 8 azimuthal, 9 icosahedral, 10 conical",
     FrameUse::Map, nullptr, &FrameValues::mapProjection},
    {"graticule", "0063", 0, kMostGraticuleDegrees,
     "degrees between the lines of longitude and latitude drawn over a map (0: none)", FrameUse::Map, nullptr,
     &FrameValues::graticuleDegrees},
}};

// A private input no terminology declares, for a host that knows it: the
// map set (settings/output_modes.h) a run draws in one pass, an integer with
// bit n set for output mode n. The host's image then has one group of planes
// per mode of the set, in ascending order of mode: the map's colour planes
// (one for a grey output, three for a colour), followed on a layer with
// editable transparency by its transparency; each group gets the samples a
// render of its mode alone would give that many planes. A set the module
// cannot draw, or planes that are not those groups, end the run with bad
// parameters. The settings' output mode stays as it was, and the descriptor
// the run hands back does not hold the set.
inline constexpr char kMapSetKey[] = "LGst";

// A frame parameter's row.
constexpr const FrameParameterSpec& FrameParameterOf(FrameParameter which) { return kFrameParameters[which]; }

// A frame parameter's value in `values`, as a double.
constexpr double FrameValueOf(const FrameValues& values, const FrameParameterSpec& row) {
    return row.degrees != nullptr ? values.*row.degrees : static_cast<double>(values.*row.whole);
}

// Sets a frame parameter's value, already checked against its range (and whole for a whole number).
constexpr void SetFrameValue(FrameValues& values, const FrameParameterSpec& row, double value) {
    if (row.degrees != nullptr)
        values.*row.degrees = value;
    else
        values.*row.whole = static_cast<std::int32_t>(value);
}

inline bool FrameDegreesValid(double degrees) {
    return std::isfinite(degrees) && std::fabs(degrees) <= kMostFrameDegrees;
}

}  // namespace orbivane
