// RotateTransposedBy in vector lanes, for the vector files that turn points:
// included after procgen/vector_lanes-inl.h, once per instruction set.
#if defined(ORBIVANE_RENDER_SHADING_ROTATION_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ORBIVANE_RENDER_SHADING_ROTATION_LANES_INL_H_
#undef ORBIVANE_RENDER_SHADING_ROTATION_LANES_INL_H_
#else
#define ORBIVANE_RENDER_SHADING_ROTATION_LANES_INL_H_
#endif

HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {
namespace {

// (vx, vy, vz) turned about the axis (ax, ay, az) as RotateTransposedBy turns
// it by the half-angle sine s and cosine w, in its order.
HWY_INLINE void TurnTransposed(VF ax, VF ay, VF az, VF s, VF w, VF& vx, VF& vy, VF& vz) {
    const DF df;
    const auto one = hn::Set(df, 1.0f), two = hn::Set(df, 2.0f);
    const auto qx = hn::Mul(ax, s), qy = hn::Mul(ay, s), qz = hn::Mul(az, s);
    const auto xx = hn::Mul(qx, qx), yy = hn::Mul(qy, qy), zz = hn::Mul(qz, qz);
    const auto xy = hn::Mul(qx, qy), xz = hn::Mul(qx, qz), yz = hn::Mul(qy, qz);
    const auto xw = hn::Mul(qx, w), yw = hn::Mul(qy, w), zw = hn::Mul(qz, w);
    const auto m00 = hn::Sub(one, hn::Mul(two, hn::Add(yy, zz))), m01 = hn::Mul(two, hn::Sub(xy, zw));
    const auto m02 = hn::Mul(two, hn::Add(xz, yw)), m10 = hn::Mul(two, hn::Add(xy, zw));
    const auto m11 = hn::Sub(one, hn::Mul(two, hn::Add(xx, zz))), m12 = hn::Mul(two, hn::Sub(yz, xw));
    const auto m20 = hn::Mul(two, hn::Sub(xz, yw)), m21 = hn::Mul(two, hn::Add(yz, xw));
    const auto m22 = hn::Sub(one, hn::Mul(two, hn::Add(xx, yy)));
    const VF x = vx, y = vy, z = vz;
    vx = hn::Add(hn::Add(hn::Mul(m00, x), hn::Mul(m10, y)), hn::Mul(m20, z));
    vy = hn::Add(hn::Add(hn::Mul(m01, x), hn::Mul(m11, y)), hn::Mul(m21, z));
    vz = hn::Add(hn::Add(hn::Mul(m02, x), hn::Mul(m12, y)), hn::Mul(m22, z));
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace orbivane
HWY_AFTER_NAMESPACE();

#endif
