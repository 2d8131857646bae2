// The craters' relief at a point of the sphere: every crater record's patch
// sampled where the point lies inside its square.
#pragma once

#include "render/shading/tile_shading.h"

namespace orbivane {

float CraterRelief(const TileShading& s, Vec3f p, float viewCos);
// CraterRelief of count points at once, each given the logarithm of its view
// cosine (the log of viewCos, which the octave count also takes), skipping the
// craters a run of nearby points cannot reach; the same values.
void CraterReliefSpan(const TileShading& s, const Vec3f* p, const float* lnView, int count, float* out);

}  // namespace orbivane
