#include "frame/run_editor.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "editor/display.h"
#include "editor/editor_entry.h"
#include "frame/host_services.h"
#include "frame/plugin_globals.h"
#include "frame/real_clouds.h"

namespace orbivane {
namespace {

// The editor library beside this module, loaded on first use and kept.
OrbivaneShowEditorProc EditorEntry(std::string& error) {
    static OrbivaneShowEditorProc entry = nullptr;
    if (entry != nullptr) return entry;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&RunEditor), &info) == 0 || info.dli_fname == nullptr) {
        error = "the module cannot find its own file";
        return nullptr;
    }
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kEditorLibraryName;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        const char* why = dlerror();
        error = "the editor cannot be loaded (" + std::string(why != nullptr ? why : path) + ")";
        return nullptr;
    }
    entry = reinterpret_cast<OrbivaneShowEditorProc>(dlsym(library, kEditorEntryName));
    if (entry == nullptr) error = path + ": not the editor library";
    return entry;
}

void ReportEditorProblem(const std::string& problem) {
    std::fprintf(stderr, "Orbivane: %s\n", problem.c_str());
    SetResult(hostapi::kErrReportedToUser);
}

}  // namespace

bool RunEditor() {
    if (!editor::DisplayAvailable()) {
        ReportEditorProblem(editor::kNoDisplayMessage);
        return false;
    }
    std::string error;
    const OrbivaneShowEditorProc show = EditorEntry(error);
    if (show == nullptr) {
        ReportEditorProblem(error);
        return false;
    }
    OrbivaneEditorHost host{};
    host.floatImage = !Is8Bit() && !Is16Bit() ? 1 : 0;
    host.cloudImageAvailable = [](void*) -> std::int32_t { return CloudImageAvailable(*Settings) ? 1 : 0; };
    switch (show(Settings, &host)) {
        case kEditorAccepted: return true;
        case kEditorCancelled: return false;
        case kEditorNoDisplay: ReportEditorProblem(editor::kNoDisplayMessage); return false;
        default: SetResult(hostapi::kMemFullErr); return false;
    }
}

}  // namespace orbivane
