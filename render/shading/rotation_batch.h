// Many points turned about one axis, each by its own angle, in vector lanes:
// each lane repeats RotateTransposedBy's arithmetic in its order.
#pragma once

#include "render/shading/vec3.h"

namespace orbivane {

// Point i (x[i], y[i], z[i]) becomes RotateTransposedBy(point, axis, sn[i],
// cs[i]), for i below count. The arrays must have room up to the next whole
// vector past count; those entries are worked on too.
void RotateTransposedSpan(Vec3f axis, const float* sn, const float* cs, float* x, float* y, float* z, int count);

// The instruction set RotateTransposedSpan runs on.
const char* RotationTarget();

}  // namespace orbivane
