// Compiled once per instruction set; the fastest one the processor has is
// chosen at run time. Every lane repeats Noise3's arithmetic in its order:
// the same truncation (INT32_MIN outside the 32-bit range), the same ease
// curve, each corner's dot product as (gx * x + gy * y) + gz * z, the same
// blends. No fused multiply-adds.
#define HWY_TARGET_INCLUDE "procgen/noise_batch.cpp"
#include "procgen/vector_lanes-inl.h"  // IWYU pragma: keep

#include "procgen/noise_batch.h"

HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {

struct LatticeLanes {
    VI b0, b1;
    VF r0, r1;
};

// Lanes outside the 32-bit range (and NaN) become INT32_MIN; only in-range
// values reach the conversion, which on some targets is a plain cast.
HWY_INLINE VI Truncate(DF df, DI di, VF t) {
    const auto inRange = hn::And(hn::Ge(t, hn::Set(df, -2147483648.0f)), hn::Lt(t, hn::Set(df, 2147483648.0f)));
    const VF safe = hn::IfThenElseZero(inRange, t);
    return hn::IfThenElse(hn::RebindMask(di, inRange), hn::ConvertTo(di, safe), hn::Set(di, INT32_MIN));
}

// The lattice coordinates of offset coordinate t from its truncation and floor.
HWY_INLINE LatticeLanes Lattice(DF df, DI di, VF t, VI whole, VI floorPart) {
    LatticeLanes c;
    c.b0 = hn::And(whole, hn::Set(di, 255));
    c.b1 = hn::And(hn::Add(c.b0, hn::Set(di, 1)), hn::Set(di, 255));
    c.r0 = hn::Sub(t, hn::ConvertTo(df, floorPart));
    c.r1 = hn::Sub(c.r0, hn::Set(df, 1.0f));
    return c;
}

// Split's steps from the offset coordinate t = v + 4096 on.
HWY_INLINE LatticeLanes SplitOffset(DF df, DI di, VF t) {
    const VI whole = Truncate(df, di, t);
    const VI below = Truncate(df, di, hn::Sub(t, hn::Set(df, 1.0f)));
    return Lattice(df, di, t, whole, hn::IfThenElse(hn::RebindMask(di, hn::Ge(t, hn::Zero(df))), whole, below));
}

// SplitOffset where 0 <= t < 2^31: the truncation is the plain conversion and
// the floor is the whole part, so the same values come from fewer steps.
HWY_INLINE LatticeLanes SplitInRange(DF df, DI di, VF t) {
    const VI whole = hn::ConvertTo(di, t);
    return Lattice(df, di, t, whole, whole);
}

HWY_INLINE VF Ease(DF df, VF t) {
    return hn::Mul(hn::Mul(t, t), hn::Sub(hn::Set(df, 3.0f), hn::Mul(hn::Set(df, 2.0f), t)));
}
HWY_INLINE VF Lerp(VF t, VF a, VF b) { return hn::Add(a, hn::Mul(t, hn::Sub(b, a))); }

// One corner's gradient (entry `row` of the padded table) dotted with the offset.
HWY_INLINE VF Corner(DF df, DI di, const float* g4, VI row, VF x, VF y, VF z) {
    const VI at = hn::ShiftLeft<2>(row);
    const VF gx = hn::GatherIndex(df, g4, at);
    const VF gy = hn::GatherIndex(df, g4, hn::Add(at, hn::Set(di, 1)));
    const VF gz = hn::GatherIndex(df, g4, hn::Add(at, hn::Set(di, 2)));
    return hn::Add(hn::Add(hn::Mul(gx, x), hn::Mul(gy, y)), hn::Mul(gz, z));
}

// The lattice cell around each lane's point and its ease weights.
struct CellLanes {
    LatticeLanes x, y, z;
    VF sx, sy, sz;
};

HWY_INLINE CellLanes LocateLanes(VF px, VF py, VF pz) {
    const DF df;
    const DI di;
    const VF offset = hn::Set(df, 4096.0f);
    const VF tx = hn::Add(px, offset), ty = hn::Add(py, offset), tz = hn::Add(pz, offset);
    // Every point a render reads lies well inside the range (not-a-number
    // fails both comparisons).
    const VF zero = hn::Zero(df), most = hn::Set(df, 2147483648.0f);
    const auto inside = [&](VF t) { return hn::And(hn::Ge(t, zero), hn::Lt(t, most)); };
    const bool inRange = hn::AllTrue(df, hn::And(inside(tx), hn::And(inside(ty), inside(tz))));
    CellLanes c;
    if (inRange) {
        c.x = SplitInRange(df, di, tx);
        c.y = SplitInRange(df, di, ty);
        c.z = SplitInRange(df, di, tz);
    } else {
        c.x = SplitOffset(df, di, tx);
        c.y = SplitOffset(df, di, ty);
        c.z = SplitOffset(df, di, tz);
    }
    c.sx = Ease(df, c.x.r0);
    c.sy = Ease(df, c.y.r0);
    c.sz = Ease(df, c.z.r0);
    return c;
}

#if HWY_TARGET == HWY_AVX3_DL
// With byte permutes, each 256-entry table is read 64 lookups at a time from
// four registers instead of gathered from memory: a 16-lane gather costs as
// much as dozens of permutes here. The values looked up are the same, so the
// arithmetic below gets the same inputs as the gathering form.
//
// A byte vector in "corner order" holds, at byte 16 L + 4 q + r, corner q of
// point 4 L + r: as 32-bit lanes, lane 4 L + q holds corner q of block L's
// four points. Two rounds of interleaving turn four such byte planes into four
// float vectors, corner q in vector q with its points in order.
using DU8 = hn::Repartition<std::uint8_t, DF>;
using DU16 = hn::Repartition<std::uint16_t, DF>;
using DU32 = hn::RebindToUnsigned<DF>;
using DU64 = hn::Repartition<std::uint64_t, DF>;
using VU8 = hn::Vec<DU8>;
using MU8 = hn::Mask<DU8>;

// The byte of 128 (lo's 64, then hi's) at each index's low seven bits. The one
// instruction without a Highway operation here (Highway 1.0.3 looks up two
// tables of 32- and 64-bit lanes only), and nothing built from the others is
// as quick: the byte shuffles reach 16 bytes each.
HWY_INLINE VU8 TwoTablesLookupBytes(VU8 lo, VU8 hi, VU8 index) {
    return VU8{_mm512_permutex2var_epi8(lo.raw, index.raw, hi.raw)};
}

// table[index] for 64 byte indices; upperHalf: the indices from 128 on.
HWY_INLINE VU8 Lookup256(const std::uint8_t* table, VU8 index, MU8 upperHalf) {
    const DU8 du8;
    const VU8 low = TwoTablesLookupBytes(hn::Load(du8, table), hn::Load(du8, table + 64), index);
    const VU8 high = TwoTablesLookupBytes(hn::Load(du8, table + 128), hn::Load(du8, table + 192), index);
    return hn::IfThenElse(upperHalf, high, low);
}

// The low bytes of v's lanes (lattice indices are taken mod 256) in corner
// order, the same for every corner: each block's four lanes as one 32-bit
// lane, repeated.
HWY_INLINE VU8 EveryCorner(VI v) {
    const DU8 du8;
    alignas(16) static constexpr std::uint8_t kLowBytes[16] = {0, 4, 8, 12, 0, 4, 8, 12, 0, 4, 8, 12, 0, 4, 8, 12};
    return hn::TableLookupBytes(hn::BitCast(du8, v), hn::LoadDup128(du8, kLowBytes));
}

// Corner order from a for corners 0 and 2 and b for 1 and 3 (the corners'
// first x index and second), and from a for 0 and 1 and b for 2 and 3 (first
// y index and second).
HWY_INLINE VU8 SecondXFrom(VU8 a, VU8 b) {
    const DU8 du8;
    const DU32 du32;
    return hn::BitCast(du8, hn::OddEven(hn::BitCast(du32, b), hn::BitCast(du32, a)));
}
HWY_INLINE VU8 SecondYFrom(VU8 a, VU8 b) {
    const DU8 du8;
    const DU64 du64;
    return hn::BitCast(du8, hn::OddEven(hn::BitCast(du64, b), hn::BitCast(du64, a)));
}

// One gradient component of the four corners whose table indices (in corner order) are given.
HWY_INLINE void CornerComponent(const std::uint8_t (*planes)[kLatticeSize], VU8 index, MU8 upperHalf, VF out[4]) {
    const DF df;
    const DU8 du8;
    const DU16 du16;
    const VU8 b0 = Lookup256(planes[0], index, upperHalf);
    const VU8 b1 = Lookup256(planes[1], index, upperHalf);
    const VU8 b2 = Lookup256(planes[2], index, upperHalf);
    const VU8 b3 = Lookup256(planes[3], index, upperHalf);
    const auto low01 = hn::BitCast(du16, hn::InterleaveLower(du8, b0, b1));
    const auto high01 = hn::BitCast(du16, hn::InterleaveUpper(du8, b0, b1));
    const auto low23 = hn::BitCast(du16, hn::InterleaveLower(du8, b2, b3));
    const auto high23 = hn::BitCast(du16, hn::InterleaveUpper(du8, b2, b3));
    out[0] = hn::BitCast(df, hn::InterleaveLower(du16, low01, low23));
    out[1] = hn::BitCast(df, hn::InterleaveUpper(du16, low01, low23));
    out[2] = hn::BitCast(df, hn::InterleaveLower(du16, high01, high23));
    out[3] = hn::BitCast(df, hn::InterleaveUpper(du16, high01, high23));
}

HWY_INLINE VF Dot(VF gx, VF gy, VF gz, VF x, VF y, VF z) {
    return hn::Add(hn::Add(hn::Mul(gx, x), hn::Mul(gy, y)), hn::Mul(gz, z));
}

// One z plane of the cells: the four corners' gradients (table indices in
// corner order: the corner columns plus the plane's z) dotted with the offsets,
// blended across x, then y.
HWY_INLINE VF PlaneLanes(const NoiseTables& tables, VU8 corners, const CellLanes& c, VI bz, VF rz) {
    const VU8 index = hn::Add(corners, EveryCorner(bz));
    const MU8 upperHalf = hn::MaskFromVec(index);
    VF gx[4], gy[4], gz[4];
    CornerComponent(tables.gradientBytes[0], index, upperHalf, gx);
    CornerComponent(tables.gradientBytes[1], index, upperHalf, gy);
    CornerComponent(tables.gradientBytes[2], index, upperHalf, gz);
    const VF d0 = Dot(gx[0], gy[0], gz[0], c.x.r0, c.y.r0, rz);
    const VF d1 = Dot(gx[1], gy[1], gz[1], c.x.r1, c.y.r0, rz);
    const VF d2 = Dot(gx[2], gy[2], gz[2], c.x.r0, c.y.r1, rz);
    const VF d3 = Dot(gx[3], gy[3], gz[3], c.x.r1, c.y.r1, rz);
    return Lerp(c.sy, Lerp(c.sx, d0, d1), Lerp(c.sx, d2, d3));
}

HWY_INLINE VF NoiseLanes(const NoiseTables& tables, VF px, VF py, VF pz) {
    const CellLanes c = LocateLanes(px, py, pz);
    // i = p[x.b0] for corners 0 and 2, j = p[x.b1] for 1 and 3.
    const VU8 x = SecondXFrom(EveryCorner(c.x.b0), EveryCorner(c.x.b1));
    const VU8 ij = Lookup256(tables.pBytes, x, hn::MaskFromVec(x));
    // The corner columns i + y0, j + y0, i + y1, j + y1 (mod 256, as p repeats), then p of them.
    const VU8 sites = hn::Add(ij, SecondYFrom(EveryCorner(c.y.b0), EveryCorner(c.y.b1)));
    const VU8 corners = Lookup256(tables.pBytes, sites, hn::MaskFromVec(sites));
    return Lerp(c.sz, PlaneLanes(tables, corners, c, c.z.b0, c.z.r0), PlaneLanes(tables, corners, c, c.z.b1, c.z.r1));
}
#else
// The four corner columns of the cells.
struct ColumnLanes {
    VI b00, b10, b01, b11;
};

// One z plane of the cells, as in the byte-permute form.
HWY_INLINE VF PlaneLanes(const float* g4, const ColumnLanes& b, const CellLanes& c, VI bz, VF rz) {
    const DF df;
    const DI di;
    const VF d0 = Corner(df, di, g4, hn::Add(b.b00, bz), c.x.r0, c.y.r0, rz);
    const VF d1 = Corner(df, di, g4, hn::Add(b.b10, bz), c.x.r1, c.y.r0, rz);
    const VF d2 = Corner(df, di, g4, hn::Add(b.b01, bz), c.x.r0, c.y.r1, rz);
    const VF d3 = Corner(df, di, g4, hn::Add(b.b11, bz), c.x.r1, c.y.r1, rz);
    return Lerp(c.sy, Lerp(c.sx, d0, d1), Lerp(c.sx, d2, d3));
}

HWY_INLINE VF NoiseLanes(const NoiseTables& tables, VF px, VF py, VF pz) {
    const DI di;
    const CellLanes c = LocateLanes(px, py, pz);
    const std::int32_t* p = tables.p;
    const VI i = hn::GatherIndex(di, p, c.x.b0);
    const VI j = hn::GatherIndex(di, p, c.x.b1);
    ColumnLanes b;
    b.b00 = hn::GatherIndex(di, p, hn::Add(i, c.y.b0));
    b.b10 = hn::GatherIndex(di, p, hn::Add(j, c.y.b0));
    b.b01 = hn::GatherIndex(di, p, hn::Add(i, c.y.b1));
    b.b11 = hn::GatherIndex(di, p, hn::Add(j, c.y.b1));
    const float* g4 = &tables.g4[0][0];
    return Lerp(c.sz, PlaneLanes(g4, b, c, c.z.b0, c.z.r0), PlaneLanes(g4, b, c, c.z.b1, c.z.r1));
}

#endif

// A whole vector of points from count - begin of them: the rest of the lanes
// padded with zeros.
HWY_INLINE VF LoadPart(DF df, const float* p, std::size_t begin, std::size_t count) {
    const std::size_t n = hn::Lanes(df);
    if (begin + n <= count) return hn::LoadU(df, p + begin);
    HWY_ALIGN float buffer[HWY_MAX_BYTES / sizeof(float)] = {};
    for (std::size_t k = 0; begin + k < count; ++k) buffer[k] = p[begin + k];
    return hn::Load(df, buffer);
}

HWY_INLINE void StorePart(DF df, VF v, float* p, std::size_t begin, std::size_t count) {
    const std::size_t n = hn::Lanes(df);
    if (begin + n <= count) return hn::StoreU(v, df, p + begin);
    HWY_ALIGN float buffer[HWY_MAX_BYTES / sizeof(float)];
    hn::Store(v, df, buffer);
    for (std::size_t k = 0; begin + k < count; ++k) p[begin + k] = buffer[k];
}

void Noise3BatchOn(const NoiseTables& tables, const float* x, const float* y, const float* z, float* out,
                   std::size_t count) {
    const DF df;
    for (std::size_t i = 0; i < count; i += hn::Lanes(df)) {
        const VF v =
            NoiseLanes(tables, LoadPart(df, x, i, count), LoadPart(df, y, i, count), LoadPart(df, z, i, count));
        StorePart(df, v, out, i, count);
    }
}

// A lane per point, the octaves in turn: each lane takes its own octaves in
// the one-point form's order, and stops adding where its count ends.
void FractalNoise3BatchOn(const NoiseTables& tables, const float* x, const float* y, const float* z,
                          const float* octaves, std::size_t count, float lacunarity, const float* amplitude, float* sum,
                          float* first, float* alternating) {
    const DF df;
    const VF lac = hn::Set(df, lacunarity);
    const VF one = hn::Set(df, 1.0f);
    for (std::size_t i = 0; i < count; i += hn::Lanes(df)) {
        VF px = LoadPart(df, x, i, count), py = LoadPart(df, y, i, count), pz = LoadPart(df, z, i, count);
        VF octaveCount = LoadPart(df, octaves, i, count);
        octaveCount = hn::IfThenElse(hn::Le(octaveCount, hn::Set(df, static_cast<float>(kMostBatchedOctaves - 1))),
                                     octaveCount, one);
        // Whole octaves as the one-point loop counts them (at least two past one octave), and the fraction.
        const VF whole =
            hn::IfThenElse(hn::Gt(octaveCount, one), hn::Max(hn::Set(df, 2.0f), hn::Ceil(octaveCount)), one);
        const VF fraction = hn::Sub(octaveCount, hn::Trunc(octaveCount));
        const auto hasFraction = hn::Ne(fraction, hn::Zero(df));
        const VF total = hn::Add(whole, hn::IfThenElseZero(hasFraction, one));
        const int most = static_cast<int>(hn::GetLane(hn::MaxOfLanes(df, total)));
        VF s = hn::Zero(df), f = hn::Zero(df), a = hn::Zero(df);
        for (int k = 0; k < most; ++k) {
            const VF v = NoiseLanes(tables, px, py, pz);
            if (k == 0) {
                f = s = v;
            } else {
                const VF kf = hn::Set(df, static_cast<float>(k));
                const VF sign = hn::Set(df, (k & 1) != 0 ? -1.0f : 1.0f);
                const VF term = hn::Mul(hn::Set(df, amplitude[k]), v);
                const auto isWhole = hn::Lt(kf, whole);
                const auto isLast = hn::And(hn::Eq(kf, whole), hasFraction);
                s = hn::IfThenElse(isWhole, hn::Add(s, term),
                                   hn::IfThenElse(isLast, hn::Add(s, hn::Mul(fraction, term)), s));
                a = hn::IfThenElse(isWhole, hn::Add(a, hn::Mul(sign, term)),
                                   hn::IfThenElse(isLast, hn::Add(a, hn::Mul(hn::Mul(fraction, sign), term)), a));
            }
            px = hn::Mul(px, lac), py = hn::Mul(py, lac), pz = hn::Mul(pz, lac);
        }
        StorePart(df, s, sum, i, count);
        StorePart(df, f, first, i, count);
        StorePart(df, a, alternating, i, count);
    }
}

// out = start + the noise at a, then the weighted noise at the rest of the
// series a * lacunarity, ... (alongCount points in all), then at b,
// b * lacunarity, ... (thenCount points), each point the last one times the
// lacunarity, added in that order.
void NoiseSeriesSumsOn(const NoiseTables& tables, const NoiseSeriesPoints& points, std::size_t count, int alongCount,
                       int thenCount, float lacunarity, const float* weight, float* out) {
    const DF df;
    const VF lac = hn::Set(df, lacunarity);
    for (std::size_t i = 0; i < count; i += hn::Lanes(df)) {
        VF d = LoadPart(df, points.start, i, count);
        VF px = LoadPart(df, points.ax, i, count), py = LoadPart(df, points.ay, i, count),
           pz = LoadPart(df, points.az, i, count);
        for (int t = 0; t < alongCount; ++t) {
            const VF v = NoiseLanes(tables, px, py, pz);
            d = t == 0 ? hn::Add(d, v) : hn::Add(d, hn::Mul(hn::Set(df, weight[t]), v));
            px = hn::Mul(lac, px), py = hn::Mul(lac, py), pz = hn::Mul(lac, pz);
        }
        px = LoadPart(df, points.bx, i, count), py = LoadPart(df, points.by, i, count),
        pz = LoadPart(df, points.bz, i, count);
        for (int t = alongCount; t < alongCount + thenCount; ++t) {
            const VF v = NoiseLanes(tables, px, py, pz);
            d = hn::Add(d, hn::Mul(hn::Set(df, weight[t]), v));
            px = hn::Mul(lac, px), py = hn::Mul(lac, py), pz = hn::Mul(lac, pz);
        }
        StorePart(df, d, out, i, count);
    }
}

std::size_t LanesOn() { return hn::Lanes(DF()); }

}  // namespace HWY_NAMESPACE
}  // namespace orbivane
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orbivane {

HWY_EXPORT(Noise3BatchOn);
HWY_EXPORT(FractalNoise3BatchOn);
HWY_EXPORT(NoiseSeriesSumsOn);
HWY_EXPORT(LanesOn);

void Noise3Batch(const NoiseTables& tables, const float* x, const float* y, const float* z, float* out,
                 std::size_t count) {
    ChooseVectorTargetOnce();
    HWY_DYNAMIC_DISPATCH(Noise3BatchOn)(tables, x, y, z, out, count);
}

void FractalNoise3Batch(const NoiseTables& tables, const float* x, const float* y, const float* z, const float* octaves,
                        std::size_t count, float lacunarity, const float* amplitude, float* sum, float* first,
                        float* alternating) {
    ChooseVectorTargetOnce();
    HWY_DYNAMIC_DISPATCH(FractalNoise3BatchOn)
    (tables, x, y, z, octaves, count, lacunarity, amplitude, sum, first, alternating);
}

void NoiseSeriesSums(const NoiseTables& tables, const NoiseSeriesPoints& points, std::size_t count, int alongCount,
                     int thenCount, float lacunarity, const float* weight, float* out) {
    ChooseVectorTargetOnce();
    HWY_DYNAMIC_DISPATCH(NoiseSeriesSumsOn)(tables, points, count, alongCount, thenCount, lacunarity, weight, out);
}

void Noise3Many(const NoiseTables& tables, const float* x, const float* y, const float* z, float* out,
                std::size_t count) {
    if (WorthBatching(count, Noise3BatchLanes())) return Noise3Batch(tables, x, y, z, out, count);
    for (std::size_t i = 0; i < count; ++i) {
        const float point[3] = {x[i], y[i], z[i]};
        out[i] = Noise3(tables, point);
    }
}

const char* Noise3BatchTarget() { return LanesTarget(); }
std::size_t Noise3BatchLanes() {
    ChooseVectorTargetOnce();
    return HWY_DYNAMIC_DISPATCH(LanesOn)();
}

}  // namespace orbivane
#endif
