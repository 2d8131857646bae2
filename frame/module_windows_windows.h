// Windows only: what every window of the module's own needs, the frame's
// messages and the editor's dialogs alike.
#pragma once

#include <windows.h>

namespace orbivane {

// The module this code is in (the dialogs' instance), found by an address inside it.
HINSTANCE ThisModule();

// Moves a window (resized to width x height when both are above 0) so that it
// is centred over its owner when the owner shows, else over the owner's
// screen, and kept within that screen's work area.
void CentreOverOwner(HWND window, int width = 0, int height = 0);

}  // namespace orbivane
