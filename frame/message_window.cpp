// The Linux form: the editor library's message box (Qt) when a display can be
// opened; problems on standard error.
#include "frame/message_window.h"

#include <cstdio>

#include "editor/display.h"
#include "editor/editor_entry.h"
#include "frame/editor_library.h"

namespace orbivane {

bool ShowMessageWindow(const char* title, const char* text, const char* button, MessageKind kind) {
    if (!editor::DisplayAvailable()) return false;
    std::string error;
    const auto show = reinterpret_cast<OrbivaneShowMessageProc>(EditorLibrarySymbol(kMessageEntryName, error));
    return show != nullptr && show(title, text, button, kind == MessageKind::kAbout ? 1 : 0) == kEditorAccepted;
}

void ReportProblem(const std::string& problem) { std::fprintf(stderr, "Orbivane: %s\n", problem.c_str()); }

}  // namespace orbivane
