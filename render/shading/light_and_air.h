// Sunlight on a point (shade, sunset factors, the night fade) and the air
// added over every pixel after the clouds.
#pragma once

#include "render/shading/pixel_geometry.h"
#include "render/shading/tile_shading.h"

namespace orbivane {

struct DayLight {
    float d;         // p . L
    float shade;     // 0.5 on the night side, 1 in full day
    float night;     // n: the fade beyond the terminator (1 where d >= 0)
    Colour3 sunset;  // factors for red, green, blue
    bool day;        // dayFlag
};

DayLight LightAt(const TileShading& s, Vec3f p, Vec3f light);

struct AirResult {
    float opacity;  // composite mode's air opacity, else 0
};

// Adds the air to the colour (colour units, truncated as it goes).
AirResult AddAir(const TileShading& s, const PixelGeometry& g, Vec3f light, Colour3& colour);

}  // namespace orbivane
