// The colour of the surface at a pixel of pass two: the daylight, the land
// and sea colours, the sun on them and the two mixed by the coast. One pixel
// at a time (the reference), and a stretch of a row at once in vector lanes
// that repeat the reference's operations in its order and types.
#pragma once

#include "render/shading/light_and_air.h"
#include "render/shading/pixel_cell.h"
#include "render/shading/span_arrays.h"
#include "render/shading/tile_shading.h"

namespace orbivane {

struct LandResult {
    Colour3 colour;
    float n, alt;
    float desertMix, iceMix;
};

LandResult LandColour(const TileShading& s, const PixelCell& cell, float latitude, float n, float alt);

// The sea at a pixel: shallow to deep by depth, the sun's glint on globes, and
// frozen sea where the ice corners cover it.
Colour3 SeaColour(const TileShading& s, Vec3f p, const PixelCell& cell, const DayLight& day, float frozen);

// Sunlight on land (with the relief's bump) and sea; returns the land's bump.
float ApplyLighting(const TileShading& s, const PixelCell& cell, const DayLight& day, Colour3& land, Colour3& sea);

// Land over sea by the coast coverage, tinted by the sunset.
Colour3 MixSurface(const TileShading& s, const Colour3& land, const Colour3& sea, float coverage, const DayLight& day);

// A stretch of pixels, one array per quantity. The inputs are filled for
// count pixels; the span functions write the outputs of the same pixels.
// clang-format off
// Inputs: the point, the light, the cell's heights, the land noise, the coast.
#define ORBIVANE_SURFACE_SPAN_INPUTS(X) \
    X(px) X(py) X(pz) \
    X(lx) X(ly) X(lz) \
    X(baseNoise) X(textureRelief) X(craterRelief) X(surfaceHeight) X(litHeight) \
    X(latitude) X(n) X(alt) X(coverage) X(frozen)
// Outputs: the daylight, the mixed colour, the bump and the ice mix.
#define ORBIVANE_SURFACE_SPAN_OUTPUTS(X) \
    X(d) X(shade) X(night) X(sunsetR) X(sunsetG) X(sunsetB) X(day) \
    X(r) X(g) X(b) X(bump) X(iceMix)
// clang-format on
struct SurfaceSpan {
    static constexpr int kSize = kMostSpanPoints;
    ORBIVANE_SURFACE_SPAN_INPUTS(ORBIVANE_SPAN_ARRAY)
    ORBIVANE_SURFACE_SPAN_OUTPUTS(ORBIVANE_SPAN_ARRAY)
};
#define ORBIVANE_SURFACE_SPAN_MEMBER(name) &SurfaceSpan::name,
inline constexpr SpanArray<SurfaceSpan> kSurfaceSpanInputs[] = {
    ORBIVANE_SURFACE_SPAN_INPUTS(ORBIVANE_SURFACE_SPAN_MEMBER)};
inline constexpr SpanArray<SurfaceSpan> kSurfaceSpanOutputs[] = {
    ORBIVANE_SURFACE_SPAN_OUTPUTS(ORBIVANE_SURFACE_SPAN_MEMBER)};
#undef ORBIVANE_SURFACE_SPAN_MEMBER

// Whether a tile's surface colours can be had by SurfaceColourSpan: not the
// contour colours, not the lunar climate.
bool SurfaceSpanApplies(const TileShading& s);

// One pixel of the span through LightAt, LandColour, SeaColour, ApplyLighting
// and MixSurface.
void SurfaceColourPixel(const TileShading& s, SurfaceSpan& span, int i);

// Every pixel of the span in vector lanes, each lane as SurfaceColourPixel
// (for a tile SurfaceSpanApplies to). Pixels from count up to the next whole
// vector are worked on too and must hold finite inputs.
void SurfaceColourSpan(const TileShading& s, SurfaceSpan& span, int count);

// The instruction set SurfaceColourSpan runs on.
const char* SurfaceColourTarget();

}  // namespace orbivane
