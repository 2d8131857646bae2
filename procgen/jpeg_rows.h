// A decoded JPEG row (1 grey or 3 RGB samples a pixel) into level 0 of an
// image, in the image's format; shared by the platforms' decoders.
#pragma once

#include <cstdint>

#include "procgen/tiled_image.h"

namespace orbivane {

// False (nothing written) for a row below the image.
bool PutJpegRow(TiledImage& image, std::int32_t y, const std::uint8_t* samples, std::int32_t width, int components);

}  // namespace orbivane
