/*
 * Finds the editor library in the directory of the module that contains this code, loads it on the
 * first request and looks up symbols in it.
 */
#include "frame/editor_library.h"

#include <dlfcn.h>

#include "editor/editor_entry.h"

namespace orbivane {

void* EditorLibrarySymbol(const char* name, std::string& error) {
    static void* library = nullptr;
    // Set only by a successful load, so a failed one is tried again at the next call.
    if (library == nullptr) {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&EditorLibrarySymbol), &info) == 0 || info.dli_fname == nullptr) {
            error = "the module cannot find its own file";
            return nullptr;
        }
        std::string path = info.dli_fname;
        const std::size_t slash = path.rfind('/');
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kEditorLibraryName;
        // RTLD_NODELETE keeps the code mapped, so symbols already handed out stay valid.
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (library == nullptr) {
            const char* why = dlerror();
            error = "the editor cannot be loaded (" + std::string(why != nullptr ? why : path) + ")";
            return nullptr;
        }
    }
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) error = std::string(kEditorLibraryName) + ": no " + name;
    return symbol;
}

}  // namespace orbivane
