// Windows only: the DPI calls of newer systems, looked up at run time so that
// the module still loads where they are missing (there every window is 96 DPI,
// or scaled by the system).
#pragma once

#include <windows.h>

namespace orbivane::editor {

// The calling thread is per-monitor DPI aware (version 2) while this lives,
// where the system knows it; the thread's awareness before is put back.
class PerMonitorDpiScope {
public:
    PerMonitorDpiScope();
    ~PerMonitorDpiScope();
    PerMonitorDpiScope(const PerMonitorDpiScope&) = delete;
    PerMonitorDpiScope& operator=(const PerMonitorDpiScope&) = delete;

private:
    DPI_AWARENESS_CONTEXT before_ = nullptr;
};

// The window's DPI (the system's where the window's is not known).
int WindowDpi(HWND window);
// The window rectangle around a client rectangle at a DPI.
void FrameForClient(RECT& rect, DWORD style, DWORD extendedStyle, int dpi);

}  // namespace orbivane::editor
