/*
 * Builds the editor's modal dialog, paints it, and carries messages between the system and the
 * session. Run starts the dialog and Opened makes its controls before it opens the session; after
 * that DialogProc and MessageFilter pass input on to the session or to the drawn controls' input,
 * and the session calls back through the view methods to have its state shown. Drawn controls are
 * painted into a back buffer over a stored panel picture. Places depend on the scale and the
 * growth, so a change of either goes through Relayout. An exception in a message handler marks the
 * run failed and closes the dialog.
 */
#include "editor/windows/editor_window_windows.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "base/wide_path.h"
#include "editor/control_ids.h"
#include "editor/editor_entry.h"
#include "editor/tool_tips.h"
#include "editor/window_growth.h"
#include "editor/windows/dpi_windows.h"
#include "frame/dialog_builder_windows.h"
#include "frame/module_windows_windows.h"
#include "settings/output_modes.h"

namespace orbivane::editor {
namespace {

// WS_CLIPCHILDREN keeps the copy of the back buffer from painting over the controls that are real
// windows.
constexpr DWORD kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN | WS_THICKFRAME | WS_MAXIMIZEBOX;
constexpr UINT kLiveRenderMessage = WM_APP + 1;
constexpr UINT_PTR kNoteTimerBase = 0x10000;  // a note's timer: this plus its serial

// The window the message filter serves (one editor window at a time on a thread).
thread_local EditorWindow* filtering = nullptr;

// The preview pane is not counted here, so AddToolTips names it separately.
bool Drawn(ControlKind kind) {
    return kind == ControlKind::Slider || kind == ControlKind::DirectionBall || kind == ControlKind::MemoryDot ||
           kind == ControlKind::DotPreview || kind == ControlKind::AboutPicture;
}

// Where a control's window goes: the check boxes 2 pixels larger, as their
// boxes need; the mode list tall enough for its dropped list.
ControlRect WindowRect(int id, WindowGrowth growth) {
    ControlRect r = GrownRect(id, growth);
    const ControlKind kind = KindOf(id);
    if (kind == ControlKind::Checkbox) r.right += 2, r.bottom += 2;
    // A combo box's window height includes its dropped list. With 9 modes this would be 18 * 10 =
    // 180 pixels: a row for each mode and one for the closed field.
    if (kind == ControlKind::ModeCombo) r.bottom = r.top + 18 * (kOutputModeCount + 1);
    return r;
}

// The area a drawn control paints, which is larger than its place for the dot preview.
ControlRect PaintedRect(int id, WindowGrowth growth) {
    ControlRect r = GrownRect(id, growth);
    // Invalidating and the tool tip both use this area, so the whole frame around the thumbnail is
    // repainted and answers to the mouse.
    if (id == kDotPreview) r.right = std::max(r.right, r.left + 96), r.bottom = std::max(r.bottom, r.top + 96);
    return r;
}

}  // namespace

EditorWindow::EditorWindow(PlanetSettings& settings, SessionHost host, const OrbivaneEditorHost& record)
    : session_(settings, std::move(host)), record_(record) {
    // The callback holds this object's address, so the window object must stay where it is while
    // its input is in use.
    input_.redraw = [this](int id) { InvalidateDrawn(id); };
}

EditorWindow::~EditorWindow() {
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(labelFont_), static_cast<HGDIOBJ>(boxFont_),
                           static_cast<HGDIOBJ>(panelBrush_), static_cast<HGDIOBJ>(boxBrush_)})
        if (object != nullptr) DeleteObject(object);
}

EditorWindow::Outcome EditorWindow::Run(HWND owner) {
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
    // No controls in the template: they are made in their places at the window's scale.
    DialogBuilder dialog(kDialogStyle, L"Orbivane", 200, 100);
    // The outer pointer is put back after the run, so an editor opened inside another one's run on
    // this thread hands the filter back.
    EditorWindow* outer = filtering;
    filtering = this;
    // The modal loop belongs to the system, so a thread hook is the way to see messages before the
    // dialog's own key handling takes them.
    filter_ = SetWindowsHookExW(WH_MSGFILTER, MessageFilter, nullptr, GetCurrentThreadId());
    const INT_PTR closed =
        DialogBoxIndirectParamW(ThisModule(), dialog.Template(), owner, DialogProc, reinterpret_cast<LPARAM>(this));
    if (filter_ != nullptr) UnhookWindowsHookEx(filter_);
    filter_ = nullptr;
    filtering = outer;
    // Neither flag is set when the dialog could not be made. An exception while opening sets
    // failed_, which gives Failed rather than NotShown.
    if (!opened_ && !failed_) return Outcome::NotShown;
    if (failed_ || (closed != IDOK && closed != IDCANCEL)) return Outcome::Failed;
    return closed == IDOK ? Outcome::Accepted : Outcome::Cancelled;
}

