// Windows: the common colour dialog, titled with the plug-in's prompt (the
// dialog's hook sets the title as it opens), with the custom colours kept for
// the whole run of the host.
#include <windows.h>
// After windows.h, which it needs.
#include <commdlg.h>

#include "base/wide_path.h"
#include "hosts/common/colour_picker.h"

namespace orbivane::host {
namespace {

std::wstring gTitle;

UINT_PTR CALLBACK TitleHook(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG && !gTitle.empty()) SetWindowTextW(dialog, gTitle.c_str());
    return 0;  // the dialog's own handling goes on
}

// The plug-in's modal window when one is up (the owner of a modal dialog is
// the window the user is in: the dialog disables it while it is up and gives
// it back enabled), else the host's window.
HWND Owner(std::intptr_t hostWindow) {
    const HWND active = GetActiveWindow();
    if (active != nullptr && IsWindowVisible(active) && IsWindowEnabled(active)) return active;
    const auto host = reinterpret_cast<HWND>(hostWindow);
    return host != nullptr && IsWindow(host) ? host : nullptr;
}

}  // namespace

bool HostPicksColours() { return true; }

bool PickHostColour(const std::string& prompt, std::uint8_t rgb[3], std::intptr_t hostWindow) {
    static COLORREF custom[16] = {};
    for (COLORREF& c : custom)
        if (c == 0) c = RGB(255, 255, 255);
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = Owner(hostWindow);
    choose.rgbResult = RGB(rgb[0], rgb[1], rgb[2]);
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR | CC_ENABLEHOOK;
    choose.lpfnHook = TitleHook;
    gTitle = WidePath(prompt);
    const bool chosen = ChooseColorW(&choose) != FALSE;
    gTitle.clear();
    if (!chosen) return false;
    rgb[0] = GetRValue(choose.rgbResult);
    rgb[1] = GetGValue(choose.rgbResult);
    rgb[2] = GetBValue(choose.rgbResult);
    return true;
}

}  // namespace orbivane::host
