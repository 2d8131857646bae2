#include "frame/run_editor.h"

#include <cstdio>
#include <new>

#include "editor/show_editor.h"
#include "frame/host_services.h"
#include "frame/plugin_globals.h"
#include "frame/real_clouds.h"

namespace orbivane {

bool RunEditor() {
    editor::EditorHost host;
    host.floatImage = !Is8Bit() && !Is16Bit();
    host.cloudImageAvailable = [] { return CloudImageAvailable(*Settings); };
    editor::EditorOutcome outcome = editor::EditorOutcome::Cancelled;
    try {
        outcome = editor::ShowEditor(*Settings, host);
    } catch (const std::bad_alloc&) {
        SetResult(hostapi::kMemFullErr);
        return false;
    } catch (...) {
        SetResult(hostapi::kErrReportedToUser);
        return false;
    }
    if (outcome == editor::EditorOutcome::NoDisplay) {
        std::fprintf(stderr, "Orbivane: %s\n", editor::kNoDisplayMessage);
        SetResult(hostapi::kErrReportedToUser);
        return false;
    }
    return outcome == editor::EditorOutcome::Accepted;
}

}  // namespace orbivane
