// FilterGrey8Reads, compiled once per instruction set; the fastest one the
// processor has is chosen at run time. Each lane computes grey8::FilterLevel's
// window: the same floor, phases and taps, and the same integer total, which
// no order of additions changes, converted to float once.
#define HWY_TARGET_INCLUDE "procgen/grey8_pyramid_batch.cpp"
#include "procgen/vector_lanes-inl.h"  // IWYU pragma: keep

#include "procgen/grey8_pyramid.h"

HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
// Internal linkage: other files' vector code declares helpers in the same
// namespace.
namespace {

// One tap's weight for each lane's phase (0..127), looked up in the tap's 128
// weights held in eight registers: a gather from memory costs several times
// the four two-register permutes and the choice among them.
HWY_INLINE VI TapWeights(const std::int32_t* tap, VI phase) {
    const __m512i index = phase.raw;
    const auto quarter = [tap, index](int q) {
        return _mm512_permutex2var_epi32(_mm512_loadu_si512(tap + 32 * q), index,
                                         _mm512_loadu_si512(tap + 32 * q + 16));
    };
    const __mmask16 odd = _mm512_test_epi32_mask(index, _mm512_set1_epi32(32));
    const __mmask16 upper = _mm512_test_epi32_mask(index, _mm512_set1_epi32(64));
    const __m512i low = _mm512_mask_blend_epi32(odd, quarter(0), quarter(1));
    const __m512i high = _mm512_mask_blend_epi32(odd, quarter(2), quarter(3));
    return VI{_mm512_mask_blend_epi32(upper, low, high)};
}

// The eight bytes from each lane's offset into the storage, as the word of
// the first four and the word of the next four: two gathers of eight 64-bit
// lanes load half the elements that two gathers of sixteen 32-bit lanes do.
HWY_INLINE void EightBytes(const std::uint8_t* storage, VI offset, VI& first, VI& next) {
    const __m512i low = _mm512_i32gather_epi64(_mm512_castsi512_si256(offset.raw), storage, 1);
    const __m512i high = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(offset.raw, 1), storage, 1);
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    first = VI{_mm512_permutex2var_epi32(low, even, high)};
    next = VI{_mm512_permutex2var_epi32(low, odd, high)};
}

}  // namespace
#endif

