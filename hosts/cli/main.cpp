// orbivane: the command-line host of the Orbivane planet filter.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <regex>
#include <string>

#include "hosts/cli/action_file.h"
#include "hosts/cli/descriptor.h"
#include "hosts/cli/filter_host.h"
#include "hosts/cli/host_image.h"
#include "hosts/cli/plugin_module.h"
#include "procgen/random15.h"
#include "procgen/settings_dice.h"
#include "settings/parameter_table.h"
#include "settings/script_values.h"
#include "settings/atomic_file.h"
#include "settings/settings_file.h"
#include "version.h"

namespace {

using namespace orbivane::cli;

int Fail(const std::string& message) {
    std::fprintf(stderr, "orbivane: %s\n", message.c_str());
    return 1;
}

bool ParseSize(const std::string& text, std::int32_t& w, std::int32_t& h) {
    std::smatch m;
    static const std::regex pattern(R"((\d{1,6})[xX](\d{1,6}))");
    if (!std::regex_match(text, m, pattern)) return false;
    w = std::stoi(m[1]);
    h = std::stoi(m[2]);
    return w > 0 && h > 0;
}

bool ParseRect(const std::string& text, hostapi::Rect32& r) {
    std::smatch m;
    static const std::regex pattern(R"((-?\d{1,6}),(-?\d{1,6}),(\d{1,6}),(\d{1,6}))");
    if (!std::regex_match(text, m, pattern)) return false;
    const int x = std::stoi(m[1]), y = std::stoi(m[2]), w = std::stoi(m[3]), h = std::stoi(m[4]);
    r = hostapi::Rect32{y, x, y + h, x + w};
    return w > 0 && h > 0;
}

const std::map<std::string, std::int16_t>& ImageModes() {
    static const std::map<std::string, std::int16_t> modes = {
        {"bitmap", 0}, {"grey", 1}, {"gray", 1}, {"indexed", 2}, {"rgb", 3}, {"cmyk", 4}, {"multichannel", 7},
        {"duotone", 8}, {"lab", 9}, {"grey16", 10}, {"rgb48", 11}, {"rgb96", 16}, {"grey32", 17}};
    return modes;
}

// The descriptor items of every scripted parameter of a settings record.
std::vector<DescriptorItem> ItemsFromSettings(const orbivane::PlanetSettings& settings) {
    std::vector<DescriptorItem> items;
    for (const orbivane::ParameterSpec& spec : orbivane::kParameters) {
        const orbivane::ScriptValue v = orbivane::ScriptValueOf(settings, spec);
        DescriptorItem item;
        item.key = orbivane::KeyCode(spec.key);
        switch (v.type) {
            case orbivane::ScriptValue::Type::Integer: item.type = hostapi::kTypeInteger, item.integer = v.integer; break;
            case orbivane::ScriptValue::Type::Boolean: item.type = hostapi::kTypeBoolean, item.integer = v.integer; break;
            case orbivane::ScriptValue::Type::Float: item.type = hostapi::kTypeFloat, item.number = v.number; break;
            case orbivane::ScriptValue::Type::Enumerated:
                item.type = hostapi::kTypeEnumerated;
                item.enumType = v.enumType;
                item.integer = v.enumValue;
                break;
        }
        items.push_back(item);
    }
    return items;
}

// Reads a settings file over the defaults, as the editor's open dialog does.
bool ReadPreset(const std::string& path, orbivane::PlanetSettings& settings, bool wantThumbnail,
                orbivane::SettingsThumbnail* thumbnail, std::string& error) {
    orbivane::ResetSettings(settings);
    const orbivane::SettingsReadResult r = orbivane::ReadSettingsFile(path, settings, false, wantThumbnail, thumbnail);
    switch (r.status) {
        case orbivane::kFileOk: return true;
        case orbivane::kFileOpenError: error = path + ": cannot open the settings file"; return false;
        case orbivane::kNotSettingsFile: error = path + ": not an Orbivane settings file"; return false;
        default: error = path + ": cannot read the settings file"; return false;
    }
}

// A played action with the --set values on top; haveDescriptor tells whether
// there is anything to hand the filter.
bool BuildAction(const PluginModule& module, const std::string& play, const std::vector<std::string>& sets,
                 Action& action, bool& haveDescriptor, std::string& error) {
    haveDescriptor = false;
    if (!play.empty()) {
        if (!ReadAction(play, module.terminology, action, error)) return false;
        haveDescriptor = true;
    }
    for (const std::string& text : sets) {
        DescriptorItem item;
        if (!ParseSetting(text, module.terminology, item, error)) return false;
        std::erase_if(action.items, [&](const DescriptorItem& other) { return other.key == item.key; });
        action.items.push_back(item);
        haveDescriptor = true;
    }
    return true;
}

struct RenderArgs {
    std::string input;
    std::string output;
    std::string size = "1024x1024";
    int depth = 8;
    bool grey = false;
    bool transparent = false;
    std::string selection;
    std::string mask;
    std::string imageMode;
    bool quiet = false;
    bool noAdvanceState = false;
    bool noHandleSuite = false;
    std::string hostSig;
    std::vector<std::string> sets;
    std::string preset;
    bool dice = false;
    std::string diceSeed;
    std::string play;
    std::string record;
    bool dialog = false;
    bool repeat = false;
};

int Render(const std::string& pluginPath, const RenderArgs& a) {
    HostImage image;
    std::string error;
    if (!a.input.empty()) {
        if (!LoadImage(a.input, image, error)) return Fail(error);
        if (a.transparent && !image.hasAlpha) return Fail(a.input + ": --transparent needs an image with alpha");
    } else {
        std::int32_t w = 0, h = 0;
        if (!ParseSize(a.size, w, h)) return Fail("--size " + a.size + ": expected WIDTHxHEIGHT, e.g. 1024x1024");
        if (!MakeCanvas(image, w, h, a.depth, a.grey, a.transparent, error)) return Fail("--size " + a.size + ": " + error);
    }
    if (!CheckOutputPath(a.output, image.depth, error)) return Fail(error);

    HostOptions options;
    if (!a.selection.empty()) {
        if (!ParseRect(a.selection, options.selection))
            return Fail("--selection " + a.selection + ": expected X,Y,W,H with a positive width and height");
        const hostapi::Rect32& r = options.selection;
        if (r.left < 0 || r.top < 0 || r.right > image.width || r.bottom > image.height)
            return Fail("--selection " + a.selection + ": outside the " + std::to_string(image.width) + "x" +
                        std::to_string(image.height) + " image");
    }
    if (!a.mask.empty() && !LoadMask(a.mask, image.width, image.height, options.mask, error)) return Fail(error);
    if (!a.imageMode.empty()) {
        const auto it = ImageModes().find(a.imageMode);
        if (it == ImageModes().end()) return Fail("--image-mode " + a.imageMode + ": unknown image mode");
        options.imageModeOverride = it->second;
    }
    options.advanceState = !a.noAdvanceState;
    options.handleSuite = !a.noHandleSuite;
    options.progress = !a.quiet && isatty(STDERR_FILENO);
    if (!a.hostSig.empty()) {
        if (a.hostSig.size() != 4) return Fail("--host-sig " + a.hostSig + ": expected four characters");
        options.hostSig = orbivane::cli::FourCharCode(a.hostSig);
    }

    PluginModule module;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);

