// Where a cloud density starts: the base by latitude, and the bulges and
// swirls of the storms that reach the point. One point at a time (the
// reference), and many points in vector lanes that repeat its arithmetic in
// its order.
#pragma once

#include "render/shading/tile_shading.h"

namespace orbivane {

// How much a storm adds to the density at its centre.
constexpr float kStormBulge = 0.3f;

// The density's start at q, and the point the noise is read at (q turned by
// the storms, before its Coriolis turn).
struct CloudStart {
    float d;
    Vec3f w;
};

// The start at q for a pixel of the given latitude, given the storms (their
// indices, in order) that can reach it: the storms left out are those q lies
// outside of.
CloudStart StartCloud(const TileShading& s, Vec3f q, float latitude, const int* storms, int stormCount);

// Points and their pixels' latitudes in, their starts out, one array per
// quantity, with room for a vector past a chunk's last point.
struct CloudStartSpan {
    static constexpr int kSize = 256 + 16;
    float x[kSize], y[kSize], z[kSize], latitude[kSize];
    float d[kSize], wx[kSize], wy[kSize], wz[kSize];
};

// StartCloud of points 0..count - 1 of the span (at most 256) in vector
// lanes, the storms' half-angle sines and cosines taken a point at a time by
// exact::SinCosF. Points from count up to the next whole vector are worked on
// too and must hold finite values.
void CloudStartLanes(const TileShading& s, const int* storms, int stormCount, CloudStartSpan& span, int count);

// The instruction set CloudStartLanes runs on.
const char* CloudStartTarget();

}  // namespace orbivane