INT_PTR CALLBACK EditorWindow::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages sent before this one find no stored pointer and get FALSE below. The pointer and
    // dialog_ must both be set before Handle runs, since opening uses them.
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<EditorWindow*>(lParam)->dialog_ = dialog;
    }
    auto* self = reinterpret_cast<EditorWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // After a failure the messages that still come while the dialog is taken down are left to the
    // system, so the broken state is not used again.
    if (self == nullptr || self->failed_) return FALSE;
    // Nothing thrown crosses the system's dialog code: the window closes and the run fails.
    try {
        return self->Handle(message, wParam, lParam);
    } catch (...) {
        self->failed_ = true;
        // EndDialog only marks the dialog for closing, and the system removes it after this
        // returns. The IDCANCEL does not read as a cancel, because Run looks at failed_ first.
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
}

LRESULT CALLBACK EditorWindow::MessageFilter(int code, WPARAM wParam, LPARAM lParam) {
    EditorWindow* self = filtering;
    // The hook is also called for menus and the like; only messages of a dialog's loop are looked
    // at.
    if (code == MSGF_DIALOGBOX && self != nullptr && self->dialog_ != nullptr && !self->failed_ && lParam != 0) {
        try {
            // Returning 1 tells the system that the message has been dealt with, so it is not
            // dispatched to its window.
            if (self->FilterMessage(*reinterpret_cast<MSG*>(lParam))) return 1;
        } catch (...) {
            self->failed_ = true;
            EndDialog(self->dialog_, IDCANCEL);
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Keys and wheel turns before the dialog's own handling: Ctrl+Z and
// Ctrl+Shift+Z anywhere in the window, the step keys in a number box, the
// wheel over a slider wherever the focus is.
bool EditorWindow::FilterMessage(MSG& message) {
    // The hook serves the whole thread, so messages of dialogs and message boxes opened over the
    // editor arrive here too and must pass untouched.
    if (message.hwnd != dialog_ && !IsChild(dialog_, message.hwnd)) return false;
    if (message.message == WM_KEYDOWN) {
        // A key that is down sets the top bit, which makes the result negative. Ctrl with Alt is
        // left alone, as AltGr reports itself that way.
        const bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
        if (message.wParam == 'Z' && ctrl && !alt) {
            if (GetKeyState(VK_SHIFT) < 0)
                session_.RedoStep();
            else
                session_.UndoStep();
            return true;
        }
        const int id = GetDlgCtrlID(message.hwnd);
        // An id alone could also belong to a window nested inside a control, so the handle is
        // compared as well.
        if (id > 0 && id < kControlIds && KindOf(id) == ControlKind::NumberBox &&
            controls_[static_cast<std::size_t>(id)] == message.hwnd) {
            const int steps = message.wParam == VK_UP      ? 1
                              : message.wParam == VK_DOWN  ? -1
                              : message.wParam == VK_PRIOR ? 10
                              : message.wParam == VK_NEXT  ? -10
                                                           : 0;
            // A step key is kept from the edit control, which would otherwise move its caret.
            if (steps != 0) {
                session_.StepNumberBox(id, steps);
                return true;
            }
        }
    }
    if (message.message == WM_MOUSEWHEEL) {
        // Wheel turns go to the window with the focus, so the point under the mouse is tried
        // first, whichever control that message was meant for.
        if (Wheel(message.wParam, message.lParam)) return true;
        // The mode list turns only under the mouse.
        RECT list{};
        POINT at{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
        const HWND modes = controls_[kModeList];
        // Swallowed: a focused list would otherwise change the mode while the mouse is somewhere
        // else.
        if (modes != nullptr && message.hwnd == modes && GetWindowRect(modes, &list) && !PtInRect(&list, at))
            return true;
    }
    return false;
}

INT_PTR EditorWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // A dialog procedure returns only whether it handled a message; the message's own result has
    // to be stored in DWLP_MSGRESULT.
    const auto answer = [this](LRESULT result) {
        SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, result);
        return TRUE;
    };
    switch (message) {
        case WM_INITDIALOG: Opened(); return FALSE;  // the focus is set
        // Answered without erasing: the back buffer covers the area, and a background painted
        // first would flicker.
        case WM_ERASEBKGND: return answer(1);
        case WM_PAINT: Paint(); return TRUE;
        // The colour messages are exceptions to the stored result: the brush is the dialog
        // procedure's return value itself.
        case WM_CTLCOLOREDIT:
            return reinterpret_cast<INT_PTR>(
                ControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), true));
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            return reinterpret_cast<INT_PTR>(
                ControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), false));
        case WM_DRAWITEM: DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
        case WM_COMMAND: Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return TRUE;
        case WM_NOTIFY: {
            auto* tip = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            if (tip->hdr.code != TTN_GETDISPINFOW || tip->hdr.hwndFrom != tips_) return FALSE;
            // The mode list's tip names what the chosen mode renders.
            static std::wstring text;
            std::string tipText = ToolTipFor(kModeList);
            const int mode = session_.Value(kModeList);
            // Modes count from 1 and the table from 0, so mode 1 reads entry 0. A value outside
            // the table leaves the general tip alone.
            if (mode >= 1 && mode <= kOutputModeCount) {
                const OutputModeInfo& info = kOutputModes[static_cast<std::size_t>(mode - 1)];
                tipText += std::string("\n") + info.name + ": " + info.effect;
            }
            // The tip control reads the text after this handler has returned, so the string is
            // static; the next request replaces it.
            text = WidePath(tipText);
            tip->lpszText = text.data();
            return TRUE;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK: {
            const POINT at = LayoutPoint(lParam);
            const bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK;
            // With the capture, moves and the button's release still arrive when the mouse has
            // left the window.
            if (input_.Press(at.x, at.y, right, (wParam & MK_CONTROL) != 0)) SetCapture(dialog_);
            SetPointer(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return TRUE;
        }
        case WM_MOUSEMOVE: {
            // The system reports leaving once for each request. WM_MOUSELEAVE clears the flag, so
            // the next move asks again.
            if (!tracking_) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, dialog_, 0};
                tracking_ = TrackMouseEvent(&track) != FALSE;
            }
            const POINT at = LayoutPoint(lParam);
            input_.Move(at.x, at.y, (wParam & MK_CONTROL) != 0);
            return TRUE;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            if (!input_.Holding()) return TRUE;
            const POINT at = LayoutPoint(lParam);
            // ReleaseCapture sends WM_CAPTURECHANGED before it returns. The flag keeps that
            // message from ending the hold as a lost capture, which would drop the click.
            releasing_ = true;
            ReleaseCapture();
            releasing_ = false;
            // The capture is gone by now, so a command started by this click may open a dialog
            // that needs the mouse.
            input_.Release(at.x, at.y);
            SetPointer(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return TRUE;
        }
        case WM_CAPTURECHANGED:
            if (!releasing_ && input_.Holding()) input_.CaptureLost();
            return TRUE;
        case WM_MOUSELEAVE:
            tracking_ = false;
            input_.Left();
            return TRUE;
        case WM_MOUSEWHEEL: Wheel(wParam, lParam); return TRUE;
        case WM_SETCURSOR: {
            // Child windows and the window's frame keep their own pointers; only the dialog's bare
            // client area is answered here.
            if (reinterpret_cast<HWND>(wParam) != dialog_ || LOWORD(lParam) != HTCLIENT) return FALSE;
            POINT at{};
            GetCursorPos(&at);
            ScreenToClient(dialog_, &at);
            SetPointer(at);
            return answer(TRUE);
        }
        case WM_TIMER: {
            const UINT_PTR timer = wParam;
            // System timers repeat, so each is stopped at its first tick. This comes before the
            // session's call, because that call may start the same timer again.
            KillTimer(dialog_, timer);
            if (timer == kCommitTimer)
                session_.CommitTimerFired();
            else if (timer >= kNoteTimerBase)
                session_.NoteExpired(static_cast<int>(timer - kNoteTimerBase));
            return TRUE;
        }
        case kLiveRenderMessage:
            session_.LiveRenderDue();
            // Painted now: the drag's moves would keep the paint waiting.
            UpdateWindow(dialog_);
            return TRUE;
        case WM_DPICHANGED: {
            // The scale must change first, since FrameSize below uses it. Only the suggested
            // corner is taken; the size is worked out anew from the layout and the growth.
            FitToDpi(HIWORD(wParam));
            // The same growth in window pixels, at the new scale.
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            const SIZE frame = FrameSize(growth_);
            SetWindowPos(dialog_, nullptr, suggested.left, suggested.top, frame.cx, frame.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            // The preview at the new density.
            session_.RenderPreview(true);
            InvalidateRect(dialog_, nullptr, FALSE);
            return TRUE;
        }
        case WM_GETMINMAXINFO: {
            // Never smaller than the layout's size at the window's scale.
            const SIZE least = FrameSize(WindowGrowth{});
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = POINT{least.cx, least.cy};
            return answer(0);
        }
        case WM_SIZE:
            // A minimised window reports an empty client area, which must not be taken for a new
            // layout size.
            if (wParam != SIZE_MINIMIZED) Resized(LOWORD(lParam), HIWORD(lParam));
            return answer(0);
        default: return FALSE;
    }
}