    // The scripting descriptor: a played action, then the --set values on top.
    Action action;
    bool haveDescriptor = false;
    if (!a.preset.empty() || a.dice) {
        // A preset and the dice give a complete descriptor for the filter to start from.
        orbivane::PlanetSettings base{};
        orbivane::ResetSettings(base);
        if (!a.preset.empty() && !ReadPreset(a.preset, base, false, nullptr, error)) return Fail(error);
        if (a.dice) {
            unsigned long seed = static_cast<unsigned long>(std::time(nullptr));
            if (!a.diceSeed.empty()) {
                char* end = nullptr;
                seed = std::strtoul(a.diceSeed.c_str(), &end, 10);
                if (!end || *end != '\0') return Fail("--dice " + a.diceSeed + ": expected a whole number");
            }
            orbivane::Srand15(static_cast<std::uint32_t>(seed));
            orbivane::RandomizeSettings(base);
        }
        action.items = ItemsFromSettings(base);
    }
    Action played;
    if (!BuildAction(module, a.play, a.sets, played, haveDescriptor, error)) return Fail(error);
    for (const DescriptorItem& item : played.items) {
        std::erase_if(action.items, [&](const DescriptorItem& other) { return other.key == item.key; });
        action.items.push_back(item);
    }
    if (!a.play.empty()) action.playMode = played.playMode;
    haveDescriptor = haveDescriptor || !action.items.empty();
    DescriptorHost descriptors;
    if (a.dialog) action.playMode = hostapi::kPlayDisplay;
    if (a.repeat && haveDescriptor)
        return Fail("--repeat runs without a descriptor; leave out --set, --play, --preset and --dice");
    // A run always hands the filter a descriptor, empty when nothing was set, so
    // it starts from the defaults; only a repeat renders the last-used settings.
    haveDescriptor = !a.repeat;
    descriptors.SetPlayMode(action.playMode);
    descriptors.SetDescriptor(action.items, haveDescriptor);
    options.descriptorParameters = descriptors.Parameters();
    options.runParameters = !a.repeat;

