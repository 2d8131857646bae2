// Commands that read the module or a settings file without filtering an image.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "clouds/cloud_source.h"
#include "hosts/cli/commands.h"
#include "hosts/cli/image_files.h"
#include "hosts/cli/parameter_help.h"
#include "hosts/common/filter_host.h"
#include "procgen/jpeg_codec.h"
#include "settings/frame_parameters.h"
#include "settings/output_modes.h"
#include "settings/parameter_table.h"
#include "settings/script_values.h"

namespace orbivane::cli {

namespace {

// Makes a JSON value readable in the plain text listing: a float gets at most six significant
// digits, a string loses the quotes that dump would put round it, and other values are dumped as
// they are. So 0.25 gives 0.25 and 1234567.0 gives 1.23457e+06.
std::string Shown(const nlohmann::json& value) {
    if (value.is_number_float()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", value.get<double>());
        return text;
    }
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

// Both forms print the same facts, taken from the loaded module and from HelpFor. The JSON branch
// returns early and the rest is the text form, so a new fact has to be added to each. A module
// that doesn't load ends the command before anything is printed.
int Describe(const std::string& pluginPath, bool asJson) {
    PluginModule module;
    std::string error;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    std::vector<std::string> modes;
    // Asks about each mode number from 0 to 17 in turn and keeps the names of those enabled; the
    // reason for a refusal is not shown.
    for (std::int16_t mode = 0; mode <= 17; ++mode) {
        std::string reason;
        if (ModeEnabled(module.pipl, mode, reason)) modes.push_back(ImageModeName(mode));
    }
    if (asJson) {
        // The version packs two numbers, the major in the high 16 bits and the minor in the low
        // 16: 0x00040005 reads as 4.5.
        nlohmann::json all = {{"name", module.pipl.name},
                              {"category", module.pipl.category},
                              {"interfaceVersion", std::to_string(module.pipl.version >> 16) + "." +
                                                       std::to_string(module.pipl.version & 0xFFFF)},
                              {"modes", modes},
                              {"parameters", nlohmann::json::array()},
                              {"values", nlohmann::json::array()}};
        for (const TerminologyParameter& p : module.terminology.parameters) {
            nlohmann::json row = {{"key", p.key}, {"type", p.type}, {"name", p.name}};
            // A parameter without help still gets its row, with key, type and name only, so a
            // reader of the JSON has to allow for the other four being absent.
            const ParameterHelp help = HelpFor(p);
            if (help.known) {
                row["minimum"] = help.minimum;
                row["maximum"] = help.maximum;
                row["default"] = help.defaultValue;
                row["meaning"] = help.meaning;
            }
            all["parameters"].push_back(row);
        }
        for (const TerminologyEnumValue& v : module.terminology.enumValues)
            all["values"].push_back({{"code", v.code}, {"name", v.name}});
        // Written with fputs, which takes the text as it is; as a printf format, a percent sign in
        // it would be read as a conversion.
        std::fputs((all.dump(2) + "\n").c_str(), stdout);
        return 0;
    }
    std::printf("name: %s\ncategory: %s\n", module.pipl.name.c_str(), module.pipl.category.c_str());
    std::printf("interface version: %u.%u\n", module.pipl.version >> 16, module.pipl.version & 0xFFFF);
    std::printf("modes:");
    for (const std::string& mode : modes) std::printf(" %s", mode.c_str());
    std::printf("\nparameters: %zu (KEY TYPE NAME: RANGE, default DEFAULT; MEANING)\n",
                module.terminology.parameters.size());
    for (const TerminologyParameter& p : module.terminology.parameters) {
        const ParameterHelp help = HelpFor(p);
        std::printf("  %-4s  %-4s  %s", p.key.c_str(), p.type.c_str(), p.name.c_str());
        if (help.known) {
            // An enumerated parameter shows how many values the module's terminology lists, not
            // the bounds from HelpFor: with 14 values it reads 1..14 or a name.
            const std::string range = p.type == module.terminology.enumerationId
                                          ? "1.." + std::to_string(module.terminology.enumValues.size()) + " or a name"
                                          : Shown(help.minimum) + ".." + Shown(help.maximum);
            std::printf(": %s, default %s; %s", range.c_str(), Shown(help.defaultValue).c_str(), help.meaning.c_str());
        }
        std::printf("\n");
    }
    if (!module.terminology.enumValues.empty()) {
        std::printf("%s values:\n", module.terminology.enumerationId.c_str());
        for (const TerminologyEnumValue& v : module.terminology.enumValues)
            std::printf("  %s  %s\n", v.code.c_str(), v.name.c_str());
    }
    return 0;
}

// The host is built round an empty image and default options, as no filtering takes place; a
// result of 0 is success.
int About(const std::string& pluginPath) {
    PluginModule module;
    std::string error;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    HostImage none;
    FilterHost host(module, none, HostOptions{});
    const hostapi::OSErr result = host.RunAbout();
    return result == 0 ? 0 : Fail("the about box stopped: " + ResultText(result));
}

// The checks and the optional thumbnail file come first and the JSON last, so a failure on the way
// leaves standard output empty.
int PresetShow(const std::string& pluginPath, const std::string& path, const std::string& thumbnailOut) {
    PluginModule module;
    std::string error;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    PlanetSettings settings{};
    SettingsThumbnail thumbnail;
    if (!ReadPreset(path, settings, true, &thumbnail, error)) return Fail(error);
    // Checked whether or not --thumbnail was given, so a damaged JPEG fails a plain show too. A
    // raw thumbnail or none at all skips the check.
    if (thumbnail.present && !thumbnail.raw && !JpegDataIsSound(thumbnail.bytes.data(), thumbnail.bytes.size()))
        return Fail(path + ": the settings file's JPEG thumbnail is truncated or corrupt");
    // Keeps what follows the last slash, or the whole path when it has none: sets/mars.q1q becomes
    // mars.q1q, and mars after the next step.
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    // The length test leaves a file called just .q1q its name, which would otherwise be empty. The
    // comparison minds case, so MARS.Q1Q keeps its ending.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".q1q") == 0) name.resize(name.size() - 4);
    if (!thumbnailOut.empty()) {
        if (!thumbnail.present || thumbnail.raw) return Fail(path + ": no JPEG thumbnail to extract");
        if (!WriteFileAtomically(thumbnailOut, thumbnail.bytes.data(), thumbnail.bytes.size(), error))
            return Fail(error);
    }
    // One JSON document: the action (playable with --play), the name and the thumbnail's facts.
    Action action;
    action.items = ItemsFromSettings(settings);
    // The action's text is parsed back into an object so that the name and the thumbnail can be
    // added beside its own keys.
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
