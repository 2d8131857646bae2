// The two scripted inputs of an animation frame, declared after the planet's
// parameters in the terminology: the planet's turn about its own axis and the
// clouds' drift relative to its surface, both in degrees. They belong to one
// render, not to the planet: settings files do not store them, and a run that
// does not name them renders the still planet.
#pragma once

#include <array>
#include <cmath>

namespace orbivane {

struct FrameParameterSpec {
    const char* name;  // terminology name
    const char* key;   // four-character key
    const char* meaning;
};

inline constexpr std::array<FrameParameterSpec, 2> kFrameParameters{{
    {"planet turn", "0059", "degrees the planet is turned eastward about its own axis (an animation frame)"},
    {"cloud drift", "0060", "degrees the clouds have drifted eastward over the surface (an animation frame)"},
}};

// The largest turn a frame takes, either way; beyond it (or not a number) a
// scripted value is refused. Angles are reduced modulo 360 when rendered.
inline constexpr double kMostFrameDegrees = 1.0e9;

inline bool FrameDegreesValid(double degrees) {
    return std::isfinite(degrees) && std::fabs(degrees) <= kMostFrameDegrees;
}

}  // namespace orbivane
