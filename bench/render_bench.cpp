// Whole renders through the filter module, as the command-line host runs them:
// megapixels per second for the globe and the lit maps, with 1 and 2 workers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/cli/action_file.h"
#include "hosts/cli/image_files.h"
#include "hosts/common/descriptor.h"
#include "hosts/common/filter_host.h"
#include "hosts/common/plugin_module.h"
#include "hosts/common/silent_run.h"
#include "settings/frame_parameters.h"
#include "settings/output_modes.h"

namespace {

using namespace orbivane::cli;
using orbivane::KeyCode;
using orbivane::kMapSetKey;
using orbivane::kOutputModes;
using orbivane::MapColourPlanes;
using orbivane::MapSet;
using orbivane::MapSetBit;
using orbivane::OutputModeInfo;

// The initialiser of `loaded` runs once, at the first call, so a failed load is tried and reported
// once. Callers learn of the failure from an empty `module.entry`, not from this function.
PluginModule& Module() {
    static PluginModule module;
    static bool loaded = [] {
        std::string error;
        const bool ok = LoadPluginModule(ORBIVANE_MODULE, module, error);
        if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
        return ok;
    }();
    (void)loaded;
    return module;
}

// The case's worker count while it lives, unless ORBIVANE_WORKERS was given
// for the whole run (0: every worker).
class CaseWorkers {
public:
    explicit CaseWorkers(std::int64_t workers) {
        if (!given_ && workers > 0) setenv("ORBIVANE_WORKERS", std::to_string(workers).c_str(), 1);
    }
    ~CaseWorkers() {
        if (!given_) unsetenv("ORBIVANE_WORKERS");  // a count given for the run holds for every case
    }

private:
    static inline const bool given_ = std::getenv("ORBIVANE_WORKERS") != nullptr;
};

// The case's silent runs of the module with `item` over the images `make`
// gives for each (their making not timed); item(module) names what to render.
template <class Item, class Make>
void TimeRuns(benchmark::State& state, std::int64_t workers, const Item& item, const Make& make) {
    const CaseWorkers count(workers);
    PluginModule& module = Module();
    if (!module.entry) {
        state.SkipWithError("module not loaded");
        return;
    }
    const std::vector<DescriptorItem> items{item(module)};
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<HostImage> images = make();
        std::vector<HostImage*> groups;
        for (HostImage& image : images) groups.push_back(&image);
        state.ResumeTiming();
        if (PlaySilently(module, items, PlaneGroups(groups)) != 0) state.SkipWithError("the filter failed");
    }
}

// The output mode's item.
auto ModeItem(int mode) {
    return [mode](const PluginModule& module) {
        DescriptorItem item;
        std::string error;
        ParseSetting("glue=" + std::to_string(mode), module.terminology, item, error);
        return item;
    };
}

// An image of the size and depth, RGB or grey.
HostImage Canvas(std::int32_t width, std::int32_t height, int depth, bool grey) {
    HostImage image;
    std::string error;
    MakeCanvas(image, width, height, depth, grey, false, error);
    return image;
}

void RenderWholeImage(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    TimeRuns(state, state.range(3), ModeItem(static_cast<int>(state.range(2))),
             [&] { return std::vector<HostImage>{Canvas(width, height, 8, false)}; });
    const double megapixels = static_cast<double>(width) * height / 1e6;
    state.counters["MP/s"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
}

// export maps' pass at 16 bits: every map mode at once into its plane group
// (mode 0), or one mode alone into an RGB image; every worker, or 2.
void RenderMapsAtOnce(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    const auto mode = static_cast<int>(state.range(2));
    if (mode != 0) {
        TimeRuns(state, state.range(3), ModeItem(mode),
                 [&] { return std::vector<HostImage>{Canvas(width, height, 16, false)}; });
        return;
    }
    MapSet set = 0;
    for (const OutputModeInfo& info : kOutputModes)
        if (info.mapFile > 0) set |= MapSetBit(info.mode);
    const auto setItem = [set](const PluginModule&) {
        DescriptorItem item;
        item.key = KeyCode(kMapSetKey);
        item.type = hostapi::kTypeInteger;
        item.integer = static_cast<std::int32_t>(set);
        return item;
    };
    TimeRuns(state, state.range(3), setItem, [&] {
        std::vector<HostImage> maps;
        for (const OutputModeInfo& info : kOutputModes)
            if ((set & MapSetBit(info.mode)) != 0)
                maps.push_back(Canvas(width, height, 16, MapColourPlanes(info) == 1));
        return maps;
    });
}

// width, height, output mode, workers
BENCHMARK(RenderMapsAtOnce)
    ->ArgsProduct({{2048}, {1024}, {0, 3}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// width, height, output mode, workers
BENCHMARK(RenderWholeImage)
    ->ArgsProduct({{1024}, {1024}, {1}, {1, 2}})
    ->ArgsProduct({{4096}, {4096}, {1}, {1, 2}})
    ->ArgsProduct({{4096}, {2048}, {3, 12}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
