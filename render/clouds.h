// Cloud density, procedural or from the real-clouds image, and the point where
// a shadow ray leaves the cloud shell.
#pragma once

#include "render/tile_shading.h"

namespace orbivane {

// Density at point q for a pixel of the given latitude; not clamped.
float CloudDensity(const TileShading& s, Vec3f q, float latitude);
float ProceduralClouds(const TileShading& s, Vec3f q, float latitude);

// Where the ray from g in direction L + g leaves the unit sphere; (1, 0, 0) when it misses.
Vec3f ShadowPoint(Vec3f g, Vec3f light);

}  // namespace orbivane
