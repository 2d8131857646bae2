// Reduction of one pyramid level into the next: every pixel of level l + 1 is
// a 6 x 6 weighted sum of level l (weights sum to 1640, corners absent).
#pragma once

#include <cstdint>

#include "procgen/tiled_image.h"
#include "settings/planet_settings.h"

namespace orbivane {

// Computes the pixels of level + 1 inside the rectangle (level + 1 coordinates).
void ReduceLevelJob(TiledImage& image, int level, const Rect32& rectangle);

}  // namespace orbivane
