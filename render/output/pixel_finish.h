// The last steps of a pass-two pixel into its finished pixel: the disc's edge,
// the air, then the output step (the soft clip and the output's whole steps).
// One pixel at a time (the reference), and a stretch of a row at once in
// vector lanes that repeat the reference's operations in its order and types.
#pragma once

#include "render/shading/light_and_air.h"
#include "render/shading/pixel_cell.h"
#include "render/shading/pixel_geometry.h"
#include "render/shading/span_arrays.h"
#include "render/shading/tile_shading.h"

namespace orbivane {

// Soft clip of a normalised colour: over-bright colours keep their hue and
// wash toward white.
Colour3 SoftClip(Colour3 c);

// The finished pixel of a colour already in the output's whole steps (0..1):
// opaque, with the air opacity and the disc coverage as its words.
inline void StoreFinishedPixel(const Colour3& stepped, float airOpacity, float discCoverage, OutputCell& out) {
    out.colour[0] = stepped.r;
    out.colour[1] = stepped.g;
    out.colour[2] = stepped.b;
    out.colour[3] = 1.0f;
    out.words[0] = airOpacity;
    out.words[1] = discCoverage;
    out.words[2] = 0.0f;
    out.words[3] = 0.0f;
}

// The output step of a pixel: the soft clip and the truncation to the
// output's steps. colour is in colour units.
void StoreOutput(const TileShading& s, const Colour3& colour, float airOpacity, float discCoverage, OutputCell& out);

// StoreOutput of a grey, v in all three channels: the same steps, once.
void StoreGreyOutput(const TileShading& s, float v, float discCoverage, OutputCell& out);

// Whole colour steps inside the disc, black beyond its limit, scaled by the
// edge coverage (for pixels on the planet).
Colour3 DiscEdge(const TileShading& s, const PixelGeometry& g, const Colour3& colour);

// A stretch of pixels, one array per quantity. The inputs are filled for
// count pixels; the span functions write the outputs of the same pixels.
// clang-format off
// Inputs: the surface colour (colour units), the pixel's geometry (onPlanet 1
// or 0) and its light.
#define ORBIVANE_FINISH_SPAN_INPUTS(X) \
    X(r) X(g) X(b) \
    X(onPlanet) X(px) X(py) X(pz) \
    X(dx) X(dy) X(nx) X(ny) X(discCoverage) \
    X(lx) X(ly) X(lz)
// Outputs: the stored colour, as StoreOutput leaves it in the cell.
#define ORBIVANE_FINISH_SPAN_OUTPUTS(X) X(outR) X(outG) X(outB)
// clang-format on
struct FinishSpan {
    static constexpr int kSize = kMostSpanPoints;
    ORBIVANE_FINISH_SPAN_INPUTS(ORBIVANE_SPAN_ARRAY)
    ORBIVANE_FINISH_SPAN_OUTPUTS(ORBIVANE_SPAN_ARRAY)
};
#define ORBIVANE_FINISH_SPAN_MEMBER(name) &FinishSpan::name,
inline constexpr SpanArray<FinishSpan> kFinishSpanInputs[] = {ORBIVANE_FINISH_SPAN_INPUTS(ORBIVANE_FINISH_SPAN_MEMBER)};
inline constexpr SpanArray<FinishSpan> kFinishSpanOutputs[] = {
    ORBIVANE_FINISH_SPAN_OUTPUTS(ORBIVANE_FINISH_SPAN_MEMBER)};
#undef ORBIVANE_FINISH_SPAN_MEMBER

// Whether a tile's last steps can be had by FinishSpanLanes: the colour
// output and air that is not composited. Its pixels then leave an air
// opacity of 0.
bool FinishSpanApplies(const TileShading& s);

// One pixel of the span through DiscEdge (on the planet), AddAir (with the
// air on; the air alone over black) and StoreOutput.
void FinishPixel(const TileShading& s, FinishSpan& span, int i);

// Every pixel of the span in vector lanes, each lane as FinishPixel (for a
// tile FinishSpanApplies to). Pixels from count up to the next whole vector
// are worked on too.
void FinishSpanLanes(const TileShading& s, FinishSpan& span, int count);

// The instruction set FinishSpanLanes runs on.
const char* FinishSpanTarget();

}  // namespace orbivane
