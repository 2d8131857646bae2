// FindCraterSpots, compiled once per instruction set; the fastest one the
// processor has is chosen at run time.
#define HWY_TARGET_INCLUDE "render/shading/crater_spots_batch.cpp"
#include "procgen/vector_lanes-inl.h"  // IWYU pragma: keep

#include "render/shading/crater_spots.h"

HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {

// Each lane repeats FindCraterSpot's steps for its point: the dot products as
// (c0 x + c1 y) + c2 z, the level's sum left to right, negated, then scaled.
void FindCraterSpotsOn(const TileShading& s, int j, int count, CraterSpotRun& run) {
    const DF df;
    const DI di;
    const auto N = static_cast<int>(hn::Lanes(df));
    const RenderTables& tables = *s.tables;
    const CraterRecord& c = tables.craters[j];
    const float* sign = CraterSigns(j);
    const auto c0 = hn::Set(df, c.centre[0]), c1 = hn::Set(df, c.centre[1]), c2 = hn::Set(df, c.centre[2]);
    const auto p0 = hn::Set(df, c.pole[0]), p1 = hn::Set(df, c.pole[1]), p2 = hn::Set(df, c.pole[2]);
    const auto radius = hn::Set(df, c.radius), inverse = hn::Set(df, c.inverseRadius);
    const auto shift = hn::Set(df, tables.lodShift + c.logRadius);
    const auto zero = hn::Zero(df), most = hn::Set(df, 19.0f), half = hn::Set(df, 0.5f);
    const auto su = hn::Set(df, sign[0]), sv = hn::Set(df, sign[1]);
    for (int i = 0; i < count; i += N) {
        const auto x = hn::LoadU(df, run.x + i), y = hn::LoadU(df, run.y + i), z = hn::LoadU(df, run.z + i);
        const auto a = hn::Add(hn::Add(hn::Mul(c0, x), hn::Mul(c1, y)), hn::Mul(c2, z));
        const auto b = hn::Add(hn::Add(hn::Mul(p0, x), hn::Mul(p1, y)), hn::Mul(p2, z));
        const auto hit = hn::And(hn::Lt(hn::Abs(a), radius), hn::Lt(hn::Abs(b), radius));
        auto level = hn::Mul(hn::Neg(hn::Add(shift, hn::LoadU(df, run.lnView + i))), hn::Set(df, 1.442695f));
        level = hn::IfThenElse(hn::Gt(level, zero), level, zero);
        level = hn::IfThenElse(hn::Gt(level, most), most, level);
        const auto whole = hn::Trunc(level);
        hn::StoreU(hn::IfThenElseZero(hn::RebindMask(di, hit), hn::Set(di, 1)), di, run.hit + i);
        hn::StoreU(hn::ConvertTo(di, whole), di, run.level + i);
        hn::StoreU(hn::Sub(level, whole), df, run.fraction + i);
        hn::StoreU(hn::Add(hn::Mul(hn::Mul(su, a), inverse), half), df, run.u + i);
        hn::StoreU(hn::Add(hn::Mul(hn::Mul(sv, b), inverse), half), df, run.v + i);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace orbivane
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orbivane {

HWY_EXPORT(FindCraterSpotsOn);

void FindCraterSpots(const TileShading& s, int j, int count, CraterSpotRun& run) {
    ChooseVectorTargetOnce();
    HWY_DYNAMIC_DISPATCH(FindCraterSpotsOn)(s, j, count, run);
}

const char* CraterSpotsTarget() { return LanesTarget(); }

}  // namespace orbivane
#endif