    FilterHost host(module, image, std::move(options));
    std::string reason;
    if (!ModeEnabled(module.pipl, host.ImageMode(), reason)) return Fail(module.pipl.name + " is not available: " + reason);
    const hostapi::OSErr result = host.Run();
    if (result != 0) return Fail("the filter stopped: " + ResultText(result));
    if (!SaveImage(a.output, image, error)) return Fail(error);
    if (!a.record.empty()) {
        Action recorded;
        recorded.playMode = action.playMode;
        if (!descriptors.Returned(recorded.items)) return Fail(a.record + ": the filter returned no descriptor");
        if (!WriteAction(a.record, recorded, module.terminology, error)) return Fail(error);
    }
    return 0;
}

int Describe(const std::string& pluginPath) {
    PluginModule module;
    std::string error;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    std::printf("name: %s\ncategory: %s\n", module.pipl.name.c_str(), module.pipl.category.c_str());
    std::printf("interface version: %u.%u\n", module.pipl.version >> 16, module.pipl.version & 0xFFFF);
    std::printf("modes:");
    for (std::int16_t mode = 0; mode <= 17; ++mode) {
        std::string reason;
        if (ModeEnabled(module.pipl, mode, reason)) std::printf(" %s", ImageModeName(mode));
    }
    std::printf("\nparameters: %zu\n", module.terminology.parameters.size());
    for (const TerminologyParameter& p : module.terminology.parameters)
        std::printf("  %-4s  %-4s  %s\n", p.key.c_str(), p.type.c_str(), p.name.c_str());
    if (!module.terminology.enumValues.empty()) {
        std::printf("%s values:\n", module.terminology.enumerationId.c_str());
        for (const TerminologyEnumValue& v : module.terminology.enumValues)
            std::printf("  %s  %s\n", v.code.c_str(), v.name.c_str());
    }
    return 0;
}

int About(const std::string& pluginPath) {
    PluginModule module;
    std::string error;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    HostImage none;
    FilterHost host(module, none, HostOptions{});
    const hostapi::OSErr result = host.RunAbout();
    return result == 0 ? 0 : Fail("the about box stopped: " + ResultText(result));
}

}  // namespace

struct SheetArgs {
    std::string output;
    std::vector<int> modes{1, 3, 4, 5, 6, 7, 11, 12, 13, 14};
    int size = 512;
    int columns = 4;
    std::vector<std::string> sets;
};

// Renders each output mode on its own square canvas and lays the results out
// in a grid, left to right and top to bottom in the order given.
int Sheet(const std::string& pluginPath, const SheetArgs& a) {
    std::string error;
    if (!CheckOutputPath(a.output, 8, error)) return Fail(error);
    PluginModule module;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    const int count = static_cast<int>(a.modes.size());
    const int columns = std::max(1, std::min(a.columns, count));
    const int rows = (count + columns - 1) / columns;
    HostImage sheet;
    if (!MakeCanvas(sheet, columns * a.size, rows * a.size, 8, false, false, error)) return Fail(error);
    for (int i = 0; i < count; ++i) {
        Action action;
        bool haveDescriptor = false;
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
        FilterHost host(module, cell, std::move(options));
        const hostapi::OSErr result = host.Run();
        if (result != 0) return Fail("mode " + std::to_string(a.modes[static_cast<std::size_t>(i)]) + ": " + ResultText(result));
        const int ox = (i % columns) * a.size, oy = (i / columns) * a.size;
        for (int y = 0; y < a.size; ++y)
            std::memcpy(sheet.Sample(ox, oy + y, 0), cell.Sample(0, y, 0), cell.RowBytes());
        std::fprintf(stderr, "orbivane: mode %d rendered\n", a.modes[static_cast<std::size_t>(i)]);
    }
    if (!SaveImage(a.output, sheet, error)) return Fail(error);
    return 0;
}

int PresetShow(const std::string& pluginPath, const std::string& path, const std::string& thumbnailOut) {
    PluginModule module;
    std::string error;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    orbivane::PlanetSettings settings{};
    orbivane::SettingsThumbnail thumbnail;
    if (!ReadPreset(path, settings, true, &thumbnail, error)) return Fail(error);
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".q1q") == 0) name.resize(name.size() - 4);
    Action action;
    action.items = ItemsFromSettings(settings);
    std::printf("name: %s\n", name.c_str());
    if (thumbnail.present)
        std::printf("thumbnail: %s %dx%d, %zu bytes\n", thumbnail.raw ? "raw" : "JPEG", thumbnail.width,
                    thumbnail.height, thumbnail.bytes.size());
    else
        std::printf("thumbnail: none\n");
    std::fputs(ActionJson(action, module.terminology).c_str(), stdout);
    if (!thumbnailOut.empty()) {
        if (!thumbnail.present || thumbnail.raw) return Fail(path + ": no JPEG thumbnail to extract");
        if (!orbivane::WriteFileAtomically(thumbnailOut, std::string(thumbnail.bytes.begin(), thumbnail.bytes.end()), error))
            return Fail(error);
    }
    return 0;
}

