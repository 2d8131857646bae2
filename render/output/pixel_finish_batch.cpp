// FinishSpanLanes, compiled once per instruction set; the fastest one the
// processor has is chosen at run time. Every lane repeats FinishPixel's
// arithmetic in its order: the same operands multiplied and added one at a
// time (no fused multiply-adds), std::min and std::max as the comparisons
// they are, the same branches as selections.
#define HWY_TARGET_INCLUDE "render/output/pixel_finish_batch.cpp"
#include "procgen/vector_lanes-inl.h"  // IWYU pragma: keep

#include "render/output/pixel_finish.h"

// Finishes a stretch of pixels a vector at a time: disc edge, air, then soft clip and whole output
// steps. Each pass loads one vector of inputs from the span, carries the colour through the stages
// in colour units and stores it normalised. Branches that depend on the tile stay real branches,
// while those that differ between pixels compute both sides and select by mask. Lanes may
// therefore hold NaN from a square root or division their pixel has no use for, and the selects
// that drop those values must stay.
HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {

// Internal linkage: other files' vector code declares helpers of the same
// names in the same namespace.
namespace {

struct Rgb {
    VF r, g, b;
};

// The smoothed light across the shell for a dot product with the light.
HWY_INLINE VF ShellLight(const TileShading& s, VF dotLight) {
    const DF df;
    const VF one = hn::Set(df, 1.0f);
    // With shellLimit -0.5 and frontFade 0.8, a dot product of -0.25 gives 1 - 0.8 * 0.5 = 0.6,
    // which the smoothing on the last line turns into 1.8 * 0.36 = 0.648. Dot products of 0 and
    // above give full light.
    const VF limited =
        hn::IfThenElse(hn::Lt(dotLight, hn::Set(df, s.shellLimit)), hn::Set(df, 1.0f - s.frontFade),
                       hn::Sub(one, hn::Div(hn::Mul(hn::Set(df, s.frontFade), dotLight), hn::Set(df, s.shellLimit))));
    const VF t = hn::IfThenElse(hn::Lt(dotLight, hn::Zero(df)), limited, one);
    return hn::Mul(hn::Mul(hn::Sub(hn::Set(df, 3.0f), hn::Mul(hn::Set(df, 2.0f), t)), t), t);
}

// The air's colour tinted by g: {r, g * gt, b * gt * gt}.
HWY_INLINE Rgb Tinted(const Colour3& air, VF gt) {
    const DF df;
    // gt = 0.5 keeps red whole, halves green and quarters blue, so low light reddens the air.
    return {hn::Set(df, air.r), hn::Mul(hn::Set(df, air.g), gt), hn::Mul(hn::Mul(hn::Set(df, air.b), gt), gt)};
}

// Truncates after each layer, so the colour is in whole steps before another layer goes on: 100 +
// 40.6 gives 140.
HWY_INLINE Rgb TruncAdd(const Rgb& c, const Rgb& air, VF amount) {
    return {hn::Trunc(hn::Add(c.r, hn::Mul(air.r, amount))), hn::Trunc(hn::Add(c.g, hn::Mul(air.g, amount))),
            hn::Trunc(hn::Add(c.b, hn::Mul(air.b, amount)))};
}

HWY_INLINE Rgb Select(MF m, const Rgb& yes, const Rgb& no) {
    return {hn::IfThenElse(m, yes.r, no.r), hn::IfThenElse(m, yes.g, no.g), hn::IfThenElse(m, yes.b, no.b)};
}

}  // namespace

void FinishSpanOn(const TileShading& s, FinishSpan& span, int count) {
    const DF df;
    const DI di;
    const auto N = static_cast<int>(hn::Lanes(df));
    const VF zero = hn::Zero(df), one = hn::Set(df, 1.0f);
    const auto c = [df](float v) { return hn::Set(df, v); };
    const float a = s.airDepth;
    const VF full = c(s.full);
    // The last pass may reach past count: with 8 lanes, a count of 10 reads and writes 16 entries,
    // so the arrays need room for whole vectors.
    for (int i = 0; i < count; i += N) {
        const auto in = [i, df](const float* p) { return hn::LoadU(df, p + i); };
        Rgb colour{in(span.r), in(span.g), in(span.b)};
        const MF onPlanet = NotEqual(in(span.onPlanet), zero);
        const VF dx = in(span.dx), dy = in(span.dy), dc = in(span.discCoverage);

        // DiscEdge, on the planet.
        MF keep = hn::Eq(zero, zero);
        if (!s.map) {
            const VF q = hn::Sqrt(hn::Mul(c(16.0f), hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy))));
            // ConvertTo cuts toward zero as the scalar cast does, so the limit is compared in
            // integers; the mask is then rebound to float lanes.
            keep = hn::RebindMask(df, hn::Lt(hn::ConvertTo(di, q), hn::Set(di, s.discLimit)));
        }
        const Rgb kept{hn::IfThenElseZero(keep, hn::Trunc(colour.r)), hn::IfThenElseZero(keep, hn::Trunc(colour.g)),
                       hn::IfThenElseZero(keep, hn::Trunc(colour.b))};
        const Rgb edged{hn::Trunc(hn::Mul(kept.r, dc)), hn::Trunc(hn::Mul(kept.g, dc)), hn::Trunc(hn::Mul(kept.b, dc))};
        // Pixels off the planet keep their incoming colour, neither truncated nor scaled by
        // coverage.
        colour = Select(onPlanet, edged, colour);
        // The air alone goes over black: a map's air replaces the colour, as does no air at all.
        if (s.mode.airOnly && (s.map || !s.airOn)) colour = Rgb{zero, zero, zero};

        // AddAir.
        if (s.airOn) {
            const VF lx = in(span.lx), ly = in(span.ly), lz = in(span.lz);
            VF sx, sy, sz, rho = zero;
            MF inShell = hn::Eq(zero, zero);
            if (s.map) {
                sx = in(span.px), sy = in(span.py), sz = in(span.pz);
            } else {
                // Positions are divided by the shell's outer radius, which makes the shell a unit
                // sphere and rho the distance from its centre on the image plane.
                const VF scale = c(s.setup->radius * (1.0f + a));
                sx = hn::Div(dx, scale);
                sy = hn::Div(dy, scale);
                const VF rho2 = hn::Add(hn::Mul(sx, sx), hn::Mul(sy, sy));
                const VF sz2 = hn::Sub(one, rho2);
                // Outside the shell sz2 is negative and its square root NaN; everything derived
                // from it in that lane is thrown away by the select on inShell below.
                inShell = hn::Not(hn::Lt(sz2, zero));
                sz = hn::Sqrt(sz2);
                rho = hn::Sqrt(rho2);
            }
            const VF sxy = hn::Add(hn::Mul(sx, lx), hn::Mul(sy, ly));
            const VF tf = ShellLight(s, hn::Add(sxy, hn::Mul(sz, lz)));
            // Full light (tf = 1) gives gF = 1 and no tint; tf = 0 with sunsetStrength 0.4 gives
            // 0.6.
            const VF gF = hn::Add(hn::Mul(hn::Sub(tf, one), c(s.sunsetStrength)), one);
            const Rgb airFront = Tinted(s.air, gF);
            // The back of the shell is the same point with its z negated, hence the minus sign.
            const VF tb = ShellLight(s, hn::Sub(sxy, hn::Mul(sz, lz)));
            const VF gB = hn::Add(hn::Mul(hn::Sub(hn::Mul(tb, c(s.backFade)), one), c(s.sunsetStrength)), one);
            const Rgb airBack = Tinted(s.air, gB);
            const VF tf2 = hn::Mul(tf, tf), tf4 = hn::Mul(tf2, tf2);
            if (s.map) {
                // A map gets a single front layer, with neither edge fade nor shadow.
                colour = TruncAdd(colour, airFront, hn::Sqrt(hn::Mul(tf4, c(a))));
            } else {
                // The planet's rim lies at rho = 1 / (1 + a). With a = 0.25 that is 0.8, so rho =
                // 0.9 gives 1 - 0.1 / 0.25 = 0.6, and its fourth power 0.13. Inside the rim the
                // value is capped at 1.
                const VF edge = StdMin(one, hn::Sub(one, hn::Div(hn::Sub(rho, c(1.0f / (1.0f + a))), c(a))));
                const VF edge2 = hn::Mul(edge, edge), edgeFade = hn::Mul(edge2, edge2);
                // Back to units of the planet's radius, so that it can be compared with pz.
                const VF shellZ = hn::Mul(sz, c(1.0f + a));
                // Off the planet the front path starts at z = 0, the plane through the centre.
                const VF pz = hn::IfThenElseZero(onPlanet, in(span.pz));
                VF near = pz;
                const VF front = hn::Sub(shellZ, near);
                VF far = shellZ;

                // The planet's shadow on the air.
                const VF nx = in(span.nx), ny = in(span.ny);
                const VF nxy = hn::Add(hn::Mul(nx, lx), hn::Mul(ny, ly));
                const VF d = hn::Add(nxy, hn::Mul(pz, lz));
                const VF ex = hn::Sub(nx, hn::Mul(d, lx)), ey = hn::Sub(ny, hn::Mul(d, ly));
                const VF cz = hn::Mul(d, lz);
                const VF root2 = hn::Sub(hn::Sub(one, hn::Mul(ex, ex)), hn::Mul(ey, ey));
                const MF hasRoot = hn::Ge(root2, zero);
                // z1 and z2 lie one root either side of cz. Where root2 is negative both are set
                // to 0, which fails the z2 > 0 and z1 < 0 tests below, so the shadow changes
                // neither near nor far.
                const VF root = hn::Sqrt(hn::IfThenElseZero(hasRoot, root2));
                const VF z1 = hn::IfThenElseZero(hasRoot, hn::Sub(cz, root));
                const VF z2 = hn::IfThenElseZero(hasRoot, hn::Add(cz, root));
                const MF shadowed = hn::Lt(hn::Add(nxy, hn::Mul(z2, lz)), zero);
                // The lit air starts at the shadow's upper bound when that lies in front of the
                // surface; near only ever moves toward the viewer.
                near = hn::IfThenElse(hn::And(shadowed, hn::And(hn::Gt(z2, zero), hn::Gt(z2, near))), z2, near);
                const VF farBase = StdMax(zero, hn::Add(shellZ, z1));
                // The shortened path is squared over the full one: shellZ = 1 and z1 = -0.4 give
                // 0.6, then 0.36. A shellZ of 0 skips the division.
                const VF farSquared =
                    hn::IfThenElse(NotEqual(shellZ, zero), hn::Div(hn::Mul(farBase, farBase), shellZ), farBase);
                far = hn::IfThenElse(hn::And(shadowed, hn::Lt(z1, zero)), farSquared, far);
                VF litPath = StdMax(zero, hn::Sub(shellZ, near));
                // The same falloff for the front: shellZ 1.2 over a surface at 0.4 has front 0.8;
                // a shadow up to 0.9 leaves 0.3, and 0.09 / 0.8 is about 0.11. Without shadow the
                // path stays equal to front.
                litPath = hn::IfThenElse(NotEqual(front, zero), hn::Div(hn::Mul(litPath, litPath), front), litPath);

                const VF tb2 = hn::Mul(tb, tb);
                VF frontAmt = hn::Mul(hn::Mul(tf4, edgeFade), litPath);
                // The factor 1 - dc removes the back layer wherever the disc covers the pixel
                // completely.
                VF backAmt = hn::Mul(hn::Mul(hn::Mul(hn::Mul(hn::Mul(tb2, tb2), edgeFade), far), hn::Sub(one, dc)),
                                     c(s.haloGate));
                const VF total = hn::Add(frontAmt, backAmt);
                const MF some = NotEqual(total, zero);
                // Scales both amounts so that they add up to the root of their total while keeping
                // their ratio: 0.09 and 0.16 total 0.25, the scale is 2, and they become 0.18 and
                // 0.32. A total of 0 makes the scale NaN, so those lanes keep their amounts.
                const VF scale = hn::Div(hn::Sqrt(total), total);
                frontAmt = hn::IfThenElse(some, hn::Mul(frontAmt, scale), frontAmt);
                backAmt = hn::Abs(hn::IfThenElse(some, hn::Mul(backAmt, scale), backAmt));
                const VF k = hn::Mul(hn::Sub(one, dc), c(0.75f));
                // Ranges from 1.3 at full coverage to 2.25 * 0.75 + 1.3 = 2.9875 at none.
                const VF weight = hn::Add(hn::Mul(c(2.25f), k), c(1.3f));
                // The front layer is added and truncated before the back one; swapping or merging
                // them can change the result by a step.
                const Rgb aired =
                    TruncAdd(TruncAdd(colour, airFront, hn::Mul(frontAmt, weight)), airBack, hn::Mul(backAmt, weight));
                colour = Select(inShell, aired, colour);
            }
        }

        // StoreOutput: the soft clip of the normalised colour, then whole steps.
        Rgb n{StdMax(zero, hn::Div(colour.r, full)), StdMax(zero, hn::Div(colour.g, full)),
              StdMax(zero, hn::Div(colour.b, full))};
        const VF rg = hn::IfThenElse(hn::Lt(n.r, n.g), n.g, n.r);
        const VF m = hn::IfThenElse(hn::Lt(rg, n.b), n.b, rg);
        const VF e = hn::Add(hn::Add(hn::Mul(c(0.59f), StdMax(zero, hn::Sub(n.g, one))),
                                     hn::Mul(c(0.30f), StdMax(zero, hn::Sub(n.r, one)))),
                             hn::Mul(c(0.11f), StdMax(zero, hn::Sub(n.b, one))));
        const VF v = StdMin(one, hn::Mul(c(2.0f), e));
        // A black pixel has m = 0 and divides 0 by 0 here; the select on m > 1 keeps its original
        // zeros.
        const auto wash = [&](VF ch) { return hn::Add(hn::Div(ch, m), hn::Mul(hn::Sub(one, hn::Div(ch, m)), v)); };
        n = Select(hn::Gt(m, one), Rgb{wash(n.r), wash(n.g), wash(n.b)}, n);
        // Stored as a fraction of full, the same form StoreOutput leaves in a cell.
        hn::StoreU(hn::Div(hn::Trunc(hn::Mul(n.r, full)), full), df, span.outR + i);
        hn::StoreU(hn::Div(hn::Trunc(hn::Mul(n.g, full)), full), df, span.outG + i);
        hn::StoreU(hn::Div(hn::Trunc(hn::Mul(n.b, full)), full), df, span.outB + i);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace orbivane
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orbivane {

// Builds the table of the per-target versions; it sits in the HWY_ONCE part so that the table and
// the public functions are defined a single time.
HWY_EXPORT(FinishSpanOn);

void FinishSpanLanes(const TileShading& s, FinishSpan& span, int count) {
    // Comes before the dispatch, which picks its table entry by the chosen target.
    ChooseVectorTargetOnce();
    HWY_DYNAMIC_DISPATCH(FinishSpanOn)(s, span, count);
}

const char* FinishSpanTarget() { return LanesTarget(); }

}  // namespace orbivane
#endif
