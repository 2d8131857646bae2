// Filtered sampling of a TiledImage: a 5 x 5 separable windowed sinc with 128
// phases, edge clamping or wrapping, and blending toward the next coarser level.
#pragma once

#include "procgen/tiled_image.h"

namespace orbivane {

// Red, green, blue, alpha in 0..1 units at normalised (u, v) of a level.
void SampleFiltered(const TiledImage& image, int level, float fraction, float u, float v, float out[4]);

// As SampleFiltered, at the centre of pixel (x, y) of the level.
void SampleAtPixel(const TiledImage& image, int level, float fraction, float x, float y, float out[4]);

// The first channel in stored units (0..255 for 8-bit grey).
float SampleFilteredChannel(const TiledImage& image, int level, float fraction, float u, float v);

// One filter evaluation at level coordinates (x, y) in stored units, no blending.
void FilterAt(const TiledImage& image, int level, float x, float y, float out[4]);

}  // namespace orbivane
