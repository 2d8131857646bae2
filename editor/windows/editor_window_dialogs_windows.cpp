// What the Windows view lends the session and the exports from the system's
// own dialogs: the colour dialog (following the colour live), the open and
// save dialogs (the settings' thumbnail beside the list), messages, the
// progress window, the About box, the browser for a written page; and the
// satellite chooser.
#include <windows.h>

#include <shellapi.h>

#include "base/wide_path.h"
#include "editor/cloud_host.h"
#include "editor/windows/cloud_chooser_windows.h"
#include "editor/windows/colour_dialog_windows.h"
#include "editor/windows/editor_window_windows.h"
#include "editor/windows/file_dialogs_windows.h"
#include "editor/windows/problem_message_windows.h"
#include "editor/windows/progress_window_windows.h"
#include "frame/message_window.h"
#include "settings/maker.h"

namespace orbivane::editor {

bool EditorWindow::PickColour(int, const char* prompt, std::array<std::uint16_t, 3>& colour,
                              const std::function<void(const std::array<std::uint16_t, 3>&)>& follow) {
    return PickColourWindows(dialog_, prompt != nullptr ? prompt : "", colour, follow);
}

// The satellite chooser over this window, with the module's cloud services.
bool EditorWindow::ChooseClouds() {
    const CloudServices clouds = CloudServicesOf(record_);
    return RunCloudChooserWindows(dialog_, session_.EditedSettings(), clouds.fetch, clouds.import, clouds.sources,
                                  clouds.updateList);
}

bool EditorWindow::AskSaveSettings(const std::string& suggested, std::string& path) {
    return AskSaveFileWindows(dialog_, "Save a settings file", FileType::Settings, FolderKind::Settings, suggested,
                              path);
}

// The open dialog shows the selected file's thumbnail beside the list.
bool EditorWindow::AskOpenSettings(std::string& path) {
    return AskOpenFileWindows(dialog_, "Open a settings file", FileType::Settings, FolderKind::Settings, path, true);
}

bool EditorWindow::AskSaveFile(const char* title, FileType type, FolderKind folder, const std::string& suggested,
                               std::string& path) {
    return AskSaveFileWindows(dialog_, title, type, folder, suggested, path);
}

bool EditorWindow::AskOpenFile(const char* title, FileType type, FolderKind folder, std::string& path) {
    return AskOpenFileWindows(dialog_, title, type, folder, path);
}

void EditorWindow::ShowProblem(const char* title, const std::string& text) {
    ShowProblemWindows(dialog_, title != nullptr ? title : "Orbivane", text);
}

bool EditorWindow::RunWithProgress(const char* title,
                                   const std::function<bool(const std::function<bool(int)>& tell)>& job,
                                   bool& cancelled) {
    ProgressWindowWindows window(dialog_, title != nullptr ? title : "");
    const bool done = window.Run([&] { return job([&window](int percent) { return window.Tell(percent); }); });
    cancelled = window.Cancelled();
    return done;
}

bool EditorWindow::RaiseProgressWindow() {
    ProgressWindowWindows* open = ProgressWindowWindows::Open();
    if (open != nullptr) open->Raise();
    return open != nullptr;
}

void EditorWindow::OpenPage(const std::string& page) {
    const HINSTANCE opened = ShellExecuteW(dialog_, L"open", WidePath(page).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(opened) > 32) return;
    MessageBoxW(dialog_,
                WidePath("No web browser could be started to show the page. It was written to\n" + page).c_str(),
                L"Page written", MB_OK | MB_ICONINFORMATION);
}

// The module's About box (owned by this window): this window waits, disabled, until it closes.
void EditorWindow::About() { ShowAboutWindow(kAboutTitle); }

// What the filter is and what it is built with, in a window of its own title.
void EditorWindow::Information() { ShowAboutWindow("Orbivane information"); }

void EditorWindow::ShowAboutWindow(const char* title) {
    EnableWindow(dialog_, FALSE);
    ShowMessageWindow(title, kAboutText, kAboutWebButton, MessageKind::kAbout);
    EnableWindow(dialog_, TRUE);
    SetForegroundWindow(dialog_);
}

}  // namespace orbivane::editor
