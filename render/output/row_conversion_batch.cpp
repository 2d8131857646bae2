// SampleRowLanes, compiled once per instruction set; the fastest one the
// processor has is chosen at run time. Each lane repeats OutputColour's steps
// in their order (std::clamp, std::max and std::min as the comparisons they
// are); a vector with light over full, which spills into the other channels,
// or a transparency that is not a number, is left to the one-pixel form.
#define HWY_TARGET_INCLUDE "render/output/row_conversion_batch.cpp"
#include "procgen/vector_lanes-inl.h"  // IWYU pragma: keep

#include "render/output/row_conversion.h"

HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {

// Internal linkage: other files' vector code declares helpers of the same
// names in the same namespace.
namespace {

// RoundHalfAway for the values below 2^23 in size; larger ones, infinities
// and not-a-number stay as they are.
HWY_INLINE VF RoundHalfAway(VF v) {
    const DF df;
    const VF whole = hn::Trunc(v);
    const VF part = hn::Sub(v, whole);
    const VF up = hn::IfThenElseZero(hn::Ge(part, hn::Set(df, 0.5f)), hn::Set(df, 1.0f));
    const VF down = hn::IfThenElseZero(hn::Ge(hn::Set(df, -0.5f), part), hn::Set(df, 1.0f));
    const VF rounded = hn::CopySign(hn::Sub(hn::Add(whole, up), down), v);
    return hn::IfThenElse(hn::Lt(hn::Abs(v), hn::Set(df, 8388608.0f)), rounded, v);
}

}  // namespace

// Sample values (before their store's cast) of count cells into r, g, b and
// a; general[i] is set where the one-pixel form must do pixel i.
void SampleRowLanesOn(const OutputCell* cells, int count, const SampleLayout& layout, const OutputStyle& style,
                      std::int32_t* r, std::int32_t* g, std::int32_t* b, std::int32_t* a, std::uint8_t* general) {
    const DF df;
    const DI di;
    const auto N = static_cast<int>(hn::Lanes(df));
    const VF zero = hn::Zero(df), one = hn::Set(df, 1.0f), k32768 = hn::Set(df, 32768.0f);
    const VF scale = hn::Set(df, layout.scale), half = hn::Set(df, 0.5f);
    const VF most = hn::Set(df, layout.bytes == 1 ? 255.0f : 32768.0f);
    const float* base = cells[0].colour;
    const auto stride = hn::Mul(hn::Iota(di, 0), hn::Set(di, 8));
    for (int i = 0; i < count; i += N) {
        const auto valid = hn::RebindMask(di, hn::FirstN(df, static_cast<std::size_t>(count - i)));
        const float* at = base + static_cast<std::ptrdiff_t>(i) * 8;
        const auto index = hn::IfThenElseZero(valid, stride);  // lanes past the row read its first cell
        const auto load = [&](int channel) { return hn::GatherIndex(df, at + channel, index); };
        VF cr = load(0), cg = load(1), cb = load(2), ca = load(3);
        ca = StdClamp(hn::Mul(ca, hn::Set(df, 1.007f)), zero, one);
        cr = StdMax(zero, cr), cg = StdMax(zero, cg), cb = StdMax(zero, cb);
        const auto spill = hn::Or(hn::Or(hn::Gt(cr, one), hn::Gt(cg, one)), hn::Or(hn::Gt(cb, one), hn::IsNaN(ca)));
        if (style.grey) {
            cr = cg = cb = hn::Add(hn::Add(hn::Mul(hn::Set(df, 0.3f), cr), hn::Mul(hn::Set(df, 0.59f), cg)),
                                   hn::Mul(hn::Set(df, 0.11f), cb));
        }
        VF kr = RoundHalfAway(hn::Mul(cr, k32768)), kg = RoundHalfAway(hn::Mul(cg, k32768)),
           kb = RoundHalfAway(hn::Mul(cb, k32768));
        if (style.treatment == ModeTreatment::Opaque) {
            ca = one;
            kr = StdClamp(kr, zero, k32768), kg = StdClamp(kg, zero, k32768), kb = StdClamp(kb, zero, k32768);
        }
        cr = StdMin(hn::Div(kr, k32768), one), cg = StdMin(hn::Div(kg, k32768), one),
        cb = StdMin(hn::Div(kb, k32768), one);
        // A transparency that is not a number stays so through the clamp; its
        // pixel is the one-pixel form's, and its lane converts 0 instead.
        const auto sample = [&](VF c) {
            const VF v = StdClamp(hn::Add(hn::Mul(c, scale), half), zero, most);
            return hn::ConvertTo(di, hn::IfThenZeroElse(hn::IsNaN(v), v));
        };
        hn::StoreU(sample(cr), di, r + i);
        hn::StoreU(sample(cg), di, g + i);
        hn::StoreU(sample(cb), di, b + i);
        hn::StoreU(sample(ca), di, a + i);
        std::int32_t flags[HWY_MAX_BYTES / 4];
        hn::StoreU(hn::IfThenElseZero(hn::RebindMask(di, spill), hn::Set(di, 1)), di, flags);
        for (int k = 0; k < N && i + k < count; ++k) general[i + k] = static_cast<std::uint8_t>(flags[k]);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace orbivane
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orbivane {

HWY_EXPORT(SampleRowLanesOn);

bool SampleRowLanesApply(const SampleLayout& layout, const OutputStyle& style) {
    return !style.isFloat && style.treatment != ModeTreatment::Composite && (layout.bytes == 1 || layout.bytes == 2);
}

void SampleRowLanes(const OutputCell* cells, int count, const SampleLayout& layout, const OutputStyle& style,
                    std::uint8_t* out) {
    constexpr int kChunk = 256;
    std::int32_t r[kChunk], g[kChunk], b[kChunk], a[kChunk];
    std::uint8_t general[kChunk];
    ChooseVectorTargetOnce();
    const std::size_t pixelBytes = layout.PixelBytes();
    const int bytes = layout.bytes;
    for (int begin = 0; begin < count; begin += kChunk) {
        const int n = std::min(kChunk, count - begin);
        HWY_DYNAMIC_DISPATCH(SampleRowLanesOn)(cells + begin, n, layout, style, r, g, b, a, general);
        for (int i = 0; i < n; ++i, out += pixelBytes) {
            const OutputCell& cell = cells[begin + i];
            if (general[i] != 0) {
                WriteBufferPixel(out, OutputColour(cell, Colour4{}, style), layout);
                continue;
            }
            const auto put = [bytes](std::uint8_t* p, std::int32_t v) {
                if (bytes == 1) {
                    *p = static_cast<std::uint8_t>(v);
                } else {
                    const auto w = static_cast<std::uint16_t>(v);
                    std::memcpy(p, &w, 2);
                }
            };
            if (layout.grey) {
                put(out, g[i]);
            } else {
                put(out, r[i]);
                put(out + bytes, g[i]);
                put(out + 2 * bytes, b[i]);
            }
            if (layout.alpha) put(out + layout.alphaPlane * bytes, a[i]);
        }
    }
}

const char* SampleRowTarget() { return LanesTarget(); }

}  // namespace orbivane
#endif