// Gives the outer size whose client area holds the layout plus the growth, with the borders and
// caption that the window's present styles need at its DPI. An empty growth gives the least size
// allowed.
SIZE EditorWindow::FrameSize(WindowGrowth growth) const {
    RECT frame{0, 0, ToDevice(kClientWidth + growth.across, scale_), ToDevice(kClientHeight + growth.down, scale_)};
    FrameForClient(frame, static_cast<DWORD>(GetWindowLongW(dialog_, GWL_STYLE)),
                   static_cast<DWORD>(GetWindowLongW(dialog_, GWL_EXSTYLE)), dpi_);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

void EditorWindow::Resized(int width, int height) {
    // The size comes in device pixels and growth is counted in window pixels: at a scale of 1.5 a
    // client width of 1500 becomes 1000.
    const WindowGrowth growth =
        GrowthOf(static_cast<int>(std::lround(width / scale_)), static_cast<int>(std::lround(height / scale_)));
    // An enlarged window's buffers cover its whole client area.
    const bool uncovered = !growth.None() && (width > back_.Width() || height > back_.Height());
    // Equal growth is not enough to stop here. At a scale of 3, widths of 3000 and 3001 both round
    // to 1000, but buffers made for 3000 lack the last column.
    if (growth.across == growth_.across && growth.down == growth_.down && !uncovered) return;
    growth_ = growth;
    input_.SetGrowth(growth_);
    Relayout();
    session_.SetPreviewArea(GrownPreviewArea(growth_));
    if (dialog_ != nullptr) RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void EditorWindow::Opened() {
    // The scale has to be known before FrameSize can turn the layout into device pixels.
    FitToDpi(WindowDpi(dialog_));
    // The client area at the window's scale, centred over the owner when it shows, kept on its screen.
    const SIZE frame = FrameSize(WindowGrowth{});
    CentreOverOwner(dialog_, frame.cx, frame.cy);
    // A move to another screen may have changed the DPI.
    if (const int dpi = WindowDpi(dialog_); dpi != dpi_) FitToDpi(dpi);
    CreateControls();
    PlaceControls();
    AddToolTips();
    // The session gets this object as its view and may call it at once, so the controls and tips
    // are made first.
    session_.Open(*this);
    // Set only now, so that Command ignores what the controls report while they are made and first
    // filled.
    opened_ = true;
    SendMessageW(dialog_, DM_SETDEFID, kOkButton, 0);
    SetFocus(controls_[kOkButton]);
}

void EditorWindow::CreateControls() {
    const HINSTANCE instance = ThisModule();
    // Controls start with no size, and PlaceControls gives them their places and fonts. The order
    // of making them is the Tab order, so it follows the ids, with the zoom button last.
    const auto make = [&](int id, const wchar_t* type, DWORD style, const wchar_t* text) {
        HWND control = CreateWindowExW(0, type, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        controls_[static_cast<std::size_t>(id)] = control;
        return control;
    };
    for (int id = 1; id < kControlIds; ++id) {
        switch (KindOf(id)) {
            case ControlKind::NumberBox: {
                // Its frame is drawn on the panel, around it.
                HWND box = make(id, L"EDIT", WS_TABSTOP | ES_RIGHT | ES_AUTOHSCROLL, L"");
                SendMessageW(box, EM_SETLIMITTEXT, 255, 0);
                break;
            }
            case ControlKind::Checkbox: make(id, L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, L""); break;
            case ControlKind::ModeCombo: {
                HWND list = make(id, L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, L"");
                // Entries go in table order and the list is not sorted, so an entry's index is its
                // mode less one.
                for (const OutputModeInfo& mode : kOutputModes)
                    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WidePath(mode.name).c_str()));
                break;
            }
            case ControlKind::ColourChip:
            case ControlKind::IconButton: make(id, L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, L""); break;
            case ControlKind::DialogButton:
                make(id, L"BUTTON", WS_TABSTOP | (id == kOkButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                     id == kOkButton ? L"OK" : L"Cancel");
                break;
            default: break;
        }
    }
    // The "%" button: actual pixels; its caption shows the zoom.
    make(kActualPixelsButton, L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, L"100%");
}

void EditorWindow::AddToolTips() {
    tips_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog_, nullptr, ThisModule(), nullptr);
    // Without a tip window the editor works on, and Relayout checks the handle again.
    if (tips_ == nullptr) return;
    // A width limit is also what lets a tip break its text into lines, as the mode list's tip
    // needs.
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, ToDevice(420, scale_));
    const auto add = [this](int id, const std::string& text) {
        const std::wstring wide = WidePath(text);
        TOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        // The tip control watches the mouse messages itself, so the dialog need not relay them.
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = dialog_;
        tool.lpszText = const_cast<wchar_t*>(wide.c_str());
        // A tool with a window is known by its handle and follows that window. A drawn control is
        // known by its id and a fixed rectangle, which Relayout must move.
        if (HWND control = controls_[static_cast<std::size_t>(id)]) {
            tool.uFlags |= TTF_IDISHWND;
            tool.uId = reinterpret_cast<UINT_PTR>(control);
            if (id == kModeList) tool.lpszText = LPSTR_TEXTCALLBACKW;
        } else {
            tool.uId = static_cast<UINT_PTR>(id);
            const ControlRect r = PaintedRect(id, growth_);
            tool.rect = RECT{ToDevice(r.left, scale_), ToDevice(r.top, scale_), ToDevice(r.right, scale_),
                             ToDevice(r.bottom, scale_)};
        }
        SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    };
    for (int id = 1; id < kControlIds; ++id) {
        const std::string text = ToolTipFor(id);
        if (text.empty()) continue;
        if (controls_[static_cast<std::size_t>(id)] != nullptr || Drawn(KindOf(id)) || id == kPreviewPane)
            add(id, text);
    }
}

