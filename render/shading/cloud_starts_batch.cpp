// CloudStartLanes, compiled once per instruction set; the fastest one the
// processor has is chosen at run time. Every lane repeats StartCloud's
// arithmetic in its order: the same operands multiplied and added one at a
// time (no fused multiply-adds), a storm's bulge and swirl taken where the
// point lies inside it, its swirl's sine and cosine exact::SinCosF's.
#define HWY_TARGET_INCLUDE "render/shading/cloud_starts_batch.cpp"
#include "procgen/vector_lanes-inl.h"  // IWYU pragma: keep

#include "procgen/exact_math.h"
#include "render/shading/cloud_starts.h"
#include "render/shading/rotation_lanes-inl.h"  // IWYU pragma: keep

HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {

void CloudStartsOn(const TileShading& s, const int* storms, int stormCount, CloudStartSpan& span, int count) {
    const DF df;
    const auto N = static_cast<int>(hn::Lanes(df));
    const RenderTables& t = *s.tables;
    const auto c = [df](float v) { return hn::Set(df, v); };
    const VF one = c(1.0f), band = c(0.7f), coverage = c(t.cloudCoverage);
    HWY_ALIGN float half[HWY_MAX_BYTES / sizeof(float)];
    HWY_ALIGN float sine[HWY_MAX_BYTES / sizeof(float)];
    HWY_ALIGN float cosine[HWY_MAX_BYTES / sizeof(float)];
    for (int i = 0; i < count; i += N) {
        const VF qx = hn::LoadU(df, span.x + i), qy = hn::LoadU(df, span.y + i), qz = hn::LoadU(df, span.z + i);
        const VF a = hn::Abs(hn::LoadU(df, span.latitude + i));
        VF d = hn::IfThenElse(hn::Le(a, band), hn::Sub(coverage, hn::Mul(hn::Sub(band, a), c(0.3f))),
                              hn::Add(coverage, hn::Mul(hn::Sub(a, band), c(1.5f))));
        VF wx = qx, wy = qy, wz = qz;
        for (int k = 0; k < stormCount; ++k) {
            const int j = storms[k];
            const VF cx = c(t.stormX[j]), cy = c(t.stormY[j]), cz = c(t.stormZ[j]);
            const VF vx = hn::Sub(cx, qx), vy = hn::Sub(cy, qy), vz = hn::Sub(cz, qz);
            const VF distance2 = hn::Add(hn::Add(hn::Mul(vx, vx), hn::Mul(vy, vy)), hn::Mul(vz, vz));
            const MF inside = hn::Lt(distance2, c(t.stormSize2[j]));
            if (hn::AllFalse(df, inside)) continue;
            const VF r = hn::Sub(one, hn::Sqrt(hn::Div(distance2, c(t.stormSize2[j]))));
            const VF f = hn::Mul(hn::Mul(r, r), r);
            d = hn::IfThenElse(inside, hn::Add(d, hn::Mul(c(kStormBulge), f)), d);
            hn::Store(hn::Mul(hn::Mul(f, c(t.stormSwirl[j])), c(0.5f)), df, half);
            hn::Store(hn::IfThenElseZero(inside, one), df, sine);
            for (int lane = 0; lane < N; ++lane) {
                if (sine[lane] != 0.0f)
                    exact::SinCosF(half[lane], sine[lane], cosine[lane]);
                else
                    cosine[lane] = 1.0f;
            }
            VF tx = wx, ty = wy, tz = wz;
            TurnTransposed(cx, cy, cz, hn::Load(df, sine), hn::Load(df, cosine), tx, ty, tz);
            wx = hn::IfThenElse(inside, tx, wx);
            wy = hn::IfThenElse(inside, ty, wy);
            wz = hn::IfThenElse(inside, tz, wz);
        }
        hn::StoreU(d, df, span.d + i);
        hn::StoreU(wx, df, span.wx + i);
        hn::StoreU(wy, df, span.wy + i);
        hn::StoreU(wz, df, span.wz + i);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace orbivane
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orbivane {

HWY_EXPORT(CloudStartsOn);

void CloudStartLanes(const TileShading& s, const int* storms, int stormCount, CloudStartSpan& span, int count) {
    ChooseVectorTargetOnce();
    HWY_DYNAMIC_DISPATCH(CloudStartsOn)(s, storms, stormCount, span, count);
}

const char* CloudStartTarget() { return LanesTarget(); }

}  // namespace orbivane
#endif
