// The editor dialog, run modally at start when ShowDialog is set.
#pragma once

namespace orbivane {

// True when the user accepted (OK), false when the editor was cancelled.
bool RunEditor();

}  // namespace orbivane
