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

// A byte vector in "corner order" holds, at byte 16 L + 4 q + r, corner q of
// point 4 L + r. Two rounds of unpacking turn four such byte planes into four
// float vectors, corner q in vector q with its points in order.
struct ByteOrders {
    alignas(64) std::uint8_t fromColumns[64];  // corner order from four 16-byte columns, one per corner
    alignas(64) std::uint8_t spread[64];       // corner order from one column of 16 bytes shared by every corner
};
constexpr ByteOrders MakeByteOrders() {
    ByteOrders o{};
    for (int lane = 0; lane < 4; ++lane)
        for (int q = 0; q < 4; ++q)
            for (int r = 0; r < 4; ++r) {
                o.fromColumns[16 * lane + 4 * q + r] = static_cast<std::uint8_t>(16 * q + 4 * lane + r);
                o.spread[16 * lane + 4 * q + r] = static_cast<std::uint8_t>(4 * lane + r);
            }
    return o;
}
constexpr ByteOrders kByteOrders = MakeByteOrders();

// table[index] for 64 byte indices.
HWY_INLINE __m512i Lookup256(const std::uint8_t* table, __m512i index, __mmask64 upperHalf) {
    const __m512i low = _mm512_permutex2var_epi8(_mm512_load_si512(table), index, _mm512_load_si512(table + 64));
    const __m512i high =
        _mm512_permutex2var_epi8(_mm512_load_si512(table + 128), index, _mm512_load_si512(table + 192));
    return _mm512_mask_blend_epi8(upperHalf, low, high);
}

// The low byte of each lane (lattice indices are taken mod 256).
HWY_INLINE __m128i LowBytes(VI v) { return _mm512_cvtepi32_epi8(v.raw); }

// One gradient component of the four corners whose table indices (in corner order) are given.
HWY_INLINE void CornerComponent(const std::uint8_t (*planes)[kLatticeSize], __m512i index, __mmask64 upperHalf,
                                VF out[4]) {
    const __m512i b0 = Lookup256(planes[0], index, upperHalf);
    const __m512i b1 = Lookup256(planes[1], index, upperHalf);
    const __m512i b2 = Lookup256(planes[2], index, upperHalf);
    const __m512i b3 = Lookup256(planes[3], index, upperHalf);
    const __m512i low01 = _mm512_unpacklo_epi8(b0, b1), high01 = _mm512_unpackhi_epi8(b0, b1);
    const __m512i low23 = _mm512_unpacklo_epi8(b2, b3), high23 = _mm512_unpackhi_epi8(b2, b3);
    out[0] = VF{_mm512_castsi512_ps(_mm512_unpacklo_epi16(low01, low23))};
    out[1] = VF{_mm512_castsi512_ps(_mm512_unpackhi_epi16(low01, low23))};
    out[2] = VF{_mm512_castsi512_ps(_mm512_unpacklo_epi16(high01, high23))};
    out[3] = VF{_mm512_castsi512_ps(_mm512_unpackhi_epi16(high01, high23))};
}

HWY_INLINE VF Dot(VF gx, VF gy, VF gz, VF x, VF y, VF z) {
    return hn::Add(hn::Add(hn::Mul(gx, x), hn::Mul(gy, y)), hn::Mul(gz, z));
}

// One z plane of the cells: the four corners' gradients (table indices in
// corner order: the corner columns plus the plane's z) dotted with the offsets,
// blended across x, then y.
HWY_INLINE VF PlaneLanes(const NoiseTables& tables, __m512i corners, __m512i spread, const CellLanes& c, VI bz, VF rz) {
    const __m512i index =
        _mm512_add_epi8(corners, _mm512_permutexvar_epi8(spread, _mm512_castsi128_si512(LowBytes(bz))));
    const __mmask64 upperHalf = _mm512_movepi8_mask(index);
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
    const LatticeLanes& x = c.x;
    const LatticeLanes& y = c.y;
    // i = p[x.b0] in the first 16 bytes, j = p[x.b1] in the next.
    const __m512i xb = _mm512_inserti32x4(_mm512_castsi128_si512(LowBytes(x.b0)), LowBytes(x.b1), 1);
    const __m512i ij = Lookup256(tables.pBytes, xb, _mm512_movepi8_mask(xb));
    // The corner columns i + y0, j + y0, i + y1, j + y1 (mod 256, as p repeats), then p of them.
    const __m512i yb = _mm512_inserti32x4(_mm512_castsi128_si512(LowBytes(y.b0)), LowBytes(y.b1), 1);
    const __m512i columns = _mm512_add_epi8(_mm512_shuffle_i32x4(ij, ij, 0x44), _mm512_shuffle_i32x4(yb, yb, 0x50));
    const __m512i sites = _mm512_permutexvar_epi8(_mm512_load_si512(kByteOrders.fromColumns), columns);
    const __m512i corners = Lookup256(tables.pBytes, sites, _mm512_movepi8_mask(sites));
    const __m512i spread = _mm512_load_si512(kByteOrders.spread);
    return Lerp(c.sz, PlaneLanes(tables, corners, spread, c, c.z.b0, c.z.r0),
                PlaneLanes(tables, corners, spread, c, c.z.b1, c.z.r1));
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
