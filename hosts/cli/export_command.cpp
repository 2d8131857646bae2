// orbivane export layers: one filter run per layer into a transparent canvas,
// each written into the document as soon as it is rendered.
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/four_char_code.h"
#include "base/staged_folder.h"
#include "export/presets_page.h"
#include "export/psd_writer.h"
#include "hosts/cli/commands.h"
#include "hosts/cli/image_files.h"
#include "hosts/common/filter_host.h"
#include "settings/output_modes.h"

namespace orbivane::cli {
namespace {

// One filter run over `image` with the action's settings in output mode `mode`;
// with `returned`, the descriptor the filter gives back (all its settings).
bool RenderMode(PluginModule& module, const Action& action, std::int32_t mode, HostImage& image, std::string& error,
                std::vector<DescriptorItem>* returned = nullptr) {
    Action run = action;
    DescriptorItem glue;
    glue.key = KeyCode("LGky");
    glue.type = hostapi::kTypeEnumerated;
    glue.enumType = KeyCode("LGty");
    glue.integer = KeyCode(FindOutputMode(mode)->code);
    std::erase_if(run.items, [&](const DescriptorItem& other) { return other.key == glue.key; });
    run.items.push_back(glue);
    if (RunSilently(module, run.items, image, error, returned)) return true;
    error = std::string(FindOutputMode(mode)->name) + ": " + error;
    return false;
}

// The maps a 3D tool takes, each under a name that says what it holds, in
// their order in the mode table.
std::vector<const OutputModeInfo*> MapFiles() {
    std::vector<const OutputModeInfo*> maps;
    for (const OutputModeInfo& info : kOutputModes)
        if (info.mapFile > 0) maps.push_back(&info);
    std::sort(maps.begin(), maps.end(), [](auto* a, auto* b) { return a->mapFile < b->mapFile; });
    return maps;
}

}  // namespace

int ExportLayers(const std::string& pluginPath, const RenderArgs& a) {
    std::string error;
    std::int32_t width = 0, height = 0;
    int depth = a.depth;
    if (!a.input.empty()) {
        // The document takes the input image's size and depth.
        HostImage input;
        if (!LoadImage(a.input, input, error)) return Fail(error);
        width = input.width, height = input.height, depth = input.depth;
    } else if (!ParseSize(a.size, width, height)) {
        return Fail("--size " + a.size + ": expected WIDTHxHEIGHT, e.g. 1024x1024");
    }
    if (!ImageSizeSupported(width, height, error)) return Fail("--size " + a.size + ": " + error);
    if (a.output.size() < 4 || a.output.compare(a.output.size() - 4, 4, ".psd") != 0)
        return Fail(a.output + ": a layered document ends in .psd");
    if (!CanWriteFileAt(a.output, error)) return Fail(error);

    PluginModule module;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    Action action;
    bool haveDescriptor = false;
    if (!BuildRunAction(module, a, action, haveDescriptor, error)) return Fail(error);

    PsdJob job;
    job.width = width;
    job.height = height;
    job.bytesPerChannel = depth / 8;
    for (const DescriptorItem& item : action.items) {
        if (item.key == KeyCode("LGky"))
            job.outputMode = OutputModeFromCode(KeyText(static_cast<std::uint32_t>(item.integer)).c_str());
        if (item.key == KeyCode("0020")) job.realClouds = item.integer != 0;
    }
    StepProgress layers(!a.quiet && isatty(STDERR_FILENO), a.output + " layer", kPsdLayerCount);
    const auto render = [&](int index, std::int32_t mode, std::vector<std::uint8_t>& pixels, std::string& why) {
        layers.Step(index - 1, PsdLayerName(index));
        HostImage layer;
        if (!MakeCanvas(layer, width, height, depth, false, true, why)) return false;
        if (!RenderMode(module, action, mode, layer, why)) return why = "layer " + why, false;
        pixels.swap(layer.data);
        return true;
    };
    const auto progress = [&](int percent) {
        if (percent == 100) layers.Step(kPsdLayerCount);
        return true;
    };
    if (!WritePsd(a.output, job, render, progress, error)) return Fail(error);
    return 0;
}

int ExportMaps(const std::string& pluginPath, const RenderArgs& a) {
    std::string error;
    std::int32_t width = 0, height = 0;
    if (!ParseSize(a.size, width, height)) return Fail("--size " + a.size + ": expected WIDTHxHEIGHT, e.g. 4096x2048");
    if (!ImageSizeSupported(width, height, error)) return Fail("--size " + a.size + ": " + error);
    if (a.depth != 16 && a.depth != 32) return Fail("--depth " + std::to_string(a.depth) + ": maps are 16 or 32 bits");
    // The set is written into a folder of its own beside the output and put in
    // its place whole: a run cut short, or two runs into one folder, never leave
    // maps beside a listing of other settings.
    const std::vector<const OutputModeInfo*> maps = MapFiles();
    // The files of a set (at either depth); anything else in the folder is the user's.
    const auto belongsToSet = [&maps](const std::string& name) {
        if (name == "maps.json") return true;
        for (const OutputModeInfo* map : maps)
            for (const char* ext : {".png", ".tif"})
                if (name == std::string(map->mapName) + ext) return true;
        return false;
    };
    StagedFolder staged;
    if (!staged.Create(a.output, belongsToSet, error)) return Fail(error);
    const std::string folder = staged.Path();
    const std::string extension = a.depth == 16 ? ".png" : ".tif";

    PluginModule module;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    Action action;
    bool haveDescriptor = false;
    if (!BuildRunAction(module, a, action, haveDescriptor, error)) return Fail(error);

    nlohmann::json listing;
    listing["width"] = width;
    listing["height"] = height;
    listing["bitsPerChannel"] = a.depth;
    listing["projection"] = "equirectangular";
    listing["maps"] = nlohmann::json::array();
    StepProgress progress(!a.quiet && isatty(STDERR_FILENO), a.output + " map", static_cast<int>(maps.size()));
    int done = 0;
    Action settings;  // what the filter returns: every setting of the planet
    for (const OutputModeInfo* map : maps) {
        progress.Step(done, map->mapName);
        HostImage image;
        if (!MakeCanvas(image, width, height, a.depth, false, false, error)) return Fail(error);
        if (!RenderMode(module, action, map->number(), image, error, done == 0 ? &settings.items : nullptr))
            return Fail(error);
        const std::string file = std::string(map->mapName) + extension;
        if (!SaveImage(folder + "/" + file, image, error)) return Fail(a.output + "/" + file + ": " + error);
        listing["maps"].push_back({{"file", file}, {"outputMode", map->name}, {"holds", map->mapHolds}});
        progress.Step(++done);
    }
    std::erase_if(settings.items, [](const DescriptorItem& item) { return item.key == KeyCode("LGky"); });
    listing["settings"] = nlohmann::json::parse(ActionJson(settings, module.terminology)).at("descriptor");
    if (!WriteFileAtomically(folder + "/maps.json", listing.dump(2) + "\n", error)) return Fail(error);
    if (!staged.Commit(error)) return Fail(error);
    return 0;
}

int ExportPresets(const std::string& folder, const std::string& page) {
    std::string error;
    if (page.size() < 5 || page.compare(page.size() - 5, 5, ".html") != 0) return Fail(page + ": a page ends in .html");
    if (!CanWriteFileAt(page, error)) return Fail(error);
    if (!WritePresetsPage(folder, page, error)) return Fail(error);
    return 0;
}

}  // namespace orbivane::cli
