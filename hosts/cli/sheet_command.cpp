// orbivane sheet: a contact sheet of one planet in several output modes, each
// tile labelled with its mode; globes are square, maps 2:1 as they are drawn.
#include <gd.h>
#include <gdfonts.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hosts/cli/commands.h"
#include "hosts/cli/image_files.h"
#include "hosts/common/filter_host.h"
#include "settings/output_modes.h"
#include "settings/script_values.h"

namespace orbivane::cli {
namespace {

constexpr int kLabelHeight = 16;  // a strip under each tile for the mode's name

// The label strip under a tile: the text in light grey on dark grey, clipped to the tile.
void DrawLabel(HostImage& sheet, int left, int top, int width, const std::string& text) {
    gdImagePtr strip = gdImageCreateTrueColor(width, kLabelHeight);
    if (strip == nullptr) return;
    gdImageFilledRectangle(strip, 0, 0, width - 1, kLabelHeight - 1, gdTrueColor(40, 40, 48));
    const gdFontPtr font = gdFontGetSmall();
    const int textWidth = static_cast<int>(text.size()) * font->w;
    std::string shown = text;
    gdImageString(strip, font, std::max(2, (width - textWidth) / 2), (kLabelHeight - font->h) / 2,
                  reinterpret_cast<unsigned char*>(shown.data()), gdTrueColor(225, 225, 230));
    for (int y = 0; y < kLabelHeight; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = gdImageGetTrueColorPixel(strip, x, y);
            std::uint8_t* p = sheet.Sample(left + x, top + y, 0);
            p[0] = static_cast<std::uint8_t>(gdTrueColorGetRed(c));
            p[1] = static_cast<std::uint8_t>(gdTrueColorGetGreen(c));
            p[2] = static_cast<std::uint8_t>(gdTrueColorGetBlue(c));
        }
    gdImageDestroy(strip);
}

}  // namespace

// Renders the planet in each output mode and lays the results out in a grid,
// left to right and top to bottom in the order given. The planet is set as
// for render (--set, --preset, --play, --dice).
int Sheet(const std::string& pluginPath, const SheetArgs& a) {
    std::string error;
    if (!CheckOutputPath(a.output, 8, error)) return Fail(error);
    PluginModule module;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    RenderArgs planet = a.planet;
    Action base;
    bool haveDescriptor = false;
    if (!BuildRunAction(module, planet, base, haveDescriptor, error)) return Fail(error);
    // A planet without cities shows its city-lights map at a middling count, said in the label.
    const PlanetSettings settings = SettingsFromItems(base.items);
    const int count = static_cast<int>(a.modes.size());
    const int columns = std::max(1, std::min(a.columns, count));
    const int rows = (count + columns - 1) / columns;
    const int tileHeight = a.size + kLabelHeight;
    HostImage sheet;
    if (!MakeCanvas(sheet, columns * a.size, rows * tileHeight, 8, false, false, error)) return Fail(error);
    for (int i = 0; i < count; ++i) {
        const int number = a.modes[static_cast<std::size_t>(i)];
        const OutputModeInfo* mode = FindOutputMode(number);
        if (mode == nullptr) return Fail("--modes: " + std::to_string(number) + " is not a mode (1 to 14)");
        Action action = base;
        std::vector<std::string> sets{"glue=" + std::to_string(number)};
        std::string label = mode->name;
        if (mode->cities && mode->output == ModeOutput::CityLights && settings.Cities == 0) {
            sets.push_back("cities=50");
            label += " (cities at 50)";
        }
        bool set = false;
        Action with;
        if (!BuildAction(module, "", sets, with, set, error)) return Fail(error);
        for (const DescriptorItem& item : with.items) {
            std::erase_if(action.items, [&](const DescriptorItem& other) { return other.key == item.key; });
            action.items.push_back(item);
        }
        // Maps are drawn 2:1, as exported; globes fill the square.
        const int height = mode->map ? a.size / 2 : a.size;
        HostImage cell;
        if (!MakeCanvas(cell, a.size, height, 8, false, false, error)) return Fail(error);
        if (!RunSilently(module, action.items, cell, error)) return Fail(std::string(mode->name) + ": " + error);
        const int ox = (i % columns) * a.size, oy = (i / columns) * tileHeight + (a.size - height) / 2;
        for (int y = 0; y < height; ++y)
            std::memcpy(sheet.Sample(ox, oy + y, 0), cell.Sample(0, y, 0), cell.RowBytes());
        DrawLabel(sheet, ox, (i / columns) * tileHeight + a.size, a.size, label);
        if (!planet.quiet) std::fprintf(stderr, "orbivane: %s rendered\n", mode->name);
    }
    if (!SaveImage(a.output, sheet, error)) return Fail(error);
    return 0;
}

}  // namespace orbivane::cli
