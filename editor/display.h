// Whether a window can be shown in this process: Qt ends a process that asks
// for a display it cannot open, so every host checks first.
#pragma once

namespace orbivane::editor {

constexpr const char* kNoDisplayMessage = "no display: set DISPLAY, or QT_QPA_PLATFORM=offscreen";

// DISPLAY or WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM names a platform (offscreen, for instance).
bool DisplayAvailable();

}  // namespace orbivane::editor
