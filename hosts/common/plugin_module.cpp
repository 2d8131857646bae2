/*
 * Turns a module file into a PluginModule that is ready to call. The property list is parsed first
 * because it supplies the entry name that the symbol lookup needs; the terminology comes last and
 * is optional. The library handle stays open while the PluginModule lives, and the destructor
 * closes it.
 */
#include "hosts/common/plugin_module.h"

#include <cstdint>

#include "hosts/common/module_library.h"

namespace orbivane::host {

PluginModule::~PluginModule() { CloseModuleLibrary(library); }

std::string DefaultModulePath() {
    const std::string folder = ExecutableFolder();
    // The file name is appended without a separator, so a folder that is not empty must end with
    // one.
    return (folder.empty() ? std::string("./") : folder) + "Orbivane.8bf";
}

bool LoadPluginModule(const std::string& path, PluginModule& module, std::string& error) {
    std::string why;
    module.library = OpenModuleLibrary(path, why);
    if (!module.library) {
        error = path + ": cannot load the module (" + why + ")";
        return false;
    }
    // When a later step fails, the handle stays in module.library for the destructor to close.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    ResourceForm form = ResourceForm::Symbols;
    if (!ModuleLibraryResource(module.library, "PiPL", data, size, form)) {
        error = path + ": the module has no property list";
        return false;
    }
    std::optional<PiPLInfo> pipl = ParsePiPL(data, size, error, form);
    if (!pipl) {
        error = path + ": " + error;
        return false;
    }
    if (pipl->kind != "8BFM") {
        error = path + ": the module is not a filter (kind '" + pipl->kind + "')";
        return false;
    }
    if (pipl->entryName.empty()) {
        error = path + ": the module names no entry point";
        return false;
    }
    module.entry =
        reinterpret_cast<hostapi::PluginMainProc>(ModuleLibrarySymbol(module.library, pipl->entryName.c_str()));
    if (!module.entry) {
        error = path + ": entry point " + pipl->entryName + " not found";
        return false;
    }
    module.pipl = *pipl;
    // A module without terminology still loads, with the field left empty; terminology that is
    // present but malformed fails the load.
    if (ModuleLibraryResource(module.library, "AETE", data, size, form)) {
        std::optional<Terminology> t = ParseAETE(data, size, error, form);
        if (!t) {
            error = path + ": " + error;
            return false;
        }
        module.terminology = *t;
    }
    return true;
}

}  // namespace orbivane::host
