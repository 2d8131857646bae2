// The sampler's 5-tap windowed-sinc weights for 128 sub-pixel phases.
#pragma once

#include <cstdint>

namespace orbivane {

constexpr int kFilterPhases = 128;
constexpr int kFilterTaps = 5;

struct FilterKernelTable {
    float weights[kFilterPhases][kFilterTaps];              // normalised to a sum of 1
    std::int32_t weights2048[kFilterPhases][kFilterTaps];   // each phase sums to exactly 2048
    std::int32_t weights32768[kFilterPhases][kFilterTaps];  // each phase sums to exactly 32768
    float weightsCopy[kFilterPhases][kFilterTaps];
};

// The two-lobe windowed sinc: sinc(pi x) sinc(pi x / 2) for |x| < 2, else 0.
double LanczosWeight(double x);

void BuildFilterKernel(FilterKernelTable& table);

// A kernel built once for images that live outside a render (loaded pictures,
// editor buffers); its contents equal every render's own table.
const FilterKernelTable& SharedFilterKernel();

}  // namespace orbivane