void EditorWindow::FitToDpi(int dpi) {
    // An unknown DPI counts as 96, a scale of 1; 144 gives 1.5.
    dpi_ = dpi > 0 ? dpi : 96;
    scale_ = dpi_ / 96.0;
    pictures_.SetScale(scale_);
    for (HGDIOBJ object :
         {static_cast<HGDIOBJ>(labelFont_), static_cast<HGDIOBJ>(boxFont_), static_cast<HGDIOBJ>(boxBrush_)})
        if (object != nullptr) DeleteObject(object);
    // The controls still hold the old fonts until Relayout, through PlaceControls, hands them
    // these.
    labelFont_ = MakeLabelFont(scale_, 11);
    boxFont_ = MakeLabelFont(scale_, 10);  // the boxes are 12 pixels high
    boxBrush_ = CreateSolidBrush(RGB(244, 246, 250));
    Relayout();
    if (dotThumbnailShown_) InvalidateDrawn(kDotPreview);
}

void EditorWindow::Relayout() {
    int width = ToDevice(kClientWidth, scale_), height = ToDevice(kClientHeight, scale_);
    if (!growth_.None()) {
        // The grown layout, and the whole client area where it is a little larger.
        RECT client{};
        if (dialog_ != nullptr) GetClientRect(dialog_, &client);
        // Rounding can leave the scaled layout a pixel short of the real client area, so the
        // larger of the two is taken.
        width = std::max<int>(ToDevice(kClientWidth + growth_.across, scale_), client.right);
        height = std::max<int>(ToDevice(kClientHeight + growth_.down, scale_), client.bottom);
    }
    back_.Resize(width, height);
    // The panel alone: the back buffer starts from it, and the check boxes' backgrounds are it.
    if (panelBrush_ != nullptr) DeleteObject(panelBrush_);
    panelBrush_ = nullptr;
    // If the picture cannot be made the brush stays null, and ControlColour then falls back to the
    // system's button colour.
    if (panel_.Resize(width, height)) {
        Canvas canvas{panel_, pictures_, scale_, growth_};
        PaintPanel(canvas);
        // GDI may hold drawing calls back; they must have reached the bitmap before a brush is
        // made from it.
        GdiFlush();
        panelBrush_ = CreatePatternBrush(panel_.Bitmap());
    }
    // The first call comes from Opened before there are controls, and has only the buffers to
    // prepare.
    if (!opened_ && controls_[kOkButton] == nullptr) return;
    PlaceControls();
    if (tips_ == nullptr) return;
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, ToDevice(420, scale_));
    for (int id = 1; id < kControlIds; ++id) {
        // Tools with windows need no new rectangle, because the tip control finds them by handle.
        if (controls_[static_cast<std::size_t>(id)] != nullptr) continue;
        const ControlRect r = PaintedRect(id, growth_);
        TOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = dialog_;
        tool.uId = static_cast<UINT_PTR>(id);
        tool.rect = RECT{ToDevice(r.left, scale_), ToDevice(r.top, scale_), ToDevice(r.right, scale_),
                         ToDevice(r.bottom, scale_)};
        SendMessageW(tips_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void EditorWindow::PlaceControls() {
    for (int id = 1; id < kControlIds; ++id) {
        HWND control = controls_[static_cast<std::size_t>(id)];
        if (control == nullptr) continue;
        const ControlRect r = WindowRect(id, growth_);
        RECT place{ToDevice(r.left, scale_), ToDevice(r.top, scale_), ToDevice(r.right, scale_),
                   ToDevice(r.bottom, scale_)};
        // The edit control is shrunk by the frame's width on each side, so it does not cover the
        // frame drawn on the panel.
        if (KindOf(id) == ControlKind::NumberBox) InflateRect(&place, -BoxFrameWidth(scale_), -BoxFrameWidth(scale_));
        SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        const HFONT font = KindOf(id) == ControlKind::NumberBox ? boxFont_ : labelFont_;
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        if (KindOf(id) == ControlKind::NumberBox)
            SendMessageW(control, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                         MAKELPARAM(ToDevice(1, scale_), ToDevice(1, scale_)));
        if (id == kModeList) {
            // The closed list as high as its place allows with its text whole.
            HDC dc = GetDC(control);
            const HGDIOBJ old = SelectObject(dc, labelFont_);
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            SelectObject(dc, old);
            ReleaseDC(control, dc);
            // The edges and a small margin are taken from the place's height. With a place 20 high
            // and an edge of 2, frame is 6 and leaves 14; text 14 high needs 16, so the field
            // takes 16 instead of cutting it.
            const int frame = 2 * GetSystemMetrics(SM_CYEDGE) + 2;
            const int field =
                std::max(static_cast<int>(metrics.tmHeight) + 2, ToDevice(PlacedRect(id).Height(), scale_) - frame);
            // The index -1 means the closed field; the dropped rows keep their height.
            SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
        }
    }
}

void EditorWindow::Command(int id, int notification, HWND control) {
    if (!opened_) return;
    if (id == IDOK || id == kOkButton) {
        if (notification == BN_CLICKED) session_.Command(kOkButton);
        return;
    }
    if (id == IDCANCEL) {  // Escape, the close box and the Cancel button (the same id)
        // Escape and the close box send 0 as the notification, the same value as BN_CLICKED, so
        // they pass this test too.
        if (notification == BN_CLICKED) session_.Command(kCancelButton);
        return;
    }
    // The handle must match as well as the id, so only controls made by CreateControls are heard.
    if (id <= 0 || id >= kControlIds || control == nullptr || control != controls_[static_cast<std::size_t>(id)])
        return;
    switch (KindOf(id)) {
        case ControlKind::NumberBox:
            // Text put in by SetBoxText reports a change as well; the flag keeps it from coming
            // back to the session as the user's typing.
            if (notification == EN_CHANGE && !settingText_) session_.NumberBoxEdited(id);
            break;
        case ControlKind::Checkbox:
            if (notification == BN_CLICKED)
                session_.CheckClicked(id, SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
            break;
        case ControlKind::ModeCombo:
            if (notification == CBN_SELCHANGE) {
                const auto index = SendMessageW(control, CB_GETCURSEL, 0, 0);
                // A list with no choice gives a negative index, which is not a mode.
                if (index >= 0) session_.ModeSelected(static_cast<int>(index));
            }
            break;
        default:
            // Owner-drawn buttons tell a second quick click as a double click.
            if (notification == BN_CLICKED || notification == BN_DOUBLECLICKED) session_.Command(id);
            break;
    }
}

void EditorWindow::DrawItem(const DRAWITEMSTRUCT& item) {
    const int id = static_cast<int>(item.CtlID);
    if (id <= 0 || id >= kControlIds) return;
    ButtonLook look;
    look.enabled = (item.itemState & ODS_DISABLED) == 0;
    look.pressed = (item.itemState & ODS_SELECTED) != 0;
    look.focused = (item.itemState & ODS_FOCUS) != 0;
    look.scale = scale_;
    const RECT& r = item.rcItem;
    if (KindOf(id) == ControlKind::ColourChip) {
        PaintChip(item.hDC, r, session_.ColourOf(id), look);
    } else if (id == kActualPixelsButton) {
        PaintCaptionButton(item.hDC, r, labelFont_, WidePath(session_.ZoomCaptionText()), look);
    } else {
        const ControlRect place = PlacedRect(id);
        // The icon leaves 2 pixels free on each side, up to a side of 20. A place of 22 x 26 gives
        // min(20, 18) = 18, which is 27 device pixels at a scale of 1.5. The max below keeps a
        // tiny place from asking for an empty picture.
        const int side = ToDevice(std::min(20, std::min(place.Width(), place.Height()) - 4), scale_);
        PaintIconButton(item.hDC, r, pictures_.Picture(DescribeControl(id).buttonIcon, std::max(1, side)), look);
    }
}

HBRUSH EditorWindow::ControlColour(HDC dc, HWND control, bool edit) {
    const int id = GetDlgCtrlID(control);
    // A disabled edit control asks through WM_CTLCOLORSTATIC, so number boxes are also known by
    // their kind and keep their ground when grey.
    if (edit || (id > 0 && id < kControlIds && KindOf(id) == ControlKind::NumberBox)) {
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(244, 246, 250));
        return boxBrush_;
    }
    // The panel shows through around a check box.
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
    // The pattern is shifted so that the panel's pixels line up with the control's place: for a
    // control at (100, 40) the origin is (-100, -40), and its corner shows the panel's pixel
    // there.
    SetBrushOrgEx(dc, -r.left, -r.top, nullptr);
    SetBkMode(dc, TRANSPARENT);
    return panelBrush_ != nullptr ? panelBrush_ : GetSysColorBrush(COLOR_BTNFACE);
}

void EditorWindow::Paint() {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(dialog_, &ps);
    if (dc == nullptr) return;
    if (!back_.Empty()) {
        // The whole buffer is drawn anew each time, though only the invalid part is copied to the
        // window.
        PaintBackBuffer();
        const RECT& r = ps.rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, back_.Dc(), r.left, r.top, SRCCOPY);
    }
    // Needed even when there was no buffer to copy: it closes the BeginPaint that marked the area
    // as painted.
    EndPaint(dialog_, &ps);
}

void EditorWindow::PaintBackBuffer() {
    Canvas canvas{back_, pictures_, scale_, growth_};
    // Copying the stored panel saves composing it for each paint; without one it is painted
    // straight into the buffer.
    if (!panel_.Empty())
        BitBlt(back_.Dc(), 0, 0, back_.Width(), back_.Height(), panel_.Dc(), 0, 0, SRCCOPY);
    else
        PaintPanel(canvas);
    for (int id = 1; id < kControlIds; ++id) {
        switch (KindOf(id)) {
            case ControlKind::Label: {
                if (id == kStatusLine) {
                    ControlRect r = GrownRect(id, growth_);
                    r.left += 1;
                    PaintText(canvas, labelFont_, r, kAlignCentre, WidePath(session_.StatusText()), true, RGB(0, 0, 0),
                              true);
                } else if (id == kSeedLabel) {
                    // Beside the new-seed button, on the dark ground between the panels.
                    PaintText(canvas, labelFont_, GrownRect(id, growth_), kAlignLeft, WidePath(session_.SeedText()),
                              true, RGB(220, 228, 245), true);
                } else if (const ControlDescriptor d = DescribeControl(id); d.textIndex >= 0) {
                    PaintText(canvas, labelFont_, GrownRect(id, growth_), d.alignment,
                              WidePath(EditorString(d.textIndex)), session_.Enabled(id), RGB(0, 0, 0), false);
                }
                break;
            }
            case ControlKind::Slider: PaintSlider(canvas, id, session_.Value(id), session_.Enabled(id)); break;
            case ControlKind::DirectionBall:
                PaintBall(canvas, id, session_.DirectionOf(id), session_.Enabled(id));
                break;
            case ControlKind::MemoryDot: {
                const int dot = id - kFirstMemoryDot;
                PaintDot(canvas, GrownRect(id, growth_), session_.DotState(dot), session_.DotKept(dot),
                         input_.ShownPressed(id));
                break;
            }
            case ControlKind::DotPreview: PaintDotPreview(canvas, dotThumbnailShown_ ? &dotThumbnail_ : nullptr); break;
            case ControlKind::AboutPicture: PaintAboutPicture(canvas); break;
            // The box is a window of its own and paints its text; only the frame around it belongs
            // to the buffer.
            case ControlKind::NumberBox: PaintBoxFrame(canvas, GrownRect(id, growth_)); break;
            default: break;
        }
    }
    PaintPreviewPane(canvas, &preview_.Surface(), preview_.DrawnWidth(), preview_.DrawnHeight(), view_, previewOn_);
    GdiFlush();
}

void EditorWindow::Invalidate(const ControlRect& r) {
    if (dialog_ == nullptr) return;
    // One device pixel more on each side, so that rounding at a broken scale leaves no old edge
    // behind.
    const RECT device{ToDevice(r.left, scale_) - 1, ToDevice(r.top, scale_) - 1, ToDevice(r.right, scale_) + 1,
                      ToDevice(r.bottom, scale_) + 1};
    InvalidateRect(dialog_, &device, FALSE);
}

void EditorWindow::InvalidateDrawn(int id) { Invalidate(PaintedRect(id, growth_)); }

// --- EditorView ---

void EditorWindow::ControlChanged(int id) {
    if (dialog_ == nullptr) return;
    if (id == kNoId) {
        // Every control but the number boxes, whose text the session sets one by one.
        for (int each = 1; each < kControlIds; ++each)
            if (KindOf(each) != ControlKind::NumberBox) ShowControl(each);
        // Labels have no window and pass through ShowControl without effect, so this is what
        // repaints them.
        InvalidateRect(dialog_, nullptr, FALSE);
        return;
    }
    if (id < 0 || id >= kControlIds) return;
    if (KindOf(id) == ControlKind::Label) {
        Invalidate(GrownRect(id, growth_));
        return;
    }
    ShowControl(id);
}

// One control shows the session's state.
void EditorWindow::ShowControl(int id) {
    const ControlKind kind = KindOf(id);
    if (Drawn(kind)) {
        InvalidateDrawn(id);
        return;
    }
    HWND control = controls_[static_cast<std::size_t>(id)];
    if (control == nullptr) return;
    const bool enabled = session_.Enabled(id);
    // The window's state is changed only when it differs, which spares needless repaints.
    if ((IsWindowEnabled(control) != FALSE) != enabled) {
        // A control that goes grey hands the focus on first: the window would be left with none.
        if (!enabled && GetFocus() == control) SendMessageW(dialog_, WM_NEXTDLGCTL, 0, FALSE);
        EnableWindow(control, enabled);
    }
    switch (kind) {
        case ControlKind::NumberBox:
            // Equal text is not set again, since that would throw the caret to the start while the
            // user types.
            if (BoxText(id) != session_.BoxText(id)) SetBoxText(id, session_.BoxText(id));
            break;
        case ControlKind::Checkbox:
            SendMessageW(control, BM_SETCHECK, session_.Value(id) != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        case ControlKind::ModeCombo: SendMessageW(control, CB_SETCURSEL, session_.Value(id) - 1, 0); break;
        default: InvalidateRect(control, nullptr, FALSE); break;  // chips, icon buttons, the zoom caption
    }
}

void EditorWindow::SetBoxText(int boxId, const std::string& text) {
    // The change is reported before SetWindowTextW returns, so a flag held around the call is
    // enough for Command to recognise it.
    settingText_ = true;
    SetWindowTextW(controls_[static_cast<std::size_t>(boxId)], WidePath(text).c_str());
    settingText_ = false;
}

std::string EditorWindow::BoxText(int boxId) const {
    if (boxId <= 0 || boxId >= kControlIds) return {};
    HWND box = controls_[static_cast<std::size_t>(boxId)];
    // Before the controls are made, the session's own text stands in for the box's.
    if (box == nullptr) return session_.BoxText(boxId);
    // Typing is limited to 255 characters, so it fits here with its closing zero.
    wchar_t text[260] = {};
    GetWindowTextW(box, text, 260);
    return Utf8(text);
}

void EditorWindow::StartCommitTimer(int milliseconds) {
    // Setting a timer that is already running starts its wait again, so repeated calls push the
    // commit back.
    SetTimer(dialog_, kCommitTimer, static_cast<UINT>(milliseconds), nullptr);
}

void EditorWindow::StopCommitTimer() {
    if (dialog_ != nullptr) KillTimer(dialog_, kCommitTimer);
}

void EditorWindow::StartNoteTimer(int milliseconds, int serial) {
    // The serial gives each note its own timer, so several can run side by side.
    SetTimer(dialog_, kNoteTimerBase + static_cast<UINT_PTR>(serial), static_cast<UINT>(milliseconds), nullptr);
}

// Posted rather than called, so the render starts from the message loop after the present handler
// has returned.
void EditorWindow::QueueLiveRender() { PostMessageW(dialog_, kLiveRenderMessage, 0, 0); }

bool EditorWindow::DrawPreview(int width, int height, bool withPlanet) {
    // Needs a host that can draw, a real size and a surface that could be prepared; otherwise the
    // host is not called.
    if (record_.showPreview == nullptr || width <= 0 || height <= 0 || !preview_.Prepare(width, height)) return false;
    WaitCursor(true);
    const std::int32_t shown =
        record_.showPreview(record_.context, static_cast<void*>(preview_.Dc()), width, height, withPlanet ? 1 : 0);
    WaitCursor(false);
    GdiFlush();
    // The host answers 0 for success; the surface is told its drawn size only then.
    if (shown != 0) return false;
    preview_.Drawn(width, height);
    return true;
}

void EditorWindow::PreviewShown(const PreviewView& view, bool on, bool pannable) {
    view_ = view;
    previewOn_ = on;
    // The input must know the same state as the painting, since it decides between panning and
    // centring and picks the pointer.
    input_.SetPreview(on, pannable);
    InvalidateDrawn(kPreviewPane);
}

bool EditorWindow::ShowDotThumbnail(const std::string& path) {
    // An empty path skips the load and clears the picture, as a failed load does. At a scale of
    // 1.5 the side asked for is 132 device pixels.
    dotThumbnailShown_ = !path.empty() && LoadSettingsThumbnail(path, ToDevice(88, scale_), dotThumbnail_);
    InvalidateDrawn(kDotPreview);
    return dotThumbnailShown_;
}

void EditorWindow::Close(bool accepted) {
    session_.Closing();
    KillTimer(dialog_, kCommitTimer);
    // Run reads these two codes back as Accepted and Cancelled.
    EndDialog(dialog_, accepted ? IDOK : IDCANCEL);
}

void EditorWindow::WaitCursor(bool on) {
    // A count rather than a flag, so waits can nest: on, on, off still shows the wait pointer. It
    // does not fall below zero.
    waitCursors_ = std::max(0, waitCursors_ + (on ? 1 : -1));
    POINT at{};
    GetCursorPos(&at);
    if (dialog_ != nullptr && WindowFromPoint(at) == dialog_) {
        ScreenToClient(dialog_, &at);
        SetPointer(at);
    } else if (on) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    }
}

void EditorWindow::Repaint(bool now) {
    if (dialog_ == nullptr) return;
    // With now set the window is painted before this returns; otherwise the paint waits for the
    // message loop.
    RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | (now ? RDW_UPDATENOW : 0u));
}

