// The map projections a map render can draw, by number (the scripted "map
// projection" value) and name. 0, the equirectangular map, is what a render
// that names none draws.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orbivane {

enum class MapProjection : std::int32_t {
    Equirectangular = 0,
    Mercator,
    Peters,  // equal-area cylindrical, standard parallels +-45 degrees
    Mollweide,
    Sinusoidal,
    Orthographic,
    Stereographic,
    Gnomonic,
    Azimuthal,    // Lambert's azimuthal equal-area
    Icosahedral,  // a net of the icosahedron's 20 faces, each gnomonic
    Conical,      // equidistant, standard parallels 30 and 60 degrees north
};

inline constexpr std::array<const char*, 11> kMapProjectionNames{
    "equirectangular", "mercator", "peters",    "mollweide",   "sinusoidal", "orthographic",
    "stereographic",   "gnomonic", "azimuthal", "icosahedral", "conical"};
inline constexpr std::int32_t kMapProjectionCount = static_cast<std::int32_t>(kMapProjectionNames.size());

inline const char* MapProjectionName(MapProjection p) {
    const auto i = static_cast<std::int32_t>(p);
    return i >= 0 && i < kMapProjectionCount ? kMapProjectionNames[static_cast<std::size_t>(i)] : nullptr;
}

// The projection of a name; false for none.
inline bool MapProjectionFromName(std::string_view name, MapProjection& p) {
    for (std::size_t i = 0; i < kMapProjectionNames.size(); ++i) {
        if (name == kMapProjectionNames[i]) {
            p = static_cast<MapProjection>(i);
            return true;
        }
    }
    return false;
}

}  // namespace orbivane
