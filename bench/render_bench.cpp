// Whole renders through the filter module, as the command-line host runs them:
// megapixels per second for the globe and the lit maps, with 1 and 2 workers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "hosts/cli/action_file.h"
#include "hosts/cli/image_files.h"
#include "hosts/common/descriptor.h"
#include "hosts/common/filter_host.h"
#include "hosts/common/plugin_module.h"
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

void RenderWholeImage(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    const auto mode = static_cast<int>(state.range(2));
    // The case's worker count, unless ORBIVANE_WORKERS was given for the whole run.
    static const bool given = std::getenv("ORBIVANE_WORKERS") != nullptr;
    if (!given) setenv("ORBIVANE_WORKERS", std::to_string(state.range(3)).c_str(), 1);
    PluginModule& module = Module();
    if (!module.entry) {
        state.SkipWithError("module not loaded");
        return;
    }
    std::string error;
    DescriptorItem item;
    ParseSetting("glue=" + std::to_string(mode), module.terminology, item, error);
    for (auto _ : state) {
        state.PauseTiming();
        HostImage image;
        MakeCanvas(image, width, height, 8, false, false, error);
        DescriptorHost descriptors;
        descriptors.SetDescriptor({item}, true);
        HostOptions options;
        options.descriptorParameters = descriptors.Parameters();
        state.ResumeTiming();
        FilterHost host(module, image, std::move(options));
        if (host.Run() != 0) state.SkipWithError("the filter failed");
    }
    const double megapixels = static_cast<double>(width) * height / 1e6;
    state.counters["MP/s"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
    if (!given) unsetenv("ORBIVANE_WORKERS");  // a count given for the run holds for every case
}

// export maps' pass at 16 bits: every map mode at once into its plane group
// (set 0), or one mode alone into an RGB image; every worker, or 2.
void RenderMapsAtOnce(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    const auto mode = static_cast<int>(state.range(2));
    static const bool given = std::getenv("ORBIVANE_WORKERS") != nullptr;
    if (!given && state.range(3) > 0) setenv("ORBIVANE_WORKERS", std::to_string(state.range(3)).c_str(), 1);
    PluginModule& module = Module();
    if (!module.entry) {
        state.SkipWithError("module not loaded");
        return;
    }
    std::string error;
    DescriptorItem item;
    if (mode == 0) {
        MapSet set = 0;
        for (const OutputModeInfo& info : kOutputModes)
            if (info.mapFile > 0) set |= MapSetBit(info.mode);
        item.key = KeyCode(kMapSetKey);
        item.type = hostapi::kTypeInteger;
        item.integer = static_cast<std::int32_t>(set);
    } else {
        ParseSetting("glue=" + std::to_string(mode), module.terminology, item, error);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<HostImage> maps;
        if (mode == 0) {
            for (const OutputModeInfo& info : kOutputModes) {
                if (info.mapFile == 0) continue;
                maps.emplace_back();
                MakeCanvas(maps.back(), width, height, 16, MapColourPlanes(info) == 1, false, error);
            }
        } else {
            maps.emplace_back();
            MakeCanvas(maps.back(), width, height, 16, false, false, error);
        }
        std::vector<HostImage*> groups;
        for (HostImage& map : maps) groups.push_back(&map);
        DescriptorHost descriptors;
        descriptors.SetDescriptor({item}, true);
        HostOptions options;
        options.descriptorParameters = descriptors.Parameters();
        state.ResumeTiming();
        FilterHost host(module, groups, std::move(options));
        if (host.Run() != 0) state.SkipWithError("the filter failed");
    }
    if (!given) unsetenv("ORBIVANE_WORKERS");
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