int main(int argc, char** argv) {
    CLI::App app{"orbivane: renders procedural planets through the Orbivane filter module"};
    app.set_version_flag("--version", std::string("orbivane ") + ORBIVANE_VERSION);
    app.require_subcommand(1);
    std::string pluginPath = DefaultModulePath();
    app.add_option("--plugin", pluginPath, "the filter module (default: Orbivane.8bf beside orbivane)");

    RenderArgs r;
    CLI::App* render = app.add_subcommand("render", "run the filter on an image or a new canvas and write the result");
    render->add_option("INPUT", r.input, "image to filter: PNG, TIFF or JPEG; without it, a black canvas of --size");
    render->add_option("-o", r.output, "output file: .png (8/16-bit) or .tif (8/16/32-bit)")->required();
    render->add_option("--size", r.size, "canvas size WxH (default 1024x1024)");
    render->add_option("--depth", r.depth, "canvas depth: 8, 16 or 32 (an INPUT keeps its own)")
        ->check(CLI::IsMember({8, 16, 32}));
    render->add_flag("--grey,--gray", r.grey, "grey canvas");
    render->add_flag("--transparent", r.transparent, "the canvas is a layer with editable transparency");
    render->add_option("--selection", r.selection, "filter rectangle X,Y,W,H (default: the whole image)");
    render->add_option("--mask", r.mask, "8-bit grey selection mask of the image's size");
    render->add_option("--image-mode", r.imageMode, "present the image in another mode (e.g. multichannel)");
    render->add_option("--set", r.sets, "one scripted parameter, NAME=VALUE by terminology name or key; repeatable");
    render->add_option("--preset", r.preset, "start from a settings file (.q1q)");
    render->add_option("--dice", r.diceSeed, "random settings before the run; N seeds them, so a roll can be repeated")
        ->expected(0, 1)
        ->type_name("[N]");
    render->add_option("--play", r.play, "replay a recorded action (JSON)");
    render->add_option("--record", r.record, "write the descriptor the filter returns at finish (JSON)");
    render->add_flag("--dialog", r.dialog,
                     "ask for the editor (play mode display); the module has no editor window yet and goes on as "
                     "if OK was pressed");
    render->add_flag("--repeat", r.repeat, "repeat the last filter: no parameters selector, no descriptor");
    render->add_flag("--quiet", r.quiet, "no progress bar");
    render->add_flag("--no-advance-state", r.noAdvanceState, "offer no advanceState callback (host testing)")
        ->group("Host testing");
    render->add_flag("--no-handle-suite", r.noHandleSuite, "offer no handle procedures (host testing)")
        ->group("Host testing");
    render->add_option("--host-sig", r.hostSig, "the host's four-character signature (host testing)")
        ->group("Host testing");

    SheetArgs sh;
    CLI::App* sheet = app.add_subcommand("sheet", "a contact sheet: one square render per output mode, in a grid");
    sheet->add_option("-o", sh.output, "output PNG or TIFF")->required();
    sheet->add_option("--modes", sh.modes, "output modes in order (default 1 3 4 5 6 7 11 12 13 14)")
        ->check(CLI::Range(1, 14))->delimiter(',');
    sheet->add_option("--size", sh.size, "side of each square, default 512")->check(CLI::Range(16, 4096));
    sheet->add_option("--columns", sh.columns, "squares per row, default 4")->check(CLI::Range(1, 14));
    sheet->add_option("--set", sh.sets, "a scripted parameter for every square, NAME=VALUE; repeatable");

    std::string presetFile, thumbnailOut;
    CLI::App* preset = app.add_subcommand("preset", "settings files");
    preset->require_subcommand(1);
    CLI::App* presetShow = preset->add_subcommand("show", "a settings file's parameters as an action (JSON), its name, its thumbnail");
    presetShow->add_option("FILE", presetFile, "the settings file (.q1q)")->required();
    presetShow->add_option("--thumbnail", thumbnailOut, "write the file's JPEG thumbnail to this file");

    CLI::App* describe = app.add_subcommand("describe", "the module's name, category, modes and parameters");
    CLI::App* about = app.add_subcommand("about", "run the about selector");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    r.dice = render->count("--dice") > 0;
    if (*render) return Render(pluginPath, r);
    if (*presetShow) return PresetShow(pluginPath, presetFile, thumbnailOut);
    if (*sheet) return Sheet(pluginPath, sh);
    if (*describe) return Describe(pluginPath);
    if (*about) return About(pluginPath);
    return 0;
}
