// Windows only: the small window a long export runs in, as the Qt editor's
// (editor/progress_window.h): what is being done, the percentage and a Cancel
// button. Only one is open at a time.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace orbivane::editor {

class ProgressWindowWindows {
public:
    // The window is made by Run; from here to the end it is the one Open() gives.
    ProgressWindowWindows(HWND owner, const std::string& title);
    ~ProgressWindowWindows();
    ProgressWindowWindows(const ProgressWindowWindows&) = delete;
    ProgressWindowWindows& operator=(const ProgressWindowWindows&) = delete;

    // Shows the window modally over its owner (centred on it, the owner
    // disabled), with the busy cursor, and runs the job once the window has
    // been up for a second; the job reports through Tell. Returns the job's
    // result (false when the window was closed before the job began, or could
    // not be made; a job that throws counts as false).
    bool Run(const std::function<bool()>& job);
    // Shows percent (never less than already shown), keeps the window in
    // front and handles pending messages (Cancel among them); false once the
    // user cancelled (Cancel, Escape, the close box).
    bool Tell(int percent);
    bool Cancelled() const { return cancelled_; }
    // Brings the window to the front (an export asked for while one runs).
    void Raise();
    HWND Window() const { return window_; }

    // The window open now, or null.
    static ProgressWindowWindows* Open();

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void StartJob();

    HWND owner_ = nullptr;
    HWND window_ = nullptr;
    std::wstring title_;
    const std::function<bool()>* job_ = nullptr;
    bool result_ = false;
    int shown_ = 0;
    bool running_ = false;
    bool cancelled_ = false;
};

}  // namespace orbivane::editor
