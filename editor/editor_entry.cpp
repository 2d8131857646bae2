#include "editor/editor_entry.h"

#include <new>

#include "editor/show_editor.h"

extern "C" __attribute__((visibility("default"))) std::int32_t OrbivaneShowEditor(orbivane::PlanetSettings* settings,
                                                                                  const OrbivaneEditorHost* host) {
    using namespace orbivane::editor;
    if (settings == nullptr || host == nullptr) return kEditorFailed;
    try {
        EditorHost editorHost;
        editorHost.floatImage = host->floatImage != 0;
        if (host->cloudImageAvailable != nullptr) {
            editorHost.cloudImageAvailable = [host] { return host->cloudImageAvailable(host->context) != 0; };
        }
        switch (ShowEditor(*settings, editorHost)) {
            case EditorOutcome::Accepted: return kEditorAccepted;
            case EditorOutcome::Cancelled: return kEditorCancelled;
            case EditorOutcome::NoDisplay: return kEditorNoDisplay;
        }
    } catch (...) {
    }
    return kEditorFailed;
}
