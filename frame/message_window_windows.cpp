// The Windows form: a modal dialog of the module's own, built in memory, owned
// by the module's window over the host's when one is up (the editor), else by
// the host's window, else by the active window, else none: a warning icon, the
// text and the one button, or the About box's name and version, text and
// libraries with the one button for the maker's web site (Return and Escape close it). The text is UTF-8,
// shown as UTF-16. Where the process's window station is not visible (a
// service, a session without a desktop) nothing is shown and the caller writes
// the message on standard error instead; so does a dialog that cannot be made.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/wide_path.h"
#include "editor/display.h"
#include "frame/dialog_builder_windows.h"
#include "frame/host_services.h"
#include "frame/message_window.h"
#include "frame/module_windows_windows.h"

namespace orbivane {
namespace {

constexpr WORD kIconId = 10, kHeadingId = 11, kTextId = 12, kLibrariesId = 13, kWebButtonId = 100;
constexpr std::size_t kMostButtons = 2;
constexpr const char* kLibraries =
    "Built with Highway (Apache 2.0), and with the mingw-w64 runtime and its winpthreads library (ZPL 2.1 and MIT "
    "licences).";

struct Button {
    WORD id;
    std::wstring label;
};

// What the dialog shows, and the bold font of the About box's heading.
struct MessageDialog {
    MessageKind kind = MessageKind::kWarning;
    std::wstring heading, text, libraries;
    std::vector<Button> buttons;
    WORD defaultButton = IDCANCEL;
    HFONT headingFont = nullptr;

    MessageDialog() = default;
    MessageDialog(const MessageDialog&) = delete;
    MessageDialog& operator=(const MessageDialog&) = delete;
    ~MessageDialog() {
        if (headingFont != nullptr) DeleteObject(headingFont);
    }
};

// A window of the module's own up over the host's (the editor) owns the
// message: a modal window gives its owner back enabled when it closes, which
// must not be the host's window while the editor still holds it disabled.
HWND Owner() {
    const auto host = reinterpret_cast<HWND>(OwnerWindow());
    const HWND active = GetActiveWindow();
    if (host == nullptr || !IsWindow(host)) return active;
    if (active != nullptr && active != host && IsWindowVisible(active) && GetWindow(active, GW_OWNER) == host)
        return active;
    return host;
}

// Dialog units to pixels for this dialog's font.
SIZE Units(HWND dialog, int x, int y) {
    RECT r{0, 0, x, y};
    MapDialogRect(dialog, &r);
    return SIZE{r.right, r.bottom};
}

SIZE TextSize(HDC dc, HFONT font, const std::wstring& text, int width, bool wrap) {
    RECT r{0, 0, width, 0};
    const HGDIOBJ old = SelectObject(dc, font);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE));
    SelectObject(dc, old);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void Place(HWND dialog, WORD id, int x, int y, int width, int height) {
    SetWindowPos(GetDlgItem(dialog, id), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Centred over the owner when it shows, else on its screen; kept on that screen.
void PlaceDialog(HWND dialog, int clientWidth, int clientHeight) {
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
    CentreOverOwner(dialog, frame.right - frame.left, frame.bottom - frame.top);
}

// Sizes and places the controls for their texts in the dialog's font.
void Lay(HWND dialog, MessageDialog& m) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    const SIZE margin = Units(dialog, 7, 7), gap = Units(dialog, 4, 4), button = Units(dialog, 50, 14);
    const bool about = m.kind == MessageKind::kAbout;
    const int column = Units(dialog, about ? 250 : 210, 0).cx;
    HDC dc = GetDC(dialog);
    int left = margin.cx, y = margin.cy, iconBottom = 0;
    if (!about) {
        const int side = GetSystemMetrics(SM_CXICON);
        Place(dialog, kIconId, margin.cx, margin.cy, side, side);
        SendDlgItemMessageW(dialog, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_WARNING)), 0);
        left += side + margin.cx;
        iconBottom = margin.cy + side;
    } else {
        LOGFONTW bold{};
        GetObjectW(font, sizeof bold, &bold);
        bold.lfWeight = FW_BOLD;
        bold.lfHeight = bold.lfHeight * 5 / 4;
        m.headingFont = CreateFontIndirectW(&bold);
        const HFONT headingFont = m.headingFont != nullptr ? m.headingFont : font;
        SendDlgItemMessageW(dialog, kHeadingId, WM_SETFONT, reinterpret_cast<WPARAM>(headingFont), FALSE);
        const int h = TextSize(dc, headingFont, m.heading, column, true).cy;
        Place(dialog, kHeadingId, left, y, column, h);
        y += h + gap.cy;
    }
    const int textHeight = TextSize(dc, font, m.text, column, true).cy;
    Place(dialog, kTextId, left, y, column, textHeight);
    y += textHeight;
    if (about) {
        y += gap.cy * 2;
        const int h = TextSize(dc, font, m.libraries, column, true).cy;
        Place(dialog, kLibrariesId, left, y, column, h);
        y += h;
    }
    y = std::max(y, iconBottom) + margin.cy;
    // No allocation here: this runs inside the system's dialog code, which no exception may cross.
    const std::size_t buttons = std::min(m.buttons.size(), kMostButtons);
    int widths[kMostButtons] = {};
    int row = 0;
    for (std::size_t i = 0; i < buttons; ++i) {
        widths[i] = std::max(static_cast<int>(button.cx),
                             static_cast<int>(TextSize(dc, font, m.buttons[i].label, 0, false).cx + 2 * margin.cx));
        row += widths[i] + (i > 0 ? gap.cx : 0);
    }
    ReleaseDC(dialog, dc);
    const int clientWidth = std::max(left + column + margin.cx, row + 2 * margin.cx);
    int x = clientWidth - margin.cx - row;
    for (std::size_t i = 0; i < buttons; ++i) {
        Place(dialog, m.buttons[i].id, x, y, widths[i], button.cy);
        x += widths[i] + gap.cx;
    }
    PlaceDialog(dialog, clientWidth, y + button.cy + margin.cy);
}

