/*
 * Finds the module's own handle and places its windows: centred over a visible, unminimised owner,
 * or else over the screen's work area, and then held inside that work area.
 */
#include "frame/module_windows_windows.h"

#include <algorithm>

namespace orbivane {

HINSTANCE ThisModule() {
    static const char here = 0;
    HMODULE module = nullptr;
    // A static's address identifies the module whatever file it was loaded from, and leaving the
    // reference count unchanged means the handle needs no FreeLibrary.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&here), &module);
    return module;
}

void CentreOverOwner(HWND window, int width, int height) {
    const bool resize = width > 0 && height > 0;
    if (!resize) {
        RECT self{};
        GetWindowRect(window, &self);
        width = self.right - self.left, height = self.bottom - self.top;
    }
    const HWND owner = GetWindow(window, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT around = monitor.rcWork;
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);
    const RECT& work = monitor.rcWork;
    // With a work area from 0 to 1920, an owner from 1700 to 1900 and a width of 400, the centred
    // 1600 becomes 1520. The inner max keeps clamp's bounds in order when the window is wider than
    // the work area, and pins it to the left edge.
    const int x = std::clamp(static_cast<int>((around.left + around.right - width) / 2), static_cast<int>(work.left),
                             std::max(static_cast<int>(work.left), static_cast<int>(work.right - width)));
    const int y = std::clamp(static_cast<int>((around.top + around.bottom - height) / 2), static_cast<int>(work.top),
                             std::max(static_cast<int>(work.top), static_cast<int>(work.bottom - height)));
    SetWindowPos(window, nullptr, x, y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | (resize ? 0u : static_cast<UINT>(SWP_NOSIZE)));
}

}  // namespace orbivane
