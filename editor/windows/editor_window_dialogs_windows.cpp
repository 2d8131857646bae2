// What the Windows view lends the session and the exports from the system's
// own dialogs: the colour dialog, the open and save dialogs, messages, the
// About box, the browser for a written page; and the satellite chooser. The exports' jobs run with the
// wait cursor.
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "base/wide_path.h"
#include "editor/cloud_host.h"
#include "editor/windows/cloud_chooser_windows.h"
#include "editor/windows/editor_window_windows.h"
#include "frame/message_window.h"
#include "settings/maker.h"

namespace orbivane::editor {
namespace {

// The colour dialog's custom colours, for the life of the process.
COLORREF customColours[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                              RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                              RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                              RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};

// The folders remembered between file dialogs, by kind.
std::wstring& RememberedFolder(FolderKind kind) {
    static std::wstring folders[kFolderKinds];
    return folders[static_cast<int>(kind)];
}

bool fileDialogOpen = false;

// The colour dialog's title is the chip's prompt.
UINT_PTR CALLBACK ColourHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* choose = reinterpret_cast<const CHOOSECOLORW*>(lParam);
        SetWindowTextW(dialog, reinterpret_cast<const wchar_t*>(choose->lCustData));
    }
    return 0;
}

// The filter as the dialogs take it: "name\0pattern\0\0".
std::wstring FilterText(FileType type) {
    const TypeFilter filter = FilterOf(type);
    std::wstring text = WidePath(filter.filter);
    text += L'\0';
    text += L"*.";
    text += WidePath(filter.extension);
    text += L'\0';
    return text;
}

bool AskFile(HWND owner, bool save, const char* title, FileType type, FolderKind folder, const std::string& suggested,
             std::string& path) {
    if (fileDialogOpen) return false;
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring initial = WidePath(suggested);
    std::copy_n(initial.begin(), std::min(initial.size(), name.size() - 1), name.begin());
    const std::wstring filter = FilterText(type), extension = WidePath(FilterOf(type).extension);
    const std::wstring heading = WidePath(title);
    OPENFILENAMEW ask{};
    ask.lStructSize = sizeof ask;
    ask.hwndOwner = owner;
    ask.lpstrFilter = filter.c_str();
    ask.lpstrFile = name.data();
    ask.nMaxFile = static_cast<DWORD>(name.size());
    ask.lpstrInitialDir = RememberedFolder(folder).empty() ? nullptr : RememberedFolder(folder).c_str();
    ask.lpstrTitle = heading.c_str();
    ask.lpstrDefExt = extension.c_str();
    ask.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    fileDialogOpen = true;
    const BOOL chosen = save ? GetSaveFileNameW(&ask) : GetOpenFileNameW(&ask);
    fileDialogOpen = false;
    if (!chosen) return false;
    const std::wstring file = name.data();
    const std::size_t slash = file.find_last_of(L"\\/");
    if (slash != std::wstring::npos) RememberedFolder(folder) = file.substr(0, slash);
    path = Utf8(file);
    return true;
}

}  // namespace

bool EditorWindow::PickColour(int, const char* prompt, std::array<std::uint16_t, 3>& colour,
                              const std::function<void(const std::array<std::uint16_t, 3>&)>&) {
    const std::wstring title = WidePath(prompt != nullptr ? prompt : "");
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = dialog_;
    choose.rgbResult = RGB(colour[0] >> 8, colour[1] >> 8, colour[2] >> 8);
    choose.lpCustColors = customColours;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
    choose.lpfnHook = ColourHook;
    choose.lCustData = reinterpret_cast<LPARAM>(title.c_str());
    if (!ChooseColorW(&choose)) return false;
    colour = {static_cast<std::uint16_t>(GetRValue(choose.rgbResult) << 8),
              static_cast<std::uint16_t>(GetGValue(choose.rgbResult) << 8),
              static_cast<std::uint16_t>(GetBValue(choose.rgbResult) << 8)};
    return true;
}

// The satellite chooser over this window, with the module's cloud services.
bool EditorWindow::ChooseClouds() {
    const CloudServices clouds = CloudServicesOf(record_);
    return RunCloudChooserWindows(dialog_, session_.EditedSettings(), clouds.fetch, clouds.import, clouds.sources,
                                  clouds.updateList);
}

bool EditorWindow::AskSaveSettings(const std::string& suggested, std::string& path) {
    return AskFile(dialog_, true, "Save a settings file", FileType::Settings, FolderKind::Settings, suggested, path);
}

bool EditorWindow::AskOpenSettings(std::string& path) {
    return AskFile(dialog_, false, "Open a settings file", FileType::Settings, FolderKind::Settings, {}, path);
}

bool EditorWindow::AskSaveFile(const char* title, FileType type, FolderKind folder, const std::string& suggested,
                               std::string& path) {
    return AskFile(dialog_, true, title, type, folder, suggested, path);
}

bool EditorWindow::AskOpenFile(const char* title, FileType type, FolderKind folder, std::string& path) {
    return AskFile(dialog_, false, title, type, folder, {}, path);
}

void EditorWindow::ShowProblem(const char* title, const std::string& text) {
    MessageBoxW(dialog_, WidePath(text).c_str(), WidePath(title != nullptr ? title : "Orbivane").c_str(),
                MB_OK | MB_ICONWARNING);
}

bool EditorWindow::RunWithProgress(const char*, const std::function<bool(const std::function<bool(int)>& tell)>& job,
                                   bool& cancelled) {
    cancelled = false;
    WaitCursor(true);
    const bool done = job([](int) { return true; });
    WaitCursor(false);
    return done;
}

void EditorWindow::OpenPage(const std::string& page) {
    const HINSTANCE opened = ShellExecuteW(dialog_, L"open", WidePath(page).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(opened) > 32) return;
    MessageBoxW(dialog_,
                WidePath("No web browser could be started to show the page. It was written to\n" + page).c_str(),
                L"Page written", MB_OK | MB_ICONINFORMATION);
}

// The module's About box (owned by the host's window): this window waits, disabled, until it closes.
void EditorWindow::About() {
    EnableWindow(dialog_, FALSE);
    ShowMessageWindow(kAboutTitle, kAboutText, kAboutWebButton, MessageKind::kAbout);
    EnableWindow(dialog_, TRUE);
    SetForegroundWindow(dialog_);
}

void EditorWindow::Information() { About(); }

}  // namespace orbivane::editor
