// orbivane export layers: one filter run per layer into a transparent canvas,
// each written into the document as soon as it is rendered.
#include <unistd.h>

#include <cstdio>

#include "export/psd_writer.h"
#include "hosts/cli/commands.h"
#include "hosts/cli/image_files.h"
#include "hosts/common/filter_host.h"
#include "settings/atomic_file.h"
#include "settings/four_char_code.h"
#include "settings/output_modes.h"

namespace orbivane::cli {

int ExportLayers(const std::string& pluginPath, const RenderArgs& a) {
    std::string error;
    std::int32_t width = 0, height = 0;
    int depth = a.depth;
    if (!a.input.empty()) {
        // The document takes the input image's size and depth.
        HostImage input;
        if (!LoadImage(a.input, input, error)) return Fail(error);
        width = input.width, height = input.height, depth = input.depth;
    } else if (std::sscanf(a.size.c_str(), "%dx%d", &width, &height) != 2) {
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
    const bool showProgress = !a.quiet && isatty(STDERR_FILENO);
    const auto render = [&](int index, std::int32_t mode, std::vector<std::uint8_t>& pixels, std::string& why) {
        HostImage layer;
        if (!MakeCanvas(layer, width, height, depth, false, true, why)) return false;
        Action run = action;
        DescriptorItem glue;
        glue.key = KeyCode("LGky");
        glue.type = hostapi::kTypeEnumerated;
        glue.enumType = KeyCode("LGty");
        glue.integer = KeyCode(FindOutputMode(mode)->code);
        std::erase_if(run.items, [&](const DescriptorItem& other) { return other.key == glue.key; });
        run.items.push_back(glue);
        DescriptorHost descriptors;
        descriptors.SetPlayMode(hostapi::kPlaySilent);
        descriptors.SetDescriptor(run.items, true);
        HostOptions options;
        options.descriptorParameters = descriptors.Parameters();
        FilterHost host(module, layer, std::move(options));
        const hostapi::OSErr result = host.Run();
        if (result != 0) {
            why = "layer " + PsdLayerName(index) + ": the filter stopped: " + ResultText(result);
            return false;
        }
        pixels.swap(layer.data);
        return true;
    };
    const auto progress = [&](int percent) {
        if (showProgress)
            std::fprintf(stderr, "\rorbivane: %s %3d%%%s", a.output.c_str(), percent, percent == 100 ? "\n" : "");
        return true;
    };
    if (!WritePsd(a.output, job, render, progress, error)) return Fail(error);
    return 0;
}

}  // namespace orbivane::cli
