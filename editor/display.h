// Whether a window can be shown in this process: Qt ends a process that asks
// for a display it cannot open, so every host checks first.
#pragma once

namespace orbivane::editor {

#ifdef _WIN32
constexpr const char* kNoDisplayMessage = "no desktop: the editor's window cannot be shown in this session";
#else
constexpr const char* kNoDisplayMessage = "no display: set DISPLAY, or QT_QPA_PLATFORM=offscreen";
#endif

// Linux: QT_QPA_PLATFORM names a platform other than X (offscreen, for
// instance), the X server DISPLAY names accepts a connection, or
// WAYLAND_DISPLAY is set. Windows: the process's window station is visible.
bool DisplayAvailable();

}  // namespace orbivane::editor
