// The kinds of file the editor's dialogs ask for, and the folders they
// remember, for every view.
#pragma once

namespace orbivane::editor {

enum class FileType { Settings = 1, Psd = 2, Html = 3 };
// The folders remembered between dialogs.
enum class FolderKind { Settings, Psd, Html, Presets, Refresh };
constexpr int kFolderKinds = 5;

// A type's filter as the dialogs show it ("Photoshop files (*.psd)") and its
// default extension, without the dot.
struct TypeFilter {
    const char* filter;
    const char* extension;
};

constexpr TypeFilter FilterOf(FileType type) {
    switch (type) {
        case FileType::Psd: return {"Photoshop files (*.psd)", "psd"};
        case FileType::Html: return {"HTML files (*.html)", "html"};
        case FileType::Settings: break;
    }
    return {"Orbivane presets (*.q1q)", "q1q"};
}

}  // namespace orbivane::editor
