// Rebuilds the coarser levels of an image from level 0 on the worker pool.
#pragma once

#include "base/status.h"
#include "procgen/tiled_image.h"

namespace orbivane {

// For l = firstLevel .. coarsest - 1, reduces level l into l + 1 (one job set
// per level, each level after the one before), then marks the pyramid built.
// A failure of the pool stops at that level and leaves the pyramid unbuilt.
Status BuildPyramid(TiledImage& image, int firstLevel);

}  // namespace orbivane
