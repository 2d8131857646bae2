// The instruction set the vector code runs on: the widest one the processor
// has, unless ORBIVANE_SIMD names another.
#pragma once

namespace orbivane {

// Applies ORBIVANE_SIMD (an instruction set's name, "SSE4", "AVX2", ...) to
// every vector path of the process, once, before its first use; unknown names
// and sets this processor lacks or this build does not compile leave the
// choice to the processor. Every vector file calls it before it dispatches.
void ChooseVectorTargetOnce();

}  // namespace orbivane
