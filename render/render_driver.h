// The one render sequence: settings and request -> SetUpRender -> tile jobs on
// the worker pool -> ShadeTile, each row through the sink's row converter on
// its worker -> the sink's commit, tile by tile in completion order on the
// calling thread.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "render/output/pixel_sink.h"
#include "render/render_context.h"
#include "render/render_request.h"
#include "settings/planet_settings.h"

namespace orbivane {

// Renders the settings as the request asks through the sink, using context
// for the render's tables (its previous contents do not matter). The settings
// are only read. Ok, a failure of the set-up, the sink's first refusal, or
// MemoryFull when a tile's memory could not be had; BadParameters for a map
// set that is not valid or does not hold the request's mode.
Status RenderPlanet(RenderContext& context, const PlanetSettings& settings, const RenderRequest& request,
                    PixelSink& sink);

}  // namespace orbivane
