// One preview re-render as the editor asks for it: the default planet at the
// zoom where the selection fits, into an 8-bit buffer of the view's size,
// with 2 workers, through the export sink and through the preview's own sink.
// Milliseconds per re-render.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "editor/preview_geometry.h"
#include "render/memory_region_source.h"
#include "render/output/export_sink.h"
#include "render/output/preview_sink.h"
#include "render/render_driver.h"

namespace {

using namespace orbivane;

// The editor's view of a width x height selection at the zoom where it fits.
struct PreviewCase {
    std::int32_t width, height;
    int zoom;
    editor::PreviewView view;
    PlanetSettings settings{};
    std::unique_ptr<RenderContext> context = std::make_unique<RenderContext>();
    RenderRequest request;

    explicit PreviewCase(const benchmark::State& state)
        : width(static_cast<std::int32_t>(state.range(0))),
          height(static_cast<std::int32_t>(state.range(1))),
          zoom(editor::FitZoom(width, height)),
          view(editor::ViewFor(width, height, zoom)) {
        setenv("ORBIVANE_WORKERS", "2", 0);  // two workers unless ORBIVANE_WORKERS says otherwise
        ResetTransientFields(settings, Rect32{0, 0, height, width});
        request.area = Rect32{0, 0, view.height, view.width};
        request.selectionWidth = width;
        request.selectionHeight = height;
        request.zoom = zoom;
        request.smallTilesForWorkers = true;  // as the editor's preview asks
    }
    void Count(benchmark::State& state) const {
        state.counters["zoom"] = zoom;
        state.counters["view_px"] = view.width * view.height;
    }
};

void PreviewRender(benchmark::State& state) {
    PreviewCase c(state);
    ExportImage image;
    std::vector<std::uint8_t> storage;
    MakeExportImage(image, storage, c.view.width, c.view.height, 8);
    for (auto _ : state) {
        ExportSink sink(image, c.request.area, c.request.mode);
        benchmark::DoNotOptimize(RenderPlanet(*c.context, c.settings, c.request, sink));
    }
    c.Count(state);
}

// The same view through the editor's own sink: the host's pixels of the view
// fetched tile by tile from an RGB image of the selection's size, the planet
// drawn over them into the 8-bit planar preview.
void PreviewSinkRender(benchmark::State& state) {
    PreviewCase c(state);
    std::vector<std::uint8_t> host(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 3, 90);
    std::vector<std::uint8_t> preview(static_cast<std::size_t>(c.view.width) * static_cast<std::size_t>(c.view.height) *
                                      3);
    const SampleLayout layout = MakeSampleLayout(8, 3, false, false, 0);
    OutputStyle style;
    style.treatment = TraitsOf(c.request.mode).treatment;
    for (auto _ : state) {
        MemoryRegionSource source(host.data(), c.width, c.height, 3, c.width * 3, c.zoom);
        PreviewSink sink(source, layout, style, PreviewBuffer{preview.data(), c.view.width, c.view.height, 3});
        benchmark::DoNotOptimize(RenderPlanet(*c.context, c.settings, c.request, sink));
    }
    c.Count(state);
}

}  // namespace

BENCHMARK(PreviewRender)->Args({1000, 772})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreviewSinkRender)->Args({1000, 772})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();
