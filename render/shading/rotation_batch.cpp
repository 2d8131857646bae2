// RotateTransposedSpan, compiled once per instruction set; the fastest one
// the processor has is chosen at run time.
#define HWY_TARGET_INCLUDE "render/shading/rotation_batch.cpp"
#include "procgen/vector_lanes-inl.h"  // IWYU pragma: keep

#include "render/shading/rotation_batch.h"

HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {

void RotateTransposedSpanOn(Vec3f axis, const float* sn, const float* cs, float* x, float* y, float* z, int count) {
    const DF df;
    const auto N = static_cast<int>(hn::Lanes(df));
    const auto one = hn::Set(df, 1.0f), two = hn::Set(df, 2.0f);
    const auto ax = hn::Set(df, axis.x), ay = hn::Set(df, axis.y), az = hn::Set(df, axis.z);
    for (int i = 0; i < count; i += N) {
        const auto s = hn::LoadU(df, sn + i), w = hn::LoadU(df, cs + i);
        const auto qx = hn::Mul(ax, s), qy = hn::Mul(ay, s), qz = hn::Mul(az, s);
        const auto xx = hn::Mul(qx, qx), yy = hn::Mul(qy, qy), zz = hn::Mul(qz, qz);
        const auto xy = hn::Mul(qx, qy), xz = hn::Mul(qx, qz), yz = hn::Mul(qy, qz);
        const auto xw = hn::Mul(qx, w), yw = hn::Mul(qy, w), zw = hn::Mul(qz, w);
        const auto m00 = hn::Sub(one, hn::Mul(two, hn::Add(yy, zz))), m01 = hn::Mul(two, hn::Sub(xy, zw));
        const auto m02 = hn::Mul(two, hn::Add(xz, yw)), m10 = hn::Mul(two, hn::Add(xy, zw));
        const auto m11 = hn::Sub(one, hn::Mul(two, hn::Add(xx, zz))), m12 = hn::Mul(two, hn::Sub(yz, xw));
        const auto m20 = hn::Mul(two, hn::Sub(xz, yw)), m21 = hn::Mul(two, hn::Add(yz, xw));
        const auto m22 = hn::Sub(one, hn::Mul(two, hn::Add(xx, yy)));
        const auto vx = hn::LoadU(df, x + i), vy = hn::LoadU(df, y + i), vz = hn::LoadU(df, z + i);
        hn::StoreU(hn::Add(hn::Add(hn::Mul(m00, vx), hn::Mul(m10, vy)), hn::Mul(m20, vz)), df, x + i);
        hn::StoreU(hn::Add(hn::Add(hn::Mul(m01, vx), hn::Mul(m11, vy)), hn::Mul(m21, vz)), df, y + i);
        hn::StoreU(hn::Add(hn::Add(hn::Mul(m02, vx), hn::Mul(m12, vy)), hn::Mul(m22, vz)), df, z + i);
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
