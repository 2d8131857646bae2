// The 5 x 5 filter window over 8-bit grey pixels with the integer weights of
// one phase per axis (each summing to 2048): the exact integer total scaled
// by 2^-22. Every product and sum is an exact integer, so any order of the
// additions gives the same value.
//
// The SSE2 form is not a reference of its own but the path of every grey read
// outside the vector lanes (FilterAt's 8-bit reads, the windows
// FilterGrey8Reads leaves): a fifth quicker than the plain loop below
// (bench_image's BM_SampleFiltered_Grey8_FastPath, 17.7 against 21.4 ns), and
// Highway compiles no SSE2 form without a dispatch per read, which would cost
// what it saves (its baseline here is SCALAR). The plain loop, which other
// processors run, is the form the tests hold it to
// (Sampler.FastPathMatchesTheWindowWrittenOut).
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbivane {

constexpr float kGrey8WindowScale = 0.0000002384185791015625f;  // 2^-22

// base points at the window's last tap (column +2, row +2); the other taps lie
// at lower addresses, rows stride bytes apart. The window and at least two
// pixels beside each of its rows must lie in the same allocation.
inline float FilterGrey8Window(const std::uint8_t* base, std::int32_t stride, const std::int32_t* cw,
                               const std::int32_t* rw) {
#if defined(__SSE2__)
    // Each row's five taps as eight 16-bit lanes multiplied and summed in
    // pairs. The window's last row (the highest address) is read as the eight
    // bytes ending at its last tap, the others as the eight starting at their
    // first, so no read leaves the pixels: a window inside them has at least
    // two pixels beside it in the row and a row below and above it.
    const auto w = [cw](int i) { return static_cast<short>(cw[i]); };
    const __m128i forward = _mm_setr_epi16(w(4), w(3), w(2), w(1), w(0), 0, 0, 0);
    const __m128i backward = _mm_setr_epi16(0, 0, 0, w(4), w(3), w(2), w(1), w(0));
    const __m128i zero = _mm_setzero_si128();
    const auto row = [zero](const std::uint8_t* first, __m128i weights) {
        const __m128i wide = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)), zero);
        return _mm_madd_epi16(wide, weights);
    };
    const __m128i r0 = row(base - 7, backward);
    const __m128i r1 = row(base - stride - 4, forward);
    const __m128i r2 = row(base - 2 * stride - 4, forward);
    const __m128i r3 = row(base - 3 * stride - 4, forward);
    const __m128i r4 = row(base - 4 * stride - 4, forward);
    // Row sums 0..3 in the lanes of one vector, row sum 4 in lane 0 of another.
    const __m128i t01 = _mm_add_epi32(_mm_unpacklo_epi32(r0, r1), _mm_unpackhi_epi32(r0, r1));
    const __m128i t23 = _mm_add_epi32(_mm_unpacklo_epi32(r2, r3), _mm_unpackhi_epi32(r2, r3));
    const __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(t01, t23), _mm_unpackhi_epi64(t01, t23));
    __m128i last = _mm_add_epi32(r4, _mm_shuffle_epi32(r4, _MM_SHUFFLE(1, 0, 3, 2)));
    last = _mm_add_epi32(last, _mm_shuffle_epi32(last, _MM_SHUFFLE(2, 3, 0, 1)));
    // A row sum times a row weight stays below 2^44 and the total below 2^47:
    // exact in doubles.
    const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rw));
    const __m128d low = _mm_mul_pd(_mm_cvtepi32_pd(sums), _mm_cvtepi32_pd(rows));
    const __m128d high =
        _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(sums, sums)), _mm_cvtepi32_pd(_mm_unpackhi_epi64(rows, rows)));
    const __m128d pair = _mm_add_pd(low, high);
    const double total = _mm_cvtsd_f64(_mm_add_sd(pair, _mm_unpackhi_pd(pair, pair))) +
                         static_cast<double>(_mm_cvtsi128_si32(last)) * static_cast<double>(rw[4]);
    return static_cast<float>(total) * kGrey8WindowScale;
#else
    std::int64_t total = 0;
    for (int r = 0; r < 5; ++r) {
        const std::uint8_t* p = base - r * stride;
        const std::int32_t rowSum = p[0] * cw[0] + p[-1] * cw[1] + p[-2] * cw[2] + p[-3] * cw[3] + p[-4] * cw[4];
        total += static_cast<std::int64_t>(rowSum) * rw[r];
    }
    return static_cast<float>(total) * kGrey8WindowScale;
#endif
}

}  // namespace orbivane
