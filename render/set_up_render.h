// Per-render and per-tile set-up: turns PlanetSettings into the constants the
// shading reads.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "render/render_context.h"
#include "settings/planet_settings.h"

namespace orbivane {

// Planet radius in full-image pixels: ((s * s) / 10) / 1000 * min(height, width), at least 1.
std::int32_t PlanetRadiusPixels(std::int32_t planetSize, std::int32_t height, std::int32_t width);

// Keeps the request in the context and fills RenderTables and the counts of
// the context from the settings and the request, with every constant the
// tiles share. Ok to proceed, or why the render cannot.
Status SetUpRender(RenderContext& context, const PlanetSettings& settings, const RenderRequest& request);

// Fills the per-tile constants. Reads the context only, so tiles may be set up
// on their workers.
void SetUpTile(const RenderContext& context, const PlanetSettings& settings, TileSetup& tile);

}  // namespace orbivane
