// Windows: a plain top-level window; its messages are handled by whatever
// modal loop runs while the module shows a window.
#include <windows.h>

#include "hosts/test_host/host_window.h"

namespace orbivane::host {

std::intptr_t MakeHostWindow(bool activate) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    type.lpszClassName = L"OrbivaneTestHost";
    RegisterClassW(&type);
    HWND window = CreateWindowExW(0, type.lpszClassName, L"Orbivane test host", WS_OVERLAPPEDWINDOW, 60, 60, 720, 520,
                                  nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 0;
    ShowWindow(window, activate ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    return reinterpret_cast<std::intptr_t>(window);
}

}  // namespace orbivane::host
