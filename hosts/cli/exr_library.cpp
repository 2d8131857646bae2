// SaveExr for the program: OrbivaneExr.so, beside the program, opened on first use.
#include <dlfcn.h>

#include <mutex>

#include "hosts/cli/exr_file.h"
#include "hosts/common/plugin_module.h"

namespace orbivane::cli {

bool SaveExr(const std::string& path, const host::HostImage& image, std::string& error) {
    // Files may be written from several threads at once; the first opens the library.
    static std::mutex opening;
    static WriteExrEntry write = nullptr;
    std::unique_lock<std::mutex> lock(opening);
    if (write == nullptr) {
        std::string library = host::DefaultModulePath();
        library = library.substr(0, library.rfind('/') + 1) + kExrLibraryName;
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle == nullptr) {
            const char* why = dlerror();
            error = path + ": the OpenEXR writer cannot be loaded (" + (why != nullptr ? why : library) + ")";
            return false;
        }
        write = reinterpret_cast<WriteExrEntry>(dlsym(handle, kWriteExrSymbol));
        if (write == nullptr) return error = library + ": no " + kWriteExrSymbol, false;
    }
    lock.unlock();
    return write(path, image, error);
}

}  // namespace orbivane::cli
