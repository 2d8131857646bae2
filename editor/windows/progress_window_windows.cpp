/*
 * Shows a modal progress dialog and runs a job on the same thread from inside it. Run opens the
 * dialog, a one-shot timer starts the job, and the job's calls to Tell update the percentage and
 * pump messages so that Cancel can be pressed. Cancelling only sets a flag, which Tell returns as
 * false; the job must then return by itself. The dialog closes after that, and Run hands back the
 * job's result.
 */
#include "editor/windows/progress_window_windows.h"

#include <algorithm>
#include <cwchar>

#include "base/wide_path.h"
#include "frame/dialog_builder_windows.h"
#include "frame/module_windows_windows.h"

namespace orbivane::editor {
namespace {

// The dialog is up for this long before the job begins; a Cancel in that time closes it without
// running the job.
constexpr UINT kStartDelayMilliseconds = 1000;
constexpr UINT_PTR kStartTimer = 1;
constexpr WORD kDoingId = 10, kPercentId = 11;
// Set by the constructor, so Open can return an object whose dialog is not showing yet.
ProgressWindowWindows* openWindow = nullptr;

// Centred over the owner when it shows; kept on its screen.
void CentreOver(HWND window, HWND owner) {
    RECT frame{};
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    RECT around = work;
    // A hidden or minimised owner has no useful place, so the work area is used instead.
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);
    // On a work area from 0 to 1920, a window 300 wide over an owner from 1800 to 2200 would start
    // at 1850 and is held at 1620. The max keeps the upper bound from falling below the lower one,
    // which clamp requires, when the window is wider than the work area.
    const int x = std::clamp(static_cast<int>(around.left + around.right - width) / 2, static_cast<int>(work.left),
                             std::max(static_cast<int>(work.left), static_cast<int>(work.right) - width));
    const int y = std::clamp(static_cast<int>(around.top + around.bottom - height) / 2, static_cast<int>(work.top),
                             std::max(static_cast<int>(work.top), static_cast<int>(work.bottom) - height));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

ProgressWindowWindows::ProgressWindowWindows(HWND owner, const std::string& title)
    : owner_(owner != nullptr && IsWindow(owner) ? owner : nullptr), title_(WidePath(title)) {
    openWindow = this;
}

ProgressWindowWindows::~ProgressWindowWindows() {
    // A newer object may have taken the place; its entry must stay.
    if (openWindow == this) openWindow = nullptr;
}

ProgressWindowWindows* ProgressWindowWindows::Open() { return openWindow; }

bool ProgressWindowWindows::Run(const std::function<bool()>& job) {
    // Refuses a nested call, which could come from messages handled while the job runs.
    if (window_ != nullptr) return false;
    // 240 pixels wide at the usual font: "Rendering...", the percentage, Cancel.
    DialogBuilder dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, title_, 160, 62);
    dialog.Add(DialogBuilder::kStatic, SS_LEFT | SS_NOPREFIX, kDoingId, L"Rendering...", 7, 7, 146, 9);
    dialog.Add(DialogBuilder::kStatic, SS_CENTER | SS_NOPREFIX, kPercentId, L"0%", 7, 21, 146, 9);
    dialog.Add(DialogBuilder::kButton, WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL, L"Cancel", 55, 40, 50, 14);
    // A plain pointer is enough: the job is used only while this call waits in the dialog.
    job_ = &job;
    result_ = false;
    const INT_PTR ended =
        DialogBoxIndirectParamW(ThisModule(), dialog.Template(), owner_, Procedure, reinterpret_cast<LPARAM>(this));
    job_ = nullptr;
    window_ = nullptr;
    // A dialog that could not be created gives 0 or -1. IDCANCEL is positive too, so result_,
    // false unless the job returned true, decides the rest.
    return ended > 0 && result_;
}

bool ProgressWindowWindows::Tell(int percent) {
    // The percentage only goes up; an equal or lower value leaves the text alone but still handles
    // messages below.
    if (window_ != nullptr && percent > shown_) {
        shown_ = percent;
        wchar_t text[16];
        std::swprintf(text, 16, L"%d%%", percent);
        SetDlgItemTextW(window_, kPercentId, text);
        if (GetActiveWindow() != window_)
            SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The thread is asked to end: the job ends, and the loop outside hears of it again.
            PostQuitMessage(static_cast<int>(message.wParam));
            cancelled_ = true;
            break;
        }
        // Gives the dialog its keyboard handling, such as Tab and Escape, which the system's modal
        // loop cannot do while the job holds the thread.
        if (window_ != nullptr && IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return !cancelled_;
}

void ProgressWindowWindows::Raise() {
    if (window_ == nullptr) return;
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window_);
}

INT_PTR CALLBACK ProgressWindowWindows::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<ProgressWindowWindows*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->window_ = window;
    }
    // Messages sent before WM_INITDIALOG find no pointer stored yet and get the default handling.
    auto* self = reinterpret_cast<ProgressWindowWindows*>(GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR ProgressWindowWindows::Handle(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            CentreOver(window_, owner_);
            SetTimer(window_, kStartTimer, kStartDelayMilliseconds, nullptr);
            return TRUE;
        case WM_TIMER:
            if (wParam != kStartTimer) break;
            // Stopped before the job starts: the job pumps messages through Tell, and another tick
            // would start it a second time inside itself.
            KillTimer(window_, kStartTimer);
            StartJob();
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) != IDCANCEL) break;
            // Cancel, Escape and the close box. While the job runs it ends
            // itself at its next report, and closes the window.
            cancelled_ = true;
            // With the job running, the dialog stays until StartJob ends it, as the job is still
            // on the stack below this call.
            if (!running_) EndDialog(window_, IDCANCEL);
            return TRUE;
        case WM_SETCURSOR:
            // Busy, though Cancel can be pressed.
            SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
            // A dialog procedure passes its real answer through DWLP_MSGRESULT; TRUE stops the
            // default handling from setting the cursor back.
            SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        default: break;
    }
    return FALSE;
}

void ProgressWindowWindows::StartJob() {
    // A tick already on its way can arrive after Cancel; the job must not start then.
    if (job_ == nullptr || cancelled_) return;
    running_ = true;
    // Nothing thrown leaves here: this runs inside the system's dialog code.
    try {
        result_ = (*job_)();
    } catch (...) {
        result_ = false;
    }
    running_ = false;
    // IDOK even when the job failed or was cancelled; Run tells these apart by result_.
    EndDialog(window_, IDOK);
}

}  // namespace orbivane::editor
