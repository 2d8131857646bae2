// GeometryRow's lanes, compiled once per instruction set; the fastest one the
// processor has is chosen at run time. A globe pixel's geometry is a few
// divisions and square roots, which the lanes do many at a time.
#define HWY_TARGET_INCLUDE "render/shading/geometry_row_batch.cpp"
#include "procgen/vector_lanes-inl.h"  // IWYU pragma: keep

#include "render/shading/geometry_row.h"

HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {

// The globe's geometry of count pixels whose dx is firstDx, firstDx - 1, ...
// (each a whole number of 32-bit range) and whose dy is dy, into one array per
// quantity.
void GlobeGeometryOn(std::int32_t firstDx, float dy, float radius, int count, float* dx, float* nx, float* ny,
                     float* pz, float* coverage, float* on) {
    const DF df;
    const DI di;
    const auto N = static_cast<int>(hn::Lanes(df));
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), r = hn::Set(df, radius);
    const float innerScalar = 1.0f - 1.0f / radius;
    const auto inner = hn::Set(df, innerScalar), inner2 = hn::Set(df, innerScalar * innerScalar);
    const auto vdy = hn::Set(df, dy), ny0 = hn::Div(vdy, r);
    for (int i = 0; i < count; i += N) {
        const auto vdx = hn::ConvertTo(df, hn::Sub(hn::Set(di, firstDx - i), hn::Iota(di, 0)));
        const auto vnx = hn::Div(vdx, r);
        const auto rho2 = hn::Add(hn::Mul(vnx, vnx), hn::Mul(ny0, ny0));
        const auto t = hn::Sub(one, rho2);
        const auto onPlanet = hn::Not(hn::Ge(zero, t));  // not t <= 0
        const auto edge = hn::Sub(one, hn::Mul(hn::Sub(hn::Sqrt(rho2), inner), r));
        const auto cover = hn::IfThenElse(hn::Gt(rho2, inner2), edge, one);
        hn::StoreU(vdx, df, dx + i);
        hn::StoreU(vnx, df, nx + i);
        hn::StoreU(ny0, df, ny + i);
        hn::StoreU(hn::IfThenElseZero(onPlanet, hn::Sqrt(hn::IfThenElseZero(onPlanet, t))), df, pz + i);
        hn::StoreU(hn::IfThenElseZero(onPlanet, cover), df, coverage + i);
        hn::StoreU(hn::IfThenElseZero(onPlanet, one), df, on + i);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace orbivane
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <limits>

namespace orbivane {

HWY_EXPORT(GlobeGeometryOn);

void GeometryRow(const TileShading& s, std::int32_t x0, std::int32_t y, int count, PixelGeometry* g) {
    const TileSetup& setup = *s.setup;
    const std::int64_t firstDx = std::int64_t{setup.centreX} - x0;
    // The lanes count in 32-bit integers, whose conversions to float round as
    // the 64-bit ones do.
    constexpr int kRoom = kMostSpanPoints + 16;
    const bool lanes = !s.map && count <= kMostSpanPoints && firstDx <= std::numeric_limits<std::int32_t>::max() &&
                       firstDx - kRoom >= std::numeric_limits<std::int32_t>::min();
    if (!lanes) {
        for (int i = 0; i < count; ++i) Geometry(s, x0 + i, y, g[i]);
        return;
    }
    float dx[kRoom], nx[kRoom], ny[kRoom], pz[kRoom], coverage[kRoom], on[kRoom];
    const float dy = static_cast<float>(std::int64_t{setup.centreY} - y);
    ChooseVectorTargetOnce();
    HWY_DYNAMIC_DISPATCH(GlobeGeometryOn)
    (static_cast<std::int32_t>(firstDx), dy, setup.radius, count, dx, nx, ny, pz, coverage, on);
    for (int i = 0; i < count; ++i) {
        PixelGeometry& a = g[i];
        a.onPlanet = on[i] != 0.0f;
        a.dx = dx[i], a.dy = dy;
        a.nx = nx[i], a.ny = ny[i];
        a.p = {nx[i], ny[i], pz[i]};
        a.discCoverage = coverage[i];
        a.u = a.v = 0.0f;
    }
}

const char* GeometryRowTarget() { return LanesTarget(); }

}  // namespace orbivane
#endif
