// RotateTransposedSpan, compiled once per instruction set; the fastest one
// the processor has is chosen at run time.
#define HWY_TARGET_INCLUDE "render/shading/rotation_batch.cpp"
#include "procgen/vector_lanes-inl.h"  // IWYU pragma: keep

#include "render/shading/rotation_batch.h"
#include "render/shading/rotation_lanes-inl.h"  // IWYU pragma: keep

HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {

void RotateTransposedSpanOn(Vec3f axis, const float* sn, const float* cs, float* x, float* y, float* z, int count) {
    const DF df;
    const auto N = static_cast<int>(hn::Lanes(df));
    const auto ax = hn::Set(df, axis.x), ay = hn::Set(df, axis.y), az = hn::Set(df, axis.z);
    for (int i = 0; i < count; i += N) {
        VF vx = hn::LoadU(df, x + i), vy = hn::LoadU(df, y + i), vz = hn::LoadU(df, z + i);
        TurnTransposed(ax, ay, az, hn::LoadU(df, sn + i), hn::LoadU(df, cs + i), vx, vy, vz);
        hn::StoreU(vx, df, x + i);
        hn::StoreU(vy, df, y + i);
        hn::StoreU(vz, df, z + i);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace orbivane
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orbivane {

HWY_EXPORT(RotateTransposedSpanOn);

void RotateTransposedSpan(Vec3f axis, const float* sn, const float* cs, float* x, float* y, float* z, int count) {
    ChooseVectorTargetOnce();
    HWY_DYNAMIC_DISPATCH(RotateTransposedSpanOn)(axis, sn, cs, x, y, z, count);
}

const char* RotationTarget() { return LanesTarget(); }

}  // namespace orbivane
#endif