void FilterGrey8ReadsOn(const std::uint8_t* storage, const Grey8Pyramid& pyramid, Grey8Reads& reads) {
    const FilterKernelTable& kernel = *pyramid.kernel;
    const DF df;
    const DI di;
    const auto N = static_cast<int>(hn::Lanes(df));
    const auto* words = reinterpret_cast<const std::int32_t*>(storage);
    const std::int32_t* weights = &kernel.weights2048[0][0];
    const VF half = hn::Set(df, 0.5f), limit = hn::Set(df, 1073741824.0f);
    const VI two = hn::Set(di, 2), five = hn::Set(di, 5), last = hn::Set(di, 127);
    for (int i = 0; i < reads.count; i += N) {
        const auto valid = hn::FirstN(df, static_cast<std::size_t>(reads.count - i));
        const VF x1 = hn::Add(hn::LoadU(df, reads.x + i), half);
        const VF y1 = hn::Add(hn::LoadU(df, reads.y + i), half);
        // FilterLevel gives 0 beyond +-2^30 (and for not-a-number): such
        // lanes, and those whose window leaves the border, go the general way.
        const auto inRange = hn::And(valid, hn::And(hn::Lt(hn::Abs(x1), limit), hn::Lt(hn::Abs(y1), limit)));
        const VF fx = hn::IfThenElseZero(inRange, hn::Floor(x1));
        const VF fy = hn::IfThenElseZero(inRange, hn::Floor(y1));
        const VI ix = hn::ConvertTo(di, fx), iy = hn::ConvertTo(di, fy);
        const VF sx = hn::IfThenElseZero(inRange, hn::Sub(x1, hn::ConvertTo(df, ix)));
        const VF sy = hn::IfThenElseZero(inRange, hn::Sub(y1, hn::ConvertTo(df, iy)));
        VI px = hn::ConvertTo(di, hn::Mul(sx, hn::Set(df, 128.0f)));
        VI py = hn::ConvertTo(di, hn::Mul(sy, hn::Set(df, 128.0f)));
        px = hn::IfThenElse(hn::Gt(px, last), last, px);
        py = hn::IfThenElse(hn::Gt(py, last), last, py);
        const VI maxX = hn::LoadU(di, reads.maxX + i), maxY = hn::LoadU(di, reads.maxY + i);
        const VI stride = hn::LoadU(di, reads.stride + i);
        // -2 <= ix <= maxX + 2, and the same for iy.
        const VI three = hn::Set(di, 3), minusThree = hn::Set(di, -3);
        auto inside = hn::And(hn::Gt(ix, minusThree), hn::Gt(iy, minusThree));
        inside = hn::And(inside, hn::And(hn::Lt(ix, hn::Add(maxX, three)), hn::Lt(iy, hn::Add(maxY, three))));
        const auto fast = hn::And(hn::RebindMask(di, inRange), inside);
        hn::StoreU(hn::IfThenZeroElse(fast, hn::Set(di, 1)), di, reads.general + i);
        // The window's last tap: column +2 of row +2.
        const VI at =
            hn::Add(hn::Add(hn::LoadU(di, reads.offset + i), hn::Mul(hn::Add(iy, two), stride)), hn::Add(ix, two));
        // Every tap times its two weights is an exact integer, and so is the
        // total: the kernel's weights keep it inside 32 bits.
        const VI byte = hn::Set(di, 255);
        VI total = hn::Zero(di);
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
        // Columns -2 and 0, -1 and +1, +2 as pairs of 16-bit pixels, each pair
        // multiplied by its pair of weights and the two products added in one
        // step.
        const __m512i pairs[3] = {TapWeights(pyramid.weightPairs[0], px).raw,
                                  TapWeights(pyramid.weightPairs[1], px).raw,
                                  TapWeights(pyramid.weightPairs[2], px).raw};
        const __m512i evenBytes = _mm512_set1_epi32(0x00FF00FF);
        for (int r = 0; r < 5; ++r) {
            const VI rowAt = hn::Sub(at, hn::Mul(hn::Set(di, r), stride));
            VI word, following;
            EightBytes(storage, hn::IfThenElseZero(fast, hn::Sub(rowAt, hn::Set(di, 4))), word, following);
            const __m512i even = _mm512_and_si512(word.raw, evenBytes);
            const __m512i odd = _mm512_and_si512(_mm512_srli_epi32(word.raw, 8), evenBytes);
            const __m512i right = _mm512_and_si512(following.raw, _mm512_set1_epi32(255));
            const __m512i rowSum =
                _mm512_add_epi32(_mm512_add_epi32(_mm512_madd_epi16(even, pairs[0]), _mm512_madd_epi16(odd, pairs[1])),
                                 _mm512_madd_epi16(right, pairs[2]));
            total = hn::Add(total, hn::Mul(VI{rowSum}, TapWeights(pyramid.weightsByTap[r], py)));
        }
        (void)words, (void)weights, (void)five;
#else
        VI cw[5], rw[5];
        const VI cwRow = hn::Mul(px, five), rwRow = hn::Mul(py, five);
        for (int t = 0; t < 5; ++t) {
            cw[t] = hn::GatherIndex(di, weights, hn::Add(cwRow, hn::Set(di, t)));
            rw[t] = hn::GatherIndex(di, weights, hn::Add(rwRow, hn::Set(di, t)));
        }
        for (int r = 0; r < 5; ++r) {
            const VI rowAt = hn::Sub(at, hn::Mul(hn::Set(di, r), stride));
            // Columns -2 to +1 are the bytes of one word, lowest first, and
            // column +2 is the low byte of the next read.
            const VI four = hn::IfThenElseZero(fast, hn::Sub(rowAt, hn::Set(di, 4)));
            const VI word = hn::GatherOffset(di, words, four);
            const VI right = hn::And(hn::GatherOffset(di, words, hn::IfThenElseZero(fast, rowAt)), byte);
            VI rowSum = hn::Mul(right, cw[0]);
            rowSum = hn::Add(rowSum, hn::Mul(hn::And(hn::ShiftRight<24>(word), byte), cw[1]));
            rowSum = hn::Add(rowSum, hn::Mul(hn::And(hn::ShiftRight<16>(word), byte), cw[2]));
            rowSum = hn::Add(rowSum, hn::Mul(hn::And(hn::ShiftRight<8>(word), byte), cw[3]));
            rowSum = hn::Add(rowSum, hn::Mul(hn::And(word, byte), cw[4]));
            total = hn::Add(total, hn::Mul(rowSum, rw[r]));
        }
#endif
        hn::StoreU(hn::Mul(hn::ConvertTo(df, total), hn::Set(df, kGrey8WindowScale)), df, reads.value + i);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace orbivane
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <cstdlib>

namespace orbivane {
HWY_EXPORT(FilterGrey8ReadsOn);

void FilterGrey8Reads(const std::vector<std::uint8_t>& storage, const Grey8Pyramid& pyramid, Grey8Reads& reads) {
    const bool lanes = pyramid.kernelFitsInt32 && storage.size() >= kGrey8StoragePadding;
    if (lanes) {
        ChooseVectorTargetOnce();
        HWY_DYNAMIC_DISPATCH(FilterGrey8ReadsOn)(storage.data(), pyramid, reads);
    }
    for (int i = 0; i < reads.count; ++i) {
        if (lanes && reads.general[i] == 0) continue;
        Grey8Pyramid::Level l;
        l.pixels = storage.data() + reads.offset[i];
        l.stride = reads.stride[i];
        l.maxX = reads.maxX[i];
        l.maxY = reads.maxY[i];
        reads.value[i] = grey8::FilterLevel(pyramid, l, reads.x[i], reads.y[i]);
    }
}

}  // namespace orbivane
#endif