// --- The mouse ---

POINT EditorWindow::LayoutPoint(LPARAM lParam) const {
    // The coordinates are signed: during a capture they are negative left of the window or above
    // it.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    // Rounded down rather than towards zero: at a scale of 1.5, -1 becomes -1, while cutting the
    // fraction off would give 0, a point inside the window.
    return POINT{static_cast<LONG>(std::floor(x / scale_)), static_cast<LONG>(std::floor(y / scale_))};
}

bool EditorWindow::Wheel(WPARAM wParam, LPARAM lParam) {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // screen coordinates
    // Wheel messages carry screen coordinates, unlike the button and move messages, so they are
    // converted before LayoutPoint can take them.
    ScreenToClient(dialog_, &at);
    const LPARAM client =
        MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(at.x)), static_cast<WORD>(static_cast<SHORT>(at.y)));
    const POINT layout = LayoutPoint(client);
    return input_.Wheel(layout.x, layout.y, GET_WHEEL_DELTA_WPARAM(wParam));
}

void EditorWindow::SetPointer(const POINT& client) {
    const POINT layout = LayoutPoint(
        MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(client.x)), static_cast<WORD>(static_cast<SHORT>(client.y))));
    const wchar_t* shape = IDC_ARROW;
    // While a wait is on, its pointer goes before whatever shape the place under the mouse would
    // have.
    if (waitCursors_ > 0) {
        shape = IDC_WAIT;
    } else {
        switch (input_.ShapeAt(layout.x, layout.y)) {
            case PointerShape::Arrow: break;
            case PointerShape::Cross: shape = IDC_CROSS; break;
            case PointerShape::ClosedHand: shape = IDC_HAND; break;
        }
    }
    SetCursor(LoadCursorW(nullptr, shape));
}

}  // namespace orbivane::editor
