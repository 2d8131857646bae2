// Windows only: the Win32 editor's file dialogs, as the Qt ones
// (editor/file_dialogs.h): one for saving and one for opening, each with its
// file type's filter and default extension, a folder remembered per kind of
// file for the life of the process, and one dialog at a time. Paths are UTF-8.
#pragma once

#include <windows.h>

#include <string>

#include "editor/file_kinds.h"

namespace orbivane::editor {

// The folder last chosen for that kind of file (UTF-8; empty: the system's
// choice, the folder the program last used).
std::string& RememberedFolderWindows(FolderKind kind);

// The save dialog, owned by owner (disabled while it is open): the type's
// filter, the suggested name (characters a file name cannot hold become "_"),
// the question before replacing a file, the extension appended to a name
// without one. On success path is the chosen file and its folder is
// remembered. False on Cancel (the folder unchanged), when the dialog cannot
// be shown, or at once while another file dialog is open.
bool AskSaveFileWindows(HWND owner, const std::string& title, FileType type, FolderKind folder,
                        const std::string& suggested, std::string& path);
// The open dialog for an existing file. With settingsThumbnail the selected
// file's thumbnail shows beside the list. As AskSaveFileWindows otherwise.
bool AskOpenFileWindows(HWND owner, const std::string& title, FileType type, FolderKind folder, std::string& path,
                        bool settingsThumbnail = false);

// Whether a file dialog is open now.
bool FileDialogOpenWindows();

}  // namespace orbivane::editor
