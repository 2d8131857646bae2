// Per-render and per-tile set-up: turns PlanetSettings into the constants the
// shading reads.
#pragma once

#include <cstdint>

#include "render/render_context.h"
#include "settings/planet_settings.h"

namespace orbivane {

// Planet radius in full-image pixels: ((s * s) / 10) / 1000 * min(height, width), at least 1.
std::int32_t PlanetRadiusPixels(std::int32_t planetSize, std::int32_t height, std::int32_t width);

// Compass angle (0 up, 90 right, whole degrees) of the point (h, v) on the
// editor's direction ball, v growing downward.
std::int32_t CompassAngle(std::int32_t h, std::int32_t v);

// Stores the display angle and tilt of the axis and the light for the editor.
void UpdateDirectionDisplays(PlanetSettings& settings);

// Fills RenderTables and the counts of the context from the settings, with
// every constant the tiles share. The context's filterRect,
// hostBitsPerChannel and clouds must be set. Returns 0 to proceed.
std::int32_t SetUpRender(RenderContext& context, PlanetSettings& settings);

// Fills the per-tile constants. Reads the context only, so tiles may be set up
// on their workers.
void SetUpTile(const RenderContext& context, const PlanetSettings& settings, TileSetup& tile);

}  // namespace orbivane
