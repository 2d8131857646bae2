// The two passes over a tile, as ShadeTile runs them a row at a time: the
// row's plan (each pixel's geometry and light, and whether its colour shows
// the surface), pass one (a row of cells: terrain, craters, the heights at the
// light-displaced points) and pass two (a row of pixels: land colour, coast,
// clouds, city lights, the edge, the air and each mode's output). For the
// shading core's own files.
#pragma once

#include <cstdint>

#include "render/shading/pixel_geometry.h"
#include "render/shading/tile_shading.h"
#include "render/tile_job.h"

namespace orbivane {

// How far ahead on a row the passes ask for cells.
inline constexpr std::uintptr_t kCellsAhead = 8;

// The light-displaced point: a small step from p away from the light.
inline Vec3f LitPoint(Vec3f p, Vec3f light) { return Normalised(p + 0.001f * Normalised(p - 1000.0f * light)); }

// Points of the view carried onto a turned planet's surface or cloud layer, in
// place; nothing happens when the render turns nothing.
inline void TurnPoints(bool turned, const float* rotation, Vec3f* points, int count) {
    if (!turned) return;
    for (int i = 0; i < count; ++i) points[i] = Transform(rotation, points[i]);
}

// What both passes over a tile work with: its shading state, its cells and
// its rectangle, and the modes pass two draws: the render's own, or every
// mode of its map set (pass one's state doing what any of them needs),
// modes[k] into the finished pixels' plane k.
struct PassState {
    const TileShading& s;
    CellBuffer& cells;
    const Rect32& tile;
    const TileShading* const* modes;
    int modeCount;
};

// A row of pixels as both passes see it, from column `left` on: each pixel's
// geometry and light, and whether its colour shows the surface at all (a
// pixel of the tile on the planet, not on a night side that hides it, not in
// a map of the air alone). The passes leave out the surface of the others.
struct RowPlan {
    static constexpr int kSize = kRenderTileSize + 2;
    std::int32_t y = 0, left = 0, count = 0;
    PixelGeometry g[kSize];
    Vec3f light[kSize];
    bool surface[kSize];
    bool space[kSize];  // a globe's pixel that nothing reaches, black whatever the tile
};

// Row y's plan from the tile's left border to right (exclusive), on the
// equirectangular map from the tile's columns.
void PlanRow(const PassState& pass, const MapColumns& columns, std::int32_t y, std::int32_t right, RowPlan& row);

// Pass one over a row of cells (the row's plan); below is the next row's
// plan (nullptr when the tile shades no row below), everyCell works out every
// cell on the planet in full.
void PassOne(const PassState& pass, const RowPlan& row, const RowPlan* below, bool everyCell);

// Pass two over a row of the tile (the row's plan), into every mode's plane.
void PassTwo(const PassState& pass, const RowPlan& row);

}  // namespace orbivane
