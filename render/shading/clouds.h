// Cloud density, procedural or from the real-clouds image, and the point where
// a shadow ray leaves the cloud shell.
#pragma once

#include "render/shading/tile_shading.h"

namespace orbivane {

// The most octaves a cloud density adds beyond its detail octaves (the set-up caps them).
constexpr std::int32_t kMostCloudOctaves = 48;

// Cloud densities (not clamped) at count points q for pixels of the given
// latitudes, their noise in shared batches.
void CloudDensitySpan(const TileShading& s, const Vec3f* q, const float* latitude, int count, float* out);

// Where the ray from g in direction L + g leaves the unit sphere; (1, 0, 0) when it misses.
Vec3f ShadowPoint(Vec3f g, Vec3f light);

}  // namespace orbivane
