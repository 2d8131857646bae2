// Whether a window can be shown in this process: Qt ends a process that asks
// for a display it cannot open, so every host checks first.
#pragma once

namespace orbivane::editor {

constexpr const char* kNoDisplayMessage = "no display: set DISPLAY, or QT_QPA_PLATFORM=offscreen";

// QT_QPA_PLATFORM names a platform other than X (offscreen, for instance), the
// X server DISPLAY names accepts a connection, or WAYLAND_DISPLAY is set.
bool DisplayAvailable();

}  // namespace orbivane::editor
