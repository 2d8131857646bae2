// orbivane: the command-line host of the Orbivane planet filter.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>

#include "hosts/cli/filter_host.h"
#include "hosts/cli/host_image.h"
#include "hosts/cli/plugin_module.h"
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
    FilterHost host(module, image, std::move(options));
    std::string reason;
    if (!ModeEnabled(module.pipl, host.ImageMode(), reason)) return Fail(module.pipl.name + " is not available: " + reason);
    const hostapi::OSErr result = host.Run();
    if (result != 0) return Fail("the filter stopped: " + ResultText(result));
    if (!SaveImage(a.output, image, error)) return Fail(error);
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
    render->add_flag("--quiet", r.quiet, "no progress bar");
    render->add_flag("--no-advance-state", r.noAdvanceState, "offer no advanceState callback (host testing)")
        ->group("Host testing");
    render->add_flag("--no-handle-suite", r.noHandleSuite, "offer no handle procedures (host testing)")
        ->group("Host testing");
    render->add_option("--host-sig", r.hostSig, "the host's four-character signature (host testing)")
        ->group("Host testing");

    CLI::App* describe = app.add_subcommand("describe", "the module's name, category, modes and parameters");
    CLI::App* about = app.add_subcommand("about", "run the about selector");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (*render) return Render(pluginPath, r);
    if (*describe) return Describe(pluginPath);
    if (*about) return About(pluginPath);
    return 0;
}
