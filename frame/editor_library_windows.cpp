// The editor's Windows view does not exist yet: a run that needs the editor
// ends with this error, and the host's image is left as it was.
#include "frame/editor_library.h"

namespace orbivane {

void* EditorLibrarySymbol(const char*, std::string& error) {
    error = "the editor is not available in this build";
    return nullptr;
}

}  // namespace orbivane
