// Cost of the lattice noise that every pixel evaluates several times.
#include <benchmark/benchmark.h>

#include <hwy/targets.h>

#include <memory>
#include <vector>

#include "procgen/noise.h"
#include "procgen/noise_batch.h"

namespace {

using orbivane::NoiseTables;

// The fixed seed 21 gives every benchmark in this group the same tables, so their timings compare
// like with like. The seed bytes are built first, then the lattice.
std::unique_ptr<NoiseTables> MakeTables() {
    auto t = std::make_unique<NoiseTables>();
    orbivane::BuildSeedBytes(*t, 21);
    orbivane::InitLatticeNoise(*t);
    return t;
}

void BM_Noise3(benchmark::State& state) {
    auto t = MakeTables();
    float p[3] = {0.1f, 0.2f, 0.3f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(orbivane::Noise3(*t, p));
        // The point moves on each pass so that successive calls do not all evaluate one spot; z
        // stays at 0.3.
        p[0] += 0.0137f;
        p[1] += 0.0071f;
    }
}
BENCHMARK(BM_Noise3);

void BM_FractalNoise3_8Octaves(benchmark::State& state) {
    auto t = MakeTables();
    float x = 0.1f;
    for (auto _ : state) {
        float p[3] = {x, 0.2f, 0.3f};
        float first, alternating;
        benchmark::DoNotOptimize(orbivane::FractalNoise3(*t, p, 2.0f, 8.0f, 0.5f, &first, &alternating));
        x += 0.0137f;
    }
}
BENCHMARK(BM_FractalNoise3_8Octaves);

// Per-point cost of the batched noise on every instruction set this machine
// offers (argument: the target's index in Highway's list), over 1024 points.
void BM_Noise3Batch(benchmark::State& state) {
    const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    const std::size_t which = static_cast<std::size_t>(state.range(0));
    // The registration asks for indices 0 to 4 on every machine. With three targets available, 3
    // and 4 end here as skipped runs instead of reading past the list.
    if (which >= targets.size()) {
        state.SkipWithError("no such target here");
        return;
    }
    // Restricting Highway to a single target has to come before the label is read and the batch is
    // called, because both go through the dispatch that this setting steers.
    hwy::SetSupportedTargetsForTest(targets[which]);
    state.SetLabel(orbivane::Noise3BatchTarget());
    auto t = MakeTables();
    constexpr std::size_t kPoints = 1024;
    std::vector<float> x(kPoints), y(kPoints), z(kPoints), out(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        x[i] = 0.1f + 0.0137f * static_cast<float>(i);
        y[i] = 0.2f + 0.0071f * static_cast<float>(i);
        z[i] = 0.3f;
    }
    for (auto _ : state) {
        orbivane::Noise3Batch(*t, x.data(), y.data(), z.data(), out.data(), kPoints);
        benchmark::DoNotOptimize(out.data());
    }
    // Counting 1024 items per iteration makes the reported rate one of points, which can be set
    // beside the single-point benchmark.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
    // Zero lifts the restriction, so later benchmarks get Highway's normal choice of target again.
    hwy::SetSupportedTargetsForTest(0);
}
BENCHMARK(BM_Noise3Batch)->DenseRange(0, 4);

}  // namespace
