#include "frame/run_editor.h"

#include <cstdio>
#include <string>

#include "editor/display.h"
#include "editor/editor_entry.h"
#include "frame/editor_library.h"
#include "frame/host_services.h"
#include "frame/plugin_globals.h"
#include "frame/real_clouds.h"

namespace orbivane {
namespace {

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
    const auto show = reinterpret_cast<OrbivaneShowEditorProc>(EditorLibrarySymbol(kEditorEntryName, error));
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
