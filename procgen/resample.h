// Resampling one TiledImage into another through the filtered sampler.
#pragma once

#include "procgen/tiled_image.h"
#include "settings/planet_settings.h"

namespace orbivane {

// Fills the destination rectangle from the source; the source rectangle only
// chooses the pyramid level (log2 of the width ratio, minus bias).
void ResampleImage(const TiledImage& source, TiledImage& destination, const Rect32& sourceRect,
                   const Rect32& destinationRect, float bias);

// Copies the levels straight across when both images have the same size and
// format; otherwise resamples the whole image with bias 0.5.
void CopyOrResampleImage(const TiledImage& source, TiledImage& destination);

}  // namespace orbivane
