// The kinds of file the editor's dialogs ask for, and the folders they
// remember, with no toolkit: the Qt dialogs (editor/file_dialogs.h) and the
// Win32 ones (editor/windows/file_dialogs_windows.h) share them.
#pragma once

namespace orbivane::editor {

enum class FileType { Settings = 1, Psd = 2, Html = 3 };
// The folders remembered between dialogs.
enum class FolderKind { Settings, Psd, Html, Presets, Refresh };
constexpr int kFolderKinds = 5;

// A file type's filter: what the list shows it as, its pattern, and the
// extension a name without one is given.
struct FileTypeFilter {
    const char* name;
    const char* pattern;
    const char* extension;
};

constexpr FileTypeFilter FilterOf(FileType type) {
    switch (type) {
        case FileType::Psd: return {"Photoshop files", "*.psd", "psd"};
        case FileType::Html: return {"HTML files", "*.html", "html"};
        case FileType::Settings: break;
    }
    return {"Orbivane presets", "*.q1q", "q1q"};
}

}  // namespace orbivane::editor
