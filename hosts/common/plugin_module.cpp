#include "hosts/common/plugin_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

#include "hostapi/resource_layout.h"

namespace orbivane::host {

PluginModule::~PluginModule() {
    if (library) dlclose(library);
}

std::string DefaultModulePath() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "Orbivane.8bf";
    path[n] = '\0';
    std::string exe(path);
    const std::size_t slash = exe.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/Orbivane.8bf";
}

namespace {
bool Resource(void* library, const char* name, const char* sizeName, const std::uint8_t*& data, std::size_t& size) {
    data = static_cast<const std::uint8_t*>(dlsym(library, name));
    const auto* n = static_cast<const std::uint32_t*>(dlsym(library, sizeName));
    if (!data || !n) return false;
    size = *n;
    return true;
}
}  // namespace

bool LoadPluginModule(const std::string& path, PluginModule& module, std::string& error) {
    module.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.library) {
        const char* why = dlerror();
        error = path + ": cannot load the module (" + (why ? why : "unknown reason") + ")";
        return false;
    }
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (!Resource(module.library, hostapi::kPiPLSymbol, hostapi::kPiPLSizeSymbol, data, size)) {
        error = path + ": the module has no property list";
        return false;
    }
    std::optional<PiPLInfo> pipl = ParsePiPL(data, size, error);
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
    module.entry = reinterpret_cast<hostapi::PluginMainProc>(dlsym(module.library, pipl->entryName.c_str()));
    if (!module.entry) {
        error = path + ": entry point " + pipl->entryName + " not found";
        return false;
    }
    module.pipl = *pipl;
    if (Resource(module.library, hostapi::kAETESymbol, hostapi::kAETESizeSymbol, data, size)) {
        std::optional<Terminology> t = ParseAETE(data, size, error);
        if (!t) {
            error = path + ": " + error;
            return false;
        }
        module.terminology = *t;
    }
    return true;
}

}  // namespace orbivane::host
