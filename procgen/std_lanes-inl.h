// std::max, std::min, std::clamp and != in vector lanes, for the per-target
// files whose lanes repeat scalar code: the same comparisons, so that
// not-a-number goes the same way. Included once per target (after
// hwy/highway.h, outside any namespace). The helpers have internal linkage:
// an unoptimised build would otherwise call whichever file's copy of a name
// the linker kept.
#if defined(ORBIVANE_PROCGEN_STD_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ORBIVANE_PROCGEN_STD_LANES_INL_H_
#undef ORBIVANE_PROCGEN_STD_LANES_INL_H_
#else
#define ORBIVANE_PROCGEN_STD_LANES_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {
namespace {

// std::max(a, b): (a < b) ? b : a; std::min(a, b): (b < a) ? b : a.
template <class V>
HWY_INLINE V StdMax(V a, V b) {
    return hwy::HWY_NAMESPACE::IfThenElse(hwy::HWY_NAMESPACE::Lt(a, b), b, a);
}
template <class V>
HWY_INLINE V StdMin(V a, V b) {
    return hwy::HWY_NAMESPACE::IfThenElse(hwy::HWY_NAMESPACE::Lt(b, a), b, a);
}
// std::clamp(v, lo, hi): std::min(std::max(v, lo), hi).
template <class V>
HWY_INLINE V StdClamp(V v, V lo, V hi) {
    return StdMin(StdMax(v, lo), hi);
}
// a != b, true for not-a-number as in C++.
template <class V>
HWY_INLINE auto NotEqual(V a, V b) {
    return hwy::HWY_NAMESPACE::Not(hwy::HWY_NAMESPACE::Eq(a, b));
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace orbivane
HWY_AFTER_NAMESPACE();

#endif
