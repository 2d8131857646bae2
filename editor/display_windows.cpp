// On Windows a desktop is always there to show a window on.
#include "editor/display.h"

namespace orbivane::editor {

bool DisplayAvailable() { return true; }

}  // namespace orbivane::editor
