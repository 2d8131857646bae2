// StartAnimation for the program: OrbivaneAnimation.so, beside the program,
// opened on first use.
#include <dlfcn.h>

#include "export/animation_encoders.h"
#include "hosts/common/plugin_module.h"

namespace orbivane {

// The entry point is kept in a static after the first success, so later calls go straight to it. A
// failed attempt leaves it null, and the next call tries again.
std::unique_ptr<AnimationEncoder> StartAnimation(AnimationContainer container, const std::string& writeTo,
                                                 const std::string& path, const AnimationFormat& format,
                                                 std::string& error) {
    static StartAnimationEntry start = nullptr;
    if (start == nullptr) {
        std::string library = host::DefaultModulePath();
        // Keeps the directory with its trailing slash and replaces only the file name.
        library = library.substr(0, library.rfind('/') + 1) + kAnimationLibraryName;
        // RTLD_NOW makes unresolved symbols fail here, where they can be reported. RTLD_NODELETE
        // keeps the library's code mapped, which the stored pointer relies on.
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handle == nullptr) {
            const char* why = dlerror();
            error = path + ": the animation encoders cannot be loaded (" + (why != nullptr ? why : library) + ")";
            return nullptr;
        }
        start = reinterpret_cast<StartAnimationEntry>(dlsym(handle, kStartAnimationSymbol));
        if (start == nullptr) return error = library + ": no " + kStartAnimationSymbol, nullptr;
    }
    return std::unique_ptr<AnimationEncoder>(start(container, writeTo, path, format, error));
}

}  // namespace orbivane