INT_PTR CALLBACK MessageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto& m = *reinterpret_cast<MessageDialog*>(lParam);
            SetDlgItemTextW(dialog, kHeadingId, m.heading.c_str());
            SetDlgItemTextW(dialog, kTextId, m.text.c_str());
            SetDlgItemTextW(dialog, kLibrariesId, m.libraries.c_str());
            Lay(dialog, m);
            SendMessageW(dialog, DM_SETDEFID, m.defaultButton, 0);
            const HWND focused = GetDlgItem(dialog, m.defaultButton);
            SetFocus(focused != nullptr ? focused : dialog);
            return FALSE;  // the focus is set
        }
        case WM_COMMAND: {
            const WORD id = LOWORD(wParam);
            if (id == IDOK || id == IDCANCEL || id == kWebButtonId) {
                EndDialog(dialog, id);
                return TRUE;
            }
            break;
        }
        default: break;
    }
    return FALSE;
}

}  // namespace

bool ShowMessageWindow(const char* title, const char* text, const char* button, MessageKind kind) {
    if (!editor::DisplayAvailable()) return false;
    MessageDialog m;
    m.kind = kind;
    m.text = WidePath(text != nullptr ? text : "");
    DialogBuilder dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND,
                         WidePath(title != nullptr ? title : "Orbivane"), 200, 80);
    if (kind == MessageKind::kAbout) {
        m.heading = WidePath(std::string("Orbivane ") + ORBIVANE_VERSION);
        m.libraries = WidePath(kLibraries);
        // The one button visits the maker's page; Return (no control has the
        // focus, so the dialog's IDOK) and Escape close the box.
        m.buttons = {{kWebButtonId, WidePath(button != nullptr ? button : "")}};
        m.defaultButton = IDOK;
        dialog.Add(DialogBuilder::kStatic, SS_LEFT | SS_NOPREFIX, kHeadingId, {});
        dialog.Add(DialogBuilder::kStatic, SS_LEFT | SS_NOPREFIX, kTextId, {});
        dialog.Add(DialogBuilder::kStatic, SS_LEFT | SS_NOPREFIX, kLibrariesId, {});
    } else {
        m.buttons = {{IDCANCEL, WidePath(button != nullptr ? button : "OK")}};
        m.defaultButton = IDCANCEL;
        dialog.Add(DialogBuilder::kStatic, SS_ICON, kIconId, {});
        dialog.Add(DialogBuilder::kStatic, SS_LEFT | SS_NOPREFIX, kTextId, {});
    }
    for (const Button& b : m.buttons)
        dialog.Add(DialogBuilder::kButton, WS_TABSTOP | (b.id == m.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                   b.id, b.label);
    const INT_PTR closedBy = DialogBoxIndirectParamW(ThisModule(), dialog.Template(), Owner(), MessageDialogProc,
                                                     reinterpret_cast<LPARAM>(&m));
    if (closedBy <= 0) return false;  // the dialog could not be made
    if (closedBy == kWebButtonId) OpenMakerWebPage();
    return true;
}

void ReportProblem(const std::string& problem) {
    const std::string text = "The filter stopped: " + problem + ".";
    if (ShowMessageWindow("Orbivane", text.c_str(), "OK", MessageKind::kWarning)) return;
    std::fprintf(stderr, "Orbivane: %s\n", problem.c_str());
    std::fflush(stderr);
}

}  // namespace orbivane
