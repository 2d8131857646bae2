// On Windows the editor's view is inside the module: its entry is a function
// of the module's own. Nothing else is looked up (messages have windows of
// the module's own, frame/message_window_windows.cpp).
#include <cstring>

#include "editor/windows/editor_entry_windows.h"
#include "frame/editor_library.h"

namespace orbivane {

void* EditorLibrarySymbol(const char* name, std::string& error) {
    if (name != nullptr && std::strcmp(name, kEditorEntryName) == 0)
        return reinterpret_cast<void*>(&OrbivaneShowEditorWindow);
    error = std::string("the module has no ") + (name != nullptr ? name : "entry of that name");
    return nullptr;
}

}  // namespace orbivane
