// The one render sequence: settings and inputs -> SetUpRender -> tile jobs on
// the worker pool -> ShadeTile -> the pixel sink, tile by tile in completion
// order on the calling thread.
#pragma once

#include <cstdint>

#include "render/pixel_sink.h"
#include "render/render_context.h"
#include "settings/planet_settings.h"

namespace orbivane {

struct RenderInputs {
    Rect32 area{};                        // the image pixels to render
    std::int32_t imageWidth = 0, imageHeight = 0;  // the selection's size, when larger than the area (preview)
    std::int32_t hostBitsPerChannel = 8;  // 8, 16, or 32 for float
    bool editableTransparency = false;    // a layer whose transparency the filter may change
    bool reportProgress = false;          // pass progress to the sink
    CloudImageInput clouds;               // the real-clouds image, if one is loaded
};

// Renders the settings through the sink, using context for the render's
// tables (its previous contents do not matter). Returns 0, the sink's first
// non-zero result, or -108 when a tile's memory could not be had.
std::int32_t RenderPlanet(RenderContext& context, PlanetSettings& settings, const RenderInputs& inputs,
                          PixelSink& sink);

}  // namespace orbivane
