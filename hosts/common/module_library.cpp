// Loading a filter module on Linux: dlopen, and its resources as the exported
// byte arrays "<type>_16000" with their sizes beside them.
#include "hosts/common/module_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace orbivane::host {

void* OpenModuleLibrary(const std::string& path, std::string& error) {
    // RTLD_NOW makes a missing function fail here with a reason, not in the middle of a run;
    // RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        error = why ? why : "unknown reason";
    }
    return library;
}

void CloseModuleLibrary(void* library) {
    if (library) dlclose(library);
}

void* ModuleLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

bool ModuleLibraryResource(void* library, const char* type, const std::uint8_t*& data, std::size_t& size,
                           ResourceForm& form) {
    const std::string name = std::string(type) + "_16000";
    data = static_cast<const std::uint8_t*>(dlsym(library, name.c_str()));
    const auto* n = static_cast<const std::uint32_t*>(dlsym(library, (name + "_size").c_str()));
    // Both symbols are needed: "PiPL" looks up PiPL_16000 and PiPL_16000_size. The bytes belong to
    // the library, so they last only while it stays loaded.
    if (!data || !n) return false;
    size = *n;
    form = ResourceForm::Symbols;
    return true;
}

std::string ExecutableFolder() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string exe(path, static_cast<std::size_t>(n));
    const std::size_t slash = exe.find_last_of('/');
    // Keeps the slash: "/opt/tools/run" gives "/opt/tools/".
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

}  // namespace orbivane::host
