/*
 * Asks user32.dll by name for the per-monitor DPI functions at each use and takes the older
 * system-wide call where the name is missing, so callers need no version check.
 */
#include "editor/windows/dpi_windows.h"

namespace orbivane::editor {
namespace {

template <typename F>
F User32(const char* name) {
    // The handle comes without a reference added, so there is nothing to release.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 != nullptr ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
using DpiForWindow = UINT(WINAPI*)(HWND);
using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

}  // namespace

PerMonitorDpiScope::PerMonitorDpiScope() {
    // The setter returns the thread's previous context, or null when it fails; null tells the
    // destructor to put nothing back, which must happen on this same thread.
    if (const auto set = User32<SetContext>("SetThreadDpiAwarenessContext"))
        before_ = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

PerMonitorDpiScope::~PerMonitorDpiScope() {
    if (before_ == nullptr) return;
    if (const auto set = User32<SetContext>("SetThreadDpiAwarenessContext")) set(before_);
}

int WindowDpi(HWND window) {
    // GetDpiForWindow gives 0 for an invalid window, which then gets the screen's DPI.
    if (const auto forWindow = User32<DpiForWindow>("GetDpiForWindow"))
        if (const UINT dpi = forWindow(window); dpi > 0) return static_cast<int>(dpi);
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

void FrameForClient(RECT& rect, DWORD style, DWORD extendedStyle, int dpi) {
    if (const auto adjust = User32<AdjustForDpi>("AdjustWindowRectExForDpi"))
        if (adjust(&rect, style, FALSE, extendedStyle, static_cast<UINT>(dpi))) return;
    AdjustWindowRectEx(&rect, style, FALSE, extendedStyle);
}

}  // namespace orbivane::editor
