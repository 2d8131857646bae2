// The last steps of a pass-two pixel: the disc's edge, the air and the output
// step. One pixel at a time (the reference), and a stretch of a row at once in
// vector lanes that repeat the reference's operations in its order and types.
#pragma once

#include "render/shading/light_and_air.h"
#include "render/shading/pixel_cell.h"
#include "render/shading/surface.h"
#include "render/shading/tile_shading.h"

namespace orbivane {

// Whole colour steps inside the disc, black beyond its limit, scaled by the
// edge coverage (for pixels on the planet).
Colour3 DiscEdge(const TileShading& s, const PixelGeometry& g, const Colour3& colour);

// A stretch of pixels, one array per quantity. The inputs are filled for
// count pixels; the span functions write the outputs of the same pixels.
struct FinishSpan {
    static constexpr int kSize = kMostSpanPoints;
    // Inputs: the surface colour (colour units), the pixel's geometry
    // (onPlanet 1 or 0) and its light.
    float r[kSize], g[kSize], b[kSize];
    float onPlanet[kSize], px[kSize], py[kSize], pz[kSize];
    float dx[kSize], dy[kSize], nx[kSize], ny[kSize], discCoverage[kSize];
    float lx[kSize], ly[kSize], lz[kSize];
    // Outputs: the stored colour, as StoreOutput leaves it in the cell.
    float outR[kSize], outG[kSize], outB[kSize];
};

// Whether a tile's last steps can be had by FinishSpanLanes: the colour
// output, air that is not composited and not the air alone. Its pixels then
// leave an air opacity of 0.
bool FinishSpanApplies(const TileShading& s);

// One pixel of the span through DiscEdge (on the planet), AddAir (with the
// air on) and StoreOutput.
void FinishPixel(const TileShading& s, FinishSpan& span, int i);

// Every pixel of the span in vector lanes, each lane as FinishPixel (for a
// tile FinishSpanApplies to). Pixels from count up to the next whole vector
// are worked on too.
void FinishSpanLanes(const TileShading& s, FinishSpan& span, int count);

// The instruction set FinishSpanLanes runs on.
const char* FinishSpanTarget();

}  // namespace orbivane
