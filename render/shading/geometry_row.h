// Where the pixels of a stretch of a row lie: Geometry for each of them, the
// globe's in vector lanes that repeat its arithmetic in its order.
#pragma once

#include <cstdint>

#include "render/shading/pixel_geometry.h"
#include "render/shading/span_arrays.h"

namespace orbivane {

// Geometry(s, x0 + i, y, g[i]) for i below count (at most kMostSpanPoints).
void GeometryRow(const TileShading& s, std::int32_t x0, std::int32_t y, int count, PixelGeometry* g);

// The instruction set GeometryRow's lanes run on.
const char* GeometryRowTarget();

}  // namespace orbivane
