// The hypsometric map's contour lines: bands of 0.03 height units above sea
// level, traced through every pixel cell by marching squares and splatted into
// the cells' contour ink.
#pragma once

#include "render/tile_job.h"

namespace orbivane {

// Elevation band of a surface height (0 for an absent corner of -2.0).
int ContourBand(float height, float seaLevelShift);

// Runs over rows top..bottom and columns left..right of the tile (area coordinates).
void ContourPass(CellBuffer& cells, const Rect32& tile, float seaLevelShift);

}  // namespace orbivane
