#include "procgen/vector_target_choice.h"

#include <hwy/targets.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace orbivane {

// ORBIVANE_SIMD=SSE4 (or AVX2, AVX3, ...) keeps the vector code on that
// instruction set, to try a build on what an older processor would run: every
// other set is disabled, so the dispatch's choice among what is left is the set
// named. The choice is made at the first dispatch, not at load, so what the
// processor has can still be asked before it.
void ChooseVectorTargetOnce() {
    static const bool chosen = [] {
        const char* wanted = std::getenv("ORBIVANE_SIMD");
        if (wanted == nullptr || *wanted == '\0') return false;
        for (std::int64_t rest = hwy::SupportedTargets() & HWY_TARGETS; rest != 0; rest &= rest - 1) {
            const std::int64_t target = rest & -rest;
            if (std::strcmp(hwy::TargetName(target), wanted) == 0) {
                hwy::DisableTargets(~target);
                return true;
            }
        }
        return false;
    }();
    (void)chosen;
}

}  // namespace orbivane
