// SurfaceColourSpan, compiled once per instruction set; the fastest one the
// processor has is chosen at run time. Every lane repeats SurfaceColourPixel's
// arithmetic in its order: the same operands multiplied and added one at a
// time (no fused multiply-adds), std::clamp, std::min and std::max as the
// comparisons they are, the same branches as selections.
#define HWY_TARGET_INCLUDE "render/shading/surface_colour_batch.cpp"
#include "procgen/vector_lanes-inl.h"  // IWYU pragma: keep

#include "render/shading/surface_colour.h"

// Colours a run of pixels, a vector at a time, from the per-pixel inputs in a SurfaceSpan, and
// writes the results back to it. The light factors come first from d, because the frozen sea and
// the final mix use them; then sea and land are coloured apart, lit, and blended by coverage.
// Switches in TileShading hold for the whole call and stay ordinary branches, while choices that
// differ by pixel become lane selections. SurfaceColourSpan is the way in.
HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {

// The helpers have internal linkage: other files' vector code declares
// functions of the same names in the same namespace, and an unoptimised
// build would call whichever one the linker kept.
namespace {

// a + t * (b - a)
HWY_INLINE VF Lerp(VF a, VF b, VF t) { return hn::Add(a, hn::Mul(t, hn::Sub(b, a))); }

struct Rgb {
    VF r, g, b;
};

}  // namespace

// The loop steps by whole vectors with no shorter tail: with count 10 and 8 lanes the second step
// reads and writes elements 8 to 15. The span's arrays therefore need room for count rounded up to
// the lane count.
void SurfaceColourSpanOn(const TileShading& s, SurfaceSpan& span, int count) {
    const DF df;
    const auto N = static_cast<int>(hn::Lanes(df));
    const RenderTables& tables = *s.tables;
    const VF zero = hn::Zero(df), one = hn::Set(df, 1.0f);
    const auto c = [df](float v) { return hn::Set(df, v); };
    const VF w = c(s.twilight), minusW = c(-s.twilight);
    const VF f = c(s.colourFreq);
    for (int i = 0; i < count; i += N) {
        const auto in = [i, df](const float* a) { return hn::LoadU(df, a + i); };
        const VF px = in(span.px), py = in(span.py), pz = in(span.pz);

        // LightAt.
        const VF d = hn::Add(hn::Add(hn::Mul(px, in(span.lx)), hn::Mul(py, in(span.ly))), hn::Mul(pz, in(span.lz)));
        // Daylight ramp: 0 up to d = 0, d / w in between, 1 from w on. The smoothstep then runs
        // only over its upper half, so shade goes from 0.5 to 1; d = w / 2 gives fl = 0.75 and
        // shade = 0.84375.
        const VF sv = hn::IfThenElse(hn::Ge(d, w), one, hn::IfThenElse(hn::Gt(d, zero), hn::Div(d, w), zero));
        const VF fl = hn::Add(hn::Mul(c(0.5f), sv), c(0.5f));
        const VF shade = hn::Mul(hn::Mul(hn::Sub(c(3.0f), hn::Mul(c(2.0f), fl)), fl), fl);
        const VF tint = hn::Add(hn::Mul(hn::Mul(hn::Sub(shade, one), c(s.sunsetStrength)), c(0.5f)), one);
        VF night = one, dayFlag = one;
        Rgb sunset{one, one, one};
        if (s.lit) {
            const MF dark = hn::Lt(d, zero);
            // Twilight ramp for the night side: 1 at d = 0 and 0 from -w down, smoothed, so d = -w
            // / 2 gives 0.5. PrepareTileShading keeps w above zero, which this division and the
            // one for sv rely on.
            VF n = hn::IfThenElse(hn::Gt(d, minusW), hn::Add(hn::Div(d, w), one), zero);
            n = hn::Mul(hn::Mul(n, n), hn::Sub(c(3.0f), hn::Mul(c(2.0f), n)));
            night = hn::IfThenElse(dark, n, one);
            const VF tint2 = hn::Mul(tint, tint);
            sunset = {hn::IfThenElse(dark, n, one), hn::IfThenElse(dark, hn::Mul(tint, n), tint),
                      hn::IfThenElse(dark, hn::Mul(tint2, n), tint2)};
            dayFlag = hn::IfThenElseZero(hn::Not(hn::Le(d, minusW)), one);
        }

        // SeaColour.
        const VF baseNoise = in(span.baseNoise);
        // Noise 0.32 below sea level gives 128 / 256 = 0.5. The cap of 255 over 256 means the deep
        // colour is approached but never fully reached.
        const VF depth = hn::Div(
            StdClamp(hn::Mul(hn::Sub(c(tables.seaLevelShift), baseNoise), c(400.0f)), zero, c(255.0f)), c(256.0f));
        Rgb sea{Lerp(c(tables.seaColour[0]), c(tables.deepSeaColour[0]), depth),
                Lerp(c(tables.seaColour[1]), c(tables.deepSeaColour[1]), depth),
                Lerp(c(tables.seaColour[2]), c(tables.deepSeaColour[2]), depth)};
        if (!s.map) {
            const VF h = hn::Add(hn::Add(hn::Mul(px, c(s.halfVector.x)), hn::Mul(py, c(s.halfVector.y))),
                                 hn::Mul(pz, c(s.halfVector.z)));
            // Nonzero only where h exceeds 1 - 1/120, and the fifth power tightens it further: h =
            // 1 - 1/240 gives 0.5, then 1/32, so 2.5 glint units against 80 at h = 1. Added before
            // the ice mix, it fades under frozen sea.
            const VF glint = StdClamp(hn::Sub(one, hn::Mul(c(120.0f), hn::Sub(one, h))), zero, one);
            const VF g2 = hn::Mul(glint, glint);
            const VF add = hn::Mul(hn::Mul(hn::Mul(hn::Mul(g2, g2), glint), c(s.glintUnit)), c(80.0f));
            sea = {hn::Add(sea.r, add), hn::Add(sea.g, add), hn::Add(sea.b, add)};
        }
        Rgb iceSea{c(s.frozenSea.r), c(s.frozenSea.g), c(s.frozenSea.b)};
        if (s.lit) {
            const VF by = hn::IfThenElse(hn::Ge(d, zero), shade, night);
            iceSea = {hn::Mul(iceSea.r, by), hn::Mul(iceSea.g, by), hn::Mul(iceSea.b, by)};
        }
        const VF frozen = in(span.frozen);
        sea = {Lerp(sea.r, iceSea.r, frozen), Lerp(sea.g, iceSea.g, frozen), Lerp(sea.b, iceSea.b, frozen)};

        // LandColour.
        const VF textureRelief = in(span.textureRelief), craterRelief = in(span.craterRelief);
        const VF latitude = in(span.latitude), alt = in(span.alt);
        const VF lat2 = hn::Mul(latitude, latitude);
        const VF hf = hn::Mul(f, in(span.surfaceHeight));
        // Latitude squared takes desert away alike in both hemispheres. Without crater relief, f *
        // n = 0.1 and desertAmount = 0.05 give 0.6 at latitude 0 and 0.24 at 0.3.
        const VF desertMix =
            StdClamp(hn::Add(hn::Mul(craterRelief, c(15.0f)),
                             hn::Mul(hn::Add(hn::Sub(hn::Mul(f, in(span.n)), lat2), c(s.desertAmount)), c(4.0f))),
                     zero, one);
        Rgb land{Lerp(c(s.land.r), c(s.desert.r), desertMix), Lerp(c(s.land.g), c(s.desert.g), desertMix),
                 Lerp(c(s.land.b), c(s.desert.b), desertMix)};
        const VF polar = StdClamp(hn::Sub(lat2, c(0.6f)), zero, c(2.0f));
        const VF saturation = StdClamp(hn::Sub(hn::Add(hn::Mul(textureRelief, c(10.0f)), one),
                                               hn::Sub(hn::Mul(c(2.0f), polar), hn::Mul(craterRelief, c(20.0f)))),
                                       c(0.5f), c(1.3f));
        // The weights add up to 1, so a neutral colour passes through unchanged whatever the
        // saturation.
        const VF grey = hn::Add(hn::Add(hn::Mul(c(0.3f), land.r), hn::Mul(c(0.5f), land.g)), hn::Mul(c(0.2f), land.b));
        land = {hn::Add(grey, hn::Mul(saturation, hn::Sub(land.r, grey))),
                hn::Add(grey, hn::Mul(saturation, hn::Sub(land.g, grey))),
                hn::Add(grey, hn::Mul(saturation, hn::Sub(land.b, grey)))};
        // Heights and depths both darken, depths three times as strongly: hf = -0.1 adds 0.3.
        const VF height = hn::IfThenElse(hn::Ge(hf, zero), hf, hn::Mul(c(-3.0f), hf));
        VF dark = hn::Add(hn::Add(hn::Mul(hn::Add(textureRelief, craterRelief), c(0.3f)), polar), height);
        // The clamp leaves keep between 0.35 and 2, so this step can at most double the colour and
        // never blackens it.
        dark = StdClamp(hn::Add(alt, dark), c(-1.0f), c(0.65f));
        const VF keep = hn::Sub(one, dark);
        land = {hn::Mul(land.r, keep), hn::Mul(land.g, keep), hn::Mul(land.b, keep)};
        // Each channel moves toward another by the same share, which turns the hue and keeps r + g
        // + b. The new triple is built from the old one before the assignment; updating channel by
        // channel would mix in changed values.
        const VF turn = hn::Mul(baseNoise, hn::Sub(one, textureRelief));
        land = {hn::Add(land.r, hn::Mul(turn, hn::Sub(land.b, land.r))),
                hn::Add(land.g, hn::Mul(turn, hn::Sub(land.r, land.g))),
                hn::Add(land.b, hn::Mul(turn, hn::Sub(land.g, land.b)))};
        // With iceThreshold 0 (Ice at 50) and no texture relief, ice starts at lat2 = 0.7 and is
        // complete at 0.825.
        const VF iceMix =
            StdClamp(hn::Sub(hn::Add(hn::Mul(textureRelief, c(8.0f)), hn::Mul(hn::Sub(lat2, c(0.7f)), c(8.0f))),
                             c(s.iceThreshold)),
                     zero, one);
        land = {Lerp(land.r, c(s.ice.r), iceMix), Lerp(land.g, c(s.ice.g), iceMix), Lerp(land.b, c(s.ice.b), iceMix)};
        // Turns the hue the opposite way to the first turn, and not at all where desertMix is 1.
        const VF turn2 = hn::Mul(alt, hn::Sub(one, desertMix));
        land = {hn::Add(land.r, hn::Mul(turn2, hn::Sub(land.g, land.r))),
                hn::Add(land.g, hn::Mul(turn2, hn::Sub(land.b, land.g))),
                hn::Add(land.b, hn::Mul(turn2, hn::Sub(land.r, land.b)))};
        // Saturation above 1 can push a weak channel below zero, so negatives are cut before the
        // light scales them.
        land = {StdMax(zero, land.r), StdMax(zero, land.g), StdMax(zero, land.b)};

        // ApplyLighting.
        VF bump = zero;
        if (s.lit) {
            // A litHeight 0.001 above surfaceHeight adds 0.06 to d. The two factors stay separate
            // multiplications, since folding them could round differently from the per-pixel
            // arithmetic.
            bump = StdMax(zero,
                          hn::Add(d, hn::Mul(hn::Mul(hn::Sub(in(span.litHeight), in(span.surfaceHeight)), c(6000.0f)),
                                             c(0.01f))));
            land = {hn::Mul(land.r, bump), hn::Mul(land.g, bump), hn::Mul(land.b, bump)};
            const VF sun = StdMax(zero, d);
            sea = {hn::Mul(sea.r, sun), hn::Mul(sea.g, sun), hn::Mul(sea.b, sun)};
        }

        // MixSurface.
        Rgb colour = land;
        // Land-only modes take the lit land without coverage or sunset; otherwise coverage 0 is
        // pure sea and 1 pure land.
        if (!s.mode.landOnly) {
            const VF coverage = in(span.coverage);
            colour = {hn::Mul(Lerp(sea.r, land.r, coverage), sunset.r),
                      hn::Mul(Lerp(sea.g, land.g, coverage), sunset.g),
                      hn::Mul(Lerp(sea.b, land.b, coverage), sunset.b)};
        }

        const auto out = [i, df](float* a, VF v) { hn::StoreU(v, df, a + i); };
        out(span.d, d);
        out(span.shade, shade);
        out(span.night, night);
        out(span.sunsetR, sunset.r);
        out(span.sunsetG, sunset.g);
        out(span.sunsetB, sunset.b);
        out(span.day, dayFlag);
        out(span.r, colour.r);
        out(span.g, colour.g);
        out(span.b, colour.b);
        out(span.bump, bump);
        out(span.iceMix, iceMix);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace orbivane
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orbivane {

HWY_EXPORT(SurfaceColourSpanOn);

void SurfaceColourSpan(const TileShading& s, SurfaceSpan& span, int count) {
    ChooseVectorTargetOnce();
    HWY_DYNAMIC_DISPATCH(SurfaceColourSpanOn)(s, span, count);
}

const char* SurfaceColourTarget() { return LanesTarget(); }

}  // namespace orbivane
#endif
