// How a render samples a real-clouds picture.
#pragma once

#include <cstdint>

#include "procgen/tiled_image.h"

namespace orbivane {

// A satellite picture for real clouds, owned by the caller for the length of a
// render: the grey pyramid (its kernel set), its mip-level count, the size in
// pixels of the planet's disc inside it and where the visible disc lies.
struct CloudImageInput {
    const TiledImage* image = nullptr;
    std::int32_t levels = 0;
    float discSize = 0.0f;
    float offsetX = 0.0f, scaleX = 1.0f;
    float offsetY = 0.0f, scaleY = 1.0f;
};

}  // namespace orbivane
