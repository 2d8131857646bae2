// The test host's colour dialog (hosts/common/colour_picker_windows.cpp) on its
// own, for tests/windows/editor_windows.sh: a host window, and with --over a
// window of the plug-in's over it (owned by it, active, the host's window
// disabled as a modal window leaves it), then the dialog on a colour. Prints
// "chosen: R,G,B" or "cancelled".
//   colour-pick-check.exe PROMPT R,G,B [--over]
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "hosts/common/colour_picker.h"

namespace {

HWND Window(const wchar_t* title, HWND owner, int x, int y) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = instance;
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    type.lpszClassName = L"OrbivaneColourCheck";
    RegisterClassW(&type);
    HWND window = CreateWindowExW(0, type.lpszClassName, title, WS_OVERLAPPEDWINDOW, x, y, 500, 380, owner, nullptr,
                                  instance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned r = 0, g = 0, b = 0;
    if (argc < 3 || std::sscanf(argv[2], "%u,%u,%u", &r, &g, &b) != 3) {
        std::fprintf(stderr, "usage: colour-pick-check PROMPT R,G,B [--over]\n");
        return 2;
    }
    HWND host = Window(L"Colour check host", nullptr, 40, 40);
    if (argc > 3 && std::strcmp(argv[3], "--over") == 0) {
        HWND over = Window(L"Colour check plug-in", host, 120, 120);
        EnableWindow(host, FALSE);
        SetActiveWindow(over);
    }
    std::uint8_t rgb[3] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    if (orbivane::host::PickHostColour(argv[1], rgb, reinterpret_cast<std::intptr_t>(host)))
        std::printf("chosen: %u,%u,%u\n", rgb[0], rgb[1], rgb[2]);
    else
        std::printf("cancelled\n");
    std::printf("host window %s\n", IsWindowEnabled(host) ? "enabled" : "disabled");
    return 0;
}
