// One preview re-render as the editor asks for it: the default planet at the
// zoom where the selection fits, into an 8-bit buffer of the view's size,
// with 2 workers, through the export sink and through the preview's own sink.
// Milliseconds per re-render.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "editor/preview_geometry.h"
#include "render/export_image.h"
#include "render/memory_region_source.h"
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
    auto context = std::make_unique<RenderContext>();
    RenderRequest request;
    request.area = Rect32{0, 0, view.height, view.width};
    request.selectionWidth = width;
    request.selectionHeight = height;
    request.zoom = zoom;
    ExportImage image;
    std::vector<std::uint8_t> storage;
    MakeExportImage(image, storage, view.width, view.height, 8);
    for (auto _ : state) {
        ExportSink sink(image, request.area, request.mode);
        benchmark::DoNotOptimize(RenderPlanet(*context, settings, request, sink));
    }
    state.counters["zoom"] = zoom;
    state.counters["view_px"] = view.width * view.height;
}

// The same view through the editor's own sink: the host's pixels of the view
// fetched tile by tile from an RGB image of the selection's size, the planet
// drawn over them into the 8-bit planar preview.
void PreviewSinkRender(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    setenv("ORBIVANE_WORKERS", "2", 1);
    const int zoom = editor::FitZoom(width, height);
    const editor::PreviewView view = editor::ViewFor(width, height, zoom);
    PlanetSettings settings{};
    ResetTransientFields(settings, Rect32{0, 0, height, width});
    auto context = std::make_unique<RenderContext>();
    RenderRequest request;
    request.area = Rect32{0, 0, view.height, view.width};
    request.selectionWidth = width;
    request.selectionHeight = height;
    request.zoom = zoom;
    std::vector<std::uint8_t> host(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 90);
    std::vector<std::uint8_t> preview(static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height) * 3);
    const SampleLayout layout = MakeSampleLayout(8, 3, false, false, 0);
    OutputStyle style;
    style.treatment = TraitsOf(request.mode).treatment;
    for (auto _ : state) {
        MemoryRegionSource source(host.data(), width, height, 3, width * 3, zoom);
        PreviewSink sink(source, layout, style, PreviewBuffer{preview.data(), view.width, view.height, 3});
        benchmark::DoNotOptimize(RenderPlanet(*context, settings, request, sink));
    }
    state.counters["zoom"] = zoom;
    state.counters["view_px"] = view.width * view.height;
}

}  // namespace

BENCHMARK(PreviewRender)->Args({1000, 772})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreviewSinkRender)->Args({1000, 772})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();
