#include "frame/run_editor.h"

namespace orbivane {

// The module has no editor window yet: a run that asks for the dialog goes on
// as if OK had been pressed, with the settings as they stand.
bool RunEditor() { return true; }

}  // namespace orbivane
