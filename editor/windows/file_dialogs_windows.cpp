#include "editor/windows/file_dialogs_windows.h"

#include <cderr.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/wide_path.h"
#include "editor/windows/thumbnails_windows.h"
#include "frame/dialog_builder_windows.h"

namespace orbivane::editor {
namespace {

bool busy = false;

// The longest path the dialogs return, in UTF-16 units.
constexpr DWORD kPathUnits = 32768;
// The thumbnail beside the list: a square of about 138 x 138 pixels (in
// dialog units of the dialog's font) holding the picture at up to 128, its top
// about the list's.
constexpr WORD kPictureId = 1100;
constexpr short kPaneGap = 4, kPaneWidth = 92, kPaneHeight = 92, kPaneTop = 18;
constexpr int kPictureSide = 128;

// "Orbivane presets (*.q1q)", then "*.q1q", each ending with a null (the
// string's own null ends the list).
std::wstring FilterText(FileType type) {
    const FileTypeFilter filter = FilterOf(type);
    std::wstring text = WidePath(std::string(filter.name) + " (" + filter.pattern + ")");
    text.push_back(L'\0');
    text += WidePath(filter.pattern);
    text.push_back(L'\0');
    return text;
}

// A name the dialog takes as its first file name: no folder, and no character
// a Windows file name cannot hold (the dialog would refuse to open with one).
std::wstring SafeFileName(const std::string& name) {
    std::wstring safe = WidePath(name);
    for (wchar_t& c : safe)
        if (c < 32 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) c = L'_';
    while (!safe.empty() && (safe.back() == L' ' || safe.back() == L'.')) safe.pop_back();
    return safe;
}

// The folder of a path the dialog returned ("C:\" for a file at a drive's top).
std::string FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    const bool driveTop = slash == 2 && path[1] == L':';
    return Utf8(path.substr(0, driveTop ? slash + 1 : slash));
}

// The thumbnail pane of the Open dialog: the picture of the file selected now.
struct ThumbnailPane {
    BgraPicture picture;
};

ThumbnailPane* PaneOf(HWND child) { return reinterpret_cast<ThumbnailPane*>(GetWindowLongPtrW(child, DWLP_USER)); }

void ShowSelected(HWND child, ThumbnailPane& pane) {
    pane.picture = BgraPicture{};
    // The dialog answers with the length it needs when the buffer is too short.
    std::vector<wchar_t> path(MAX_PATH);
    int length = CommDlg_OpenSave_GetFilePath(GetParent(child), path.data(), static_cast<int>(path.size()));
    if (length > static_cast<int>(path.size()) && length <= static_cast<int>(kPathUnits)) {
        path.resize(static_cast<std::size_t>(length));
        length = CommDlg_OpenSave_GetFilePath(GetParent(child), path.data(), static_cast<int>(path.size()));
    }
    if (length > 1 && length <= static_cast<int>(path.size())) {
        const std::wstring file(path.data());
        // Only files: a folder, a drive or nothing names no thumbnail.
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            pane.picture = ThumbnailOfWindows(Utf8(file));
    }
    InvalidateRect(GetDlgItem(child, kPictureId), nullptr, TRUE);
}

// The picture fitted into the pane's middle at up to 128 pixels, its proportions kept.
void DrawPane(const DRAWITEMSTRUCT& item, const ThumbnailPane& pane) {
    const RECT& r = item.rcItem;
    FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (pane.picture.Empty()) return;
    const BgraPicture& p = pane.picture;
    const int room = std::min({kPictureSide, static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)});
    const int longer = std::max(p.width, p.height);
    const int width = std::max(1, p.width * room / longer), height = std::max(1, p.height * room / longer);
    const int x = static_cast<int>(r.left + r.right - width) / 2, y = static_cast<int>(r.top + r.bottom - height) / 2;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = p.width;
    info.bmiHeader.biHeight = -p.height;  // top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(item.hDC, HALFTONE);
    SetBrushOrgEx(item.hDC, 0, 0, nullptr);
    StretchDIBits(item.hDC, x, y, width, height, 0, 0, p.width, p.height, p.pixels.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
    RECT frame{x - 1, y - 1, x + width + 1, y + height + 1};
    FrameRect(item.hDC, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
}

// The hook of the Open dialog's child (the pane): the picture follows the
// selection. Nothing thrown leaves it: it runs inside the system's dialog code.
UINT_PTR CALLBACK ThumbnailHook(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        switch (message) {
            case WM_INITDIALOG:
                SetWindowLongPtrW(child, DWLP_USER, reinterpret_cast<const OPENFILENAMEW*>(lParam)->lCustData);
                return TRUE;
            case WM_NOTIFY: {
                ThumbnailPane* pane = PaneOf(child);
                const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
                if (pane != nullptr && (code == CDN_SELCHANGE || code == CDN_FOLDERCHANGE)) ShowSelected(child, *pane);
                return 0;
            }
            case WM_DRAWITEM: {
                const ThumbnailPane* pane = PaneOf(child);
                if (wParam != kPictureId || pane == nullptr) return 0;
                DrawPane(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), *pane);
                SetWindowLongPtrW(child, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            default: break;
        }
    } catch (...) {
    }
    return 0;
}

// The pane's template: the system's controls in stc32 at the left, the
// picture at its right. The dialog widens stc32 to hold its controls and moves
// what lies right of it by as much; what lies below it would move down, and
// stc32 is as tall as the pane so that the picture stays beside the list.
DialogBuilder PaneTemplate() {
    constexpr short height = kPaneTop + kPaneHeight;
    DialogBuilder pane(WS_CHILD | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL, L"", 1 + kPaneGap + kPaneWidth + kPaneGap,
                       height);
    pane.Add(DialogBuilder::kStatic, SS_LEFT, stc32, L"", 0, 0, 1, height);
    pane.Add(DialogBuilder::kStatic, SS_OWNERDRAW, kPictureId, L"", 1 + kPaneGap, kPaneTop, kPaneWidth, kPaneHeight);
    return pane;
}

// Runs the dialog with the busy mark held; the chosen file's folder is remembered.
bool Run(OPENFILENAMEW& dialog, bool save, FolderKind folder, std::vector<wchar_t>& file, std::string& path) {
    busy = true;
    BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    // A first name the dialog refuses: it opens again with none.
    if (!chosen && CommDlgExtendedError() == FNERR_INVALIDFILENAME && file[0] != L'\0') {
        file[0] = L'\0';
        chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    }
    busy = false;
    if (!chosen || file[0] == L'\0') return false;
    const std::wstring chosenPath(file.data());
    path = Utf8(chosenPath);
    RememberedFolderWindows(folder) = FolderOf(chosenPath);
    return true;
}

// The dialog's record for the type and the folder's starting place.
OPENFILENAMEW DialogRecord(HWND owner, const std::wstring& title, const std::wstring& filter, const std::wstring& start,
                           std::vector<wchar_t>& file) {
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner != nullptr && IsWindow(owner) ? owner : nullptr;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    return dialog;
}

}  // namespace

std::string& RememberedFolderWindows(FolderKind kind) {
    static std::string folders[kFolderKinds];
    return folders[static_cast<int>(kind)];
}

bool FileDialogOpenWindows() { return busy; }

bool AskSaveFileWindows(HWND owner, const std::string& title, FileType type, FolderKind folder,
                        const std::string& suggested, std::string& path) {
    if (busy) return false;
    const std::wstring wideTitle = WidePath(title), filter = FilterText(type),
                       start = WidePath(RememberedFolderWindows(folder)),
                       extension = WidePath(FilterOf(type).extension), name = SafeFileName(suggested);
    std::vector<wchar_t> file(kPathUnits, L'\0');
    std::copy_n(name.begin(), std::min(name.size(), file.size() - 1), file.begin());
    OPENFILENAMEW dialog = DialogRecord(owner, wideTitle, filter, start, file);
    dialog.lpstrDefExt = extension.c_str();
    dialog.Flags |= OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN;
    return Run(dialog, true, folder, file, path);
}

bool AskOpenFileWindows(HWND owner, const std::string& title, FileType type, FolderKind folder, std::string& path,
                        bool settingsThumbnail) {
    if (busy) return false;
    const std::wstring wideTitle = WidePath(title), filter = FilterText(type),
                       start = WidePath(RememberedFolderWindows(folder));
    std::vector<wchar_t> file(kPathUnits, L'\0');
    OPENFILENAMEW dialog = DialogRecord(owner, wideTitle, filter, start, file);
    dialog.Flags |= OFN_FILEMUSTEXIST;
    ThumbnailPane pane;
    HGLOBAL paneTemplate = nullptr;
    if (settingsThumbnail) {
        // The pane's template in memory of its own, as the dialog takes it.
        const DialogBuilder builder = PaneTemplate();
        paneTemplate = GlobalAlloc(GMEM_FIXED, builder.TemplateBytes());
        if (paneTemplate != nullptr) {
            std::memcpy(paneTemplate, builder.Template(), builder.TemplateBytes());
            dialog.hInstance = static_cast<HINSTANCE>(paneTemplate);
            dialog.lpfnHook = ThumbnailHook;
            dialog.lCustData = reinterpret_cast<LPARAM>(&pane);
            dialog.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE | OFN_ENABLESIZING;
        }
    }
    const bool chosen = Run(dialog, false, folder, file, path);
    if (paneTemplate != nullptr) GlobalFree(paneTemplate);
    return chosen;
}

}  // namespace orbivane::editor
