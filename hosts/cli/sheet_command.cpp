/*
 * Builds a contact sheet by running the filter once per requested mode in one loaded module, each
 * time with a fresh canvas and descriptor, and copying each result into its cell. The sheet is
 * saved only after the last mode has succeeded, so a failed mode ends the command before SaveImage
 * is reached.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hosts/cli/commands.h"
#include "hosts/cli/image_files.h"
#include "hosts/common/filter_host.h"

namespace orbivane::cli {

// Renders each output mode on its own square canvas and lays the results out
// in a grid, left to right and top to bottom in the order given.
int Sheet(const std::string& pluginPath, const SheetArgs& a) {
    std::string error;
    if (!CheckOutputPath(a.output, 8, error)) return Fail(error);
    PluginModule module;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    const int count = static_cast<int>(a.modes.size());
    // Five columns asked for two modes give two; seven modes in three columns give (7 + 2) / 3 = 3
    // rows.
    const int columns = std::max(1, std::min(a.columns, count));
    const int rows = (count + columns - 1) / columns;
    HostImage sheet;
    if (!MakeCanvas(sheet, columns * a.size, rows * a.size, 8, false, false, error)) return Fail(error);
    for (int i = 0; i < count; ++i) {
        Action action;
        bool haveDescriptor = false;
        // A fresh copy per cell keeps earlier glue values from piling up.
        std::vector<std::string> sets = a.sets;
        sets.push_back("glue=" + std::to_string(a.modes[static_cast<std::size_t>(i)]));
        if (!BuildAction(module, "", sets, action, haveDescriptor, error)) return Fail(error);
        HostImage cell;
        if (!MakeCanvas(cell, a.size, a.size, 8, false, false, error)) return Fail(error);
        DescriptorHost descriptors;
        descriptors.SetPlayMode(action.playMode);
        descriptors.SetDescriptor(action.items, true);
        HostOptions options;
        options.descriptorParameters = descriptors.Parameters();
        // The options point into descriptors, which therefore has to outlive the host.
        FilterHost host(module, cell, std::move(options));
        const hostapi::OSErr result = host.Run();
        if (result != 0)
            return Fail("mode " + std::to_string(a.modes[static_cast<std::size_t>(i)]) + ": " + ResultText(result));
        const int ox = (i % columns) * a.size, oy = (i / columns) * a.size;
        // Whole rows can be copied because both canvases share depth and channel layout.
        for (int y = 0; y < a.size; ++y)
            std::memcpy(sheet.Sample(ox, oy + y, 0), cell.Sample(0, y, 0), cell.RowBytes());
        std::fprintf(stderr, "orbivane: mode %d rendered\n", a.modes[static_cast<std::size_t>(i)]);
    }
    if (!SaveImage(a.output, sheet, error)) return Fail(error);
    return 0;
}

}  // namespace orbivane::cli
