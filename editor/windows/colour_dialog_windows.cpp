#include "editor/windows/colour_dialog_windows.h"

#include <colordlg.h>
#include <commdlg.h>

#include <algorithm>

#include "base/wide_path.h"

namespace orbivane::editor {
namespace {

// The dialog has no word for a colour change: its red, green and blue boxes
// always show the colour it shows, and are read this often.
constexpr UINT_PTR kWatchTimer = 0x4F56;
constexpr UINT kWatchMilliseconds = 40;
constexpr int kBesideGap = 8;

// The custom colours, white until the user sets them.
COLORREF* CustomColours() {
    static COLORREF colours[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                   RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                   RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                   RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    return colours;
}

COLORREF ColourRef(const std::array<std::uint16_t, 3>& colour) {
    return RGB(colour[0] >> 8, colour[1] >> 8, colour[2] >> 8);
}

std::array<std::uint16_t, 3> ChipColour(COLORREF colour) {
    return {static_cast<std::uint16_t>(GetRValue(colour) << 8), static_cast<std::uint16_t>(GetGValue(colour) << 8),
            static_cast<std::uint16_t>(GetBValue(colour) << 8)};
}

// The open dialog's watch over its colour.
struct ColourWatch {
    HWND owner = nullptr;
    std::wstring title;
    std::array<std::uint16_t, 3>* colour = nullptr;
    const std::function<void(const std::array<std::uint16_t, 3>&)>* follow = nullptr;
    COLORREF told = 0;       // the colour follow last heard of (at first, the one the dialog opened with)
    bool toldOther = false;  // follow has been told a colour
};
ColourWatch* watching = nullptr;

// The colour the dialog's red, green and blue boxes show; false while one is
// not a number (the user is typing).
bool ShownColour(HWND dialog, COLORREF& shown) {
    int rgb[3] = {};
    for (int i = 0; i < 3; ++i) {
        BOOL number = FALSE;
        const UINT value = GetDlgItemInt(dialog, COLOR_RED + i, &number, FALSE);
        if (!number) return false;
        rgb[i] = static_cast<int>(std::min(value, 255u));
    }
    shown = RGB(rgb[0], rgb[1], rgb[2]);
    return true;
}

void Watch(HWND dialog, ColourWatch& watch) {
    COLORREF shown = 0;
    if (!ShownColour(dialog, shown) || shown == watch.told) return;
    watch.told = shown;
    watch.toldOther = true;
    *watch.colour = ChipColour(shown);
    if (*watch.follow) (*watch.follow)(*watch.colour);
}

// At the owner's right, top to top; at its left when the screen has no room
// there; kept on the owner's screen.
void PlaceBeside(HWND dialog, HWND owner) {
    if (owner == nullptr || !IsWindowVisible(owner) || IsIconic(owner)) return;
    RECT frame{}, around{};
    GetWindowRect(dialog, &frame);
    GetWindowRect(owner, &around);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const int x = around.right + kBesideGap + width <= work.right
                      ? around.right + kBesideGap
                      : std::max(static_cast<int>(work.left), static_cast<int>(around.left) - width - kBesideGap);
    const int y = std::clamp(static_cast<int>(around.top), static_cast<int>(work.top),
                             std::max(static_cast<int>(work.top), static_cast<int>(work.bottom) - height));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Nothing thrown leaves the hook: it runs inside the system's dialog code.
UINT_PTR CALLBACK ColourHook(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    ColourWatch* watch = watching;
    if (watch == nullptr) return 0;
    try {
        switch (message) {
            case WM_INITDIALOG:
                SetWindowTextW(dialog, watch->title.c_str());
                PlaceBeside(dialog, watch->owner);
                SetTimer(dialog, kWatchTimer, kWatchMilliseconds, nullptr);
                return TRUE;
            case WM_TIMER:
                if (wParam != kWatchTimer) return 0;
                Watch(dialog, *watch);
                return TRUE;
            case WM_DESTROY: KillTimer(dialog, kWatchTimer); return 0;
            default: break;
        }
    } catch (...) {
    }
    return 0;
}

}  // namespace

bool ColourDialogOpenWindows() { return watching != nullptr; }

bool PickColourWindows(HWND owner, const std::string& prompt, std::array<std::uint16_t, 3>& colour,
                       const std::function<void(const std::array<std::uint16_t, 3>&)>& follow) {
    if (watching != nullptr) return false;
    const std::array<std::uint16_t, 3> before = colour;
    ColourWatch watch;
    watch.owner = owner != nullptr && IsWindow(owner) ? owner : nullptr;
    watch.title = WidePath(prompt);
    watch.colour = &colour;
    watch.follow = &follow;
    watch.told = ColourRef(colour);
    CHOOSECOLORW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = watch.owner;
    dialog.rgbResult = watch.told;
    dialog.lpCustColors = CustomColours();
    dialog.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR | CC_ENABLEHOOK;
    dialog.lpfnHook = ColourHook;
    watching = &watch;
    const bool chosen = ChooseColorW(&dialog) != FALSE;
    watching = nullptr;
    if (chosen) {
        colour = ChipColour(dialog.rgbResult);
        return true;
    }
    colour = before;
    if (watch.toldOther && follow) follow(colour);
    return false;
}

}  // namespace orbivane::editor
