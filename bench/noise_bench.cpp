// Cost of the lattice noise that every pixel evaluates several times.
#include <benchmark/benchmark.h>

#include <memory>

#include "procgen/noise.h"

namespace {

using orbivane::NoiseTables;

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

}  // namespace
