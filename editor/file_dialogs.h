// The editor's file dialogs: one for saving and one for opening, each with its
// file type's filter and default extension, a folder remembered per kind of
// file for the life of the process, and one dialog at a time.
#pragma once

#include <QString>
#include <functional>

#include "editor/file_kinds.h"

class QFileDialog;
class QWidget;

namespace orbivane::editor {

// The folder last chosen for that kind of file (empty: the working folder).
QString& RememberedFolder(FolderKind kind);

// The save dialog, owned by parent: the type's filter, the suggested name, the
// overwrite question, the extension appended. On success path is the chosen
// file and its folder is remembered. False on Cancel (the folder unchanged) or
// at once while another file dialog is open.
bool AskSaveFile(QWidget* parent, const QString& title, FileType type, FolderKind folder, const QString& suggested,
                 QString& path);
// The open dialog for an existing file; decorate (may be empty) adds to the
// dialog before it is shown. As AskSaveFile otherwise.
bool AskOpenFile(QWidget* parent, const QString& title, FileType type, FolderKind folder, QString& path,
                 const std::function<void(QFileDialog&)>& decorate = {});

// Whether a file dialog is open now.
bool FileDialogOpen();

}  // namespace orbivane::editor
