// Commands that read the module or a settings file without filtering an image.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "hosts/cli/commands.h"
#include "hosts/cli/image_files.h"
#include "hosts/common/filter_host.h"
#include "procgen/jpeg_codec.h"

namespace orbivane::cli {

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

int PresetShow(const std::string& pluginPath, const std::string& path, const std::string& thumbnailOut) {
    PluginModule module;
    std::string error;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    PlanetSettings settings{};
    SettingsThumbnail thumbnail;
    if (!ReadPreset(path, settings, true, &thumbnail, error)) return Fail(error);
    if (thumbnail.present && !thumbnail.raw && !JpegDataIsSound(thumbnail.bytes.data(), thumbnail.bytes.size()))
        return Fail(path + ": the settings file's JPEG thumbnail is truncated or corrupt");
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".q1q") == 0) name.resize(name.size() - 4);
    if (!thumbnailOut.empty()) {
        if (!thumbnail.present || thumbnail.raw) return Fail(path + ": no JPEG thumbnail to extract");
        if (!WriteFileAtomically(thumbnailOut, thumbnail.bytes.data(), thumbnail.bytes.size(), error))
            return Fail(error);
    }
    // One JSON document: the action (playable with --play), the name and the thumbnail's facts.
    Action action;
    action.items = ItemsFromSettings(settings);
    nlohmann::json shown = nlohmann::json::parse(ActionJson(action, module.terminology));
    shown["name"] = name;
    if (thumbnail.present)
        shown["thumbnail"] = {{"format", thumbnail.raw ? "raw" : "JPEG"},
                              {"width", thumbnail.width},
                              {"height", thumbnail.height},
                              {"bytes", thumbnail.bytes.size()}};
    else
        shown["thumbnail"] = nullptr;
    std::fputs((shown.dump(2) + "\n").c_str(), stdout);
    return 0;
}

}  // namespace orbivane::cli
