// Filtered sampling and pyramid building of 8-bit images.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

#include "procgen/build_pyramid.h"
#include "procgen/image_sampler.h"

namespace {

using namespace orbivane;

// The image is a function-local static shared by the benchmarks here and is refilled when the
// wanted width differs from the one it holds, so the two 1024 cases reuse one picture. The
// reference stays bound to that same object: a later call with another size changes what earlier
// callers see.
TiledImage& NoiseImage(std::int32_t size) {
    static TiledImage image;
    if (image.levels[0].width != size) {
        CreateImage(image, size, size, kGrey8, kClamp);
        // The generator starts from the fixed seed 1, so every run measures the same pixels.
        std::mt19937 random(1);
        for (std::int32_t y = 0; y < size; ++y)
            for (std::int32_t x = 0; x < size; ++x)
                PutPixel(image, x, y, 0, static_cast<std::int32_t>(random() & 255), 0, 0, 0);
    }
    return image;
}

// Interior samples inside one 512 tile: the integer fast path.
void BM_SampleFiltered_Grey8_FastPath(benchmark::State& state) {
    const TiledImage& image = NoiseImage(1024);
    float u = 0.1f;
    for (auto _ : state) {
        float out[4];
        SampleFiltered(image, 0, 0.0f, u, 0.3f, out);
        benchmark::DoNotOptimize(out);
        u += 0.00037f;
        // On 1024 pixels, u from 0.1 to 0.45 spans about columns 102 to 461. Turning back at 0.45
        // keeps the walk short of column 512, where a neighbouring tile would begin.
        if (u > 0.45f) u = 0.1f;
    }
}
BENCHMARK(BM_SampleFiltered_Grey8_FastPath);

// Samples along the left edge: 25 clamped reads.
void BM_SampleFiltered_Grey8_EdgePath(benchmark::State& state) {
    const TiledImage& image = NoiseImage(1024);
    float v = 0.1f;
    for (auto _ : state) {
        float out[4];
        SampleFiltered(image, 0, 0.0f, 0.0005f, v, out);
        benchmark::DoNotOptimize(out);
        v += 0.00037f;
        if (v > 0.9f) v = 0.1f;
    }
}
BENCHMARK(BM_SampleFiltered_Grey8_EdgePath);

void BM_BuildPyramid_Grey8_4096(benchmark::State& state) {
    // The worker count travels through the environment and is removed after the loop, so it does
    // not carry over into benchmarks that run later.
    setenv("ORBIVANE_WORKERS", std::to_string(state.range(0)).c_str(), 1);
    TiledImage& image = NoiseImage(4096);
    for (auto _ : state) benchmark::DoNotOptimize(BuildPyramid(image, 0));
    unsetenv("ORBIVANE_WORKERS");
}
BENCHMARK(BM_BuildPyramid_Grey8_4096)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
