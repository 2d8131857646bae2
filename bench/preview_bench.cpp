// One preview re-render as the editor asks for it: the default planet at the
// zoom where the selection fits, into an 8-bit buffer of the view's size,
// with 2 workers. Milliseconds per re-render.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "editor/preview_geometry.h"
#include "render/export_image.h"
#include "render/render_driver.h"

namespace {

using namespace orbivane;

void PreviewRender(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    setenv("ORBIVANE_WORKERS", "2", 1);
    const int zoom = editor::FitZoom(width, height);
    const editor::PreviewView view = editor::ViewFor(width, height, zoom);
    PlanetSettings settings{};
    ResetTransientFields(settings, Rect32{0, 0, height, width});
    settings.PreviewZoom = zoom;
    settings.RenderTarget = 1;
    auto context = std::make_unique<RenderContext>();
    RenderInputs inputs;
    inputs.area = Rect32{0, 0, view.height, view.width};
    inputs.imageWidth = width;
    inputs.imageHeight = height;
    ExportImage image;
    std::vector<std::uint8_t> storage;
    MakeExportImage(image, storage, view.width, view.height, 8);
    for (auto _ : state) {
        ExportSink sink(image, inputs.area, settings.OutputMode);
        benchmark::DoNotOptimize(RenderPlanet(*context, settings, inputs, sink));
    }
    state.counters["zoom"] = zoom;
    state.counters["view_px"] = view.width * view.height;
}

}  // namespace

BENCHMARK(PreviewRender)->Args({1000, 772})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();
