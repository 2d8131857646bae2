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

void FilterGrey8ReadsOn(const std::uint8_t* storage, const FilterKernelTable& kernel, Grey8Reads& reads) {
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
        const VI cwRow = hn::Mul(px, five), rwRow = hn::Mul(py, five);
        VI cw[5], rw[5];
        for (int t = 0; t < 5; ++t) {
            cw[t] = hn::GatherIndex(di, weights, hn::Add(cwRow, hn::Set(di, t)));
            rw[t] = hn::GatherIndex(di, weights, hn::Add(rwRow, hn::Set(di, t)));
        }
        // Every tap times its two weights is an exact integer, and so is the
        // total: the kernel's weights keep it inside 32 bits.
        const VI byte = hn::Set(di, 255);
        VI total = hn::Zero(di);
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
        HWY_DYNAMIC_DISPATCH(FilterGrey8ReadsOn)(storage.data(), *pyramid.kernel, reads);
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
