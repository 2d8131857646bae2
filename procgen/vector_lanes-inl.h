// What every vector file shares: its compilation once per instruction set,
// the lane types, the comparisons that repeat scalar code's, and the name of
// the set its dispatch takes. A vector file names itself and includes this
// first, before anything that includes Highway:
//
//   #define HWY_TARGET_INCLUDE "render/shading/rotation_batch.cpp"
//   #include "procgen/vector_lanes-inl.h"  // IWYU pragma: keep
//
// then keeps only its own code, in namespace orbivane::HWY_NAMESPACE between
// HWY_BEFORE_NAMESPACE() and HWY_AFTER_NAMESPACE(), and its exports and their
// callers under HWY_ONCE; a caller calls ChooseVectorTargetOnce() before
// HWY_DYNAMIC_DISPATCH. Everything defined here has internal linkage: an
// unoptimised build would otherwise call whichever file's copy of a name the
// linker kept.

// Compiles the file once per instruction set (this header included again each
// time, from the file), then once more for the baseline, where HWY_ONCE holds.
#ifndef HWY_TARGET_INCLUDE
#error "define HWY_TARGET_INCLUDE as the vector file's own path before including procgen/vector_lanes-inl.h"
#endif
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "procgen/vector_target_choice.h"

// Once per instruction set.
#if defined(ORBIVANE_PROCGEN_VECTOR_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ORBIVANE_PROCGEN_VECTOR_LANES_INL_H_
#undef ORBIVANE_PROCGEN_VECTOR_LANES_INL_H_
#else
#define ORBIVANE_PROCGEN_VECTOR_LANES_INL_H_
#endif

HWY_BEFORE_NAMESPACE();
namespace orbivane {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Float lanes, as wide as the instruction set's vectors, and their integer
// and mask counterparts.
using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
using MF = hn::Mask<DF>;

namespace {

// std::max(a, b): (a < b) ? b : a; std::min(a, b): (b < a) ? b : a; the same
// comparisons, so that not-a-number goes the same way.
template <class V>
HWY_INLINE V StdMax(V a, V b) {
    return hn::IfThenElse(hn::Lt(a, b), b, a);
}
template <class V>
HWY_INLINE V StdMin(V a, V b) {
    return hn::IfThenElse(hn::Lt(b, a), b, a);
}
// std::clamp(v, lo, hi): std::min(std::max(v, lo), hi).
template <class V>
HWY_INLINE V StdClamp(V v, V lo, V hi) {
    return StdMin(StdMax(v, lo), hi);
}
// a != b, true for not-a-number as in C++.
template <class V>
HWY_INLINE auto NotEqual(V a, V b) {
    return hn::Not(hn::Eq(a, b));
}

const char* LanesTargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace orbivane
HWY_AFTER_NAMESPACE();

#endif

// Once, after every instruction set.
#if HWY_ONCE && !defined(ORBIVANE_PROCGEN_VECTOR_LANES_ONCE_)
#define ORBIVANE_PROCGEN_VECTOR_LANES_ONCE_
namespace orbivane {
namespace {

HWY_EXPORT(LanesTargetName);

// The instruction set this file's dispatch takes now ("AVX3", "AVX2",
// "SSE4", ...).
HWY_MAYBE_UNUSED const char* LanesTarget() {
    ChooseVectorTargetOnce();
    return HWY_DYNAMIC_DISPATCH(LanesTargetName)();
}

}  // namespace
}  // namespace orbivane
#endif
