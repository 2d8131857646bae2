/*
 * Averages the windowed sinc into tap weights for each phase, normalises them in float, then
 * truncates those floats into the two integer tables. Sines come from exact::Sin, so they don't
 * vary with the platform's C library.
 */
#include "procgen/filter_kernel.h"
#include "procgen/exact_math.h"

#include <cmath>

namespace orbivane {
namespace {
constexpr double kPi = 3.14159265358979323846;
double Sinc(double a) { return exact::Sin(a) / a; }
}  // namespace

double LanczosWeight(double x) {
    // Phase 0, tap 2, k = 0 lands exactly on 0, where Sinc would give 0/0 = NaN.
    if (x == 0.0) return 1.0;
    if (std::fabs(x) >= 2.0) return 0.0;
    return Sinc(kPi * x) * Sinc(kPi * x / 2.0);
}

void BuildFilterKernel(FilterKernelTable& table) {
    for (int i = 0; i < kFilterPhases; ++i) {
        const double t = i / 128.0 - 2.0;
        double sums[kFilterTaps] = {};
        for (int j = 0; j < kFilterTaps; ++j) {
            // Samples step back from t + j by up to 19/21; phase 0's tap 0 starts at -2, so it
            // sums to 0.
            for (int k = 0; k < 20; ++k) sums[j] += LanczosWeight(t - k / 21.0 + j);
        }
        const double total = sums[0] + sums[1] + sums[2] + sums[3] + sums[4];
        float w[kFilterTaps];
        for (int j = 0; j < 4; ++j) w[j] = static_cast<float>(sums[j] / total);
        w[4] = 1.0f - w[0] - w[1] - w[2] - w[3];
        std::int32_t sum2048 = 0;
        std::int32_t sum32768 = 0;
        for (int j = 0; j < kFilterTaps; ++j) {
            table.weights[i][j] = w[j];
            table.weightsCopy[i][j] = w[j];
            if (j < 4) {
                table.weights2048[i][j] = static_cast<std::int32_t>(w[j] * 2048.0f);
                table.weights32768[i][j] = static_cast<std::int32_t>(w[j] * 32768.0f);
                sum2048 += table.weights2048[i][j];
                sum32768 += table.weights32768[i][j];
            }
        }
        // The casts truncate toward zero, so the last tap takes the remainder: if the first four
        // sum to 2046, it gets 2.
        table.weights2048[i][4] = 2048 - sum2048;
        table.weights32768[i][4] = 32768 - sum32768;
    }
}

const FilterKernelTable& SharedFilterKernel() {
    // Built on the first call, once even if several threads arrive together.
    static const FilterKernelTable table = [] {
        FilterKernelTable t{};
        BuildFilterKernel(t);
        return t;
    }();
    return table;
}

}  // namespace orbivane
