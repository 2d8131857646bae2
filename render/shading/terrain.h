// The terrain's height at a point of the sphere (the noise, or the moon's
// map), its octave count for a pixel's footprint, and the surface height
// the craters and the terrain make together.
#pragma once

#include "render/shading/span_arrays.h"
#include "render/shading/tile_shading.h"

namespace orbivane {

struct Terrain {
    float relief;  // h |h|
    float baseNoise;
    float seaRelative;  // h
};

Terrain TerrainHeight(const TileShading& s, Vec3f p, float octaves);
// TerrainHeight of count points at once (their noise in shared batches), the same values.
void TerrainHeightSpan(const TileShading& s, const Vec3f* p, const float* octaves, int count, Terrain* out);
// Octave count for the pixel's footprint, from the log of viewCos.
float TerrainOctaves(const TileShading& s, float lnView);

// Crater relief plus the texture-scaled terrain, the deep sea floor compressed.
float SurfaceHeight(float craterRelief, float textureRelief);

}  // namespace orbivane
