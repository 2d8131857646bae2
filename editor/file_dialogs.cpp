#include "editor/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace orbivane::editor {
namespace {

bool busy = false;

// Runs the dialog with the busy mark held; the chosen file's folder is remembered.
bool Run(QFileDialog& dialog, FolderKind folder, QString& path) {
    busy = true;
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    busy = false;
    if (!chosen) return false;
    path = dialog.selectedFiles().first();
    RememberedFolder(folder) = QFileInfo(path).absolutePath();
    return true;
}

}  // namespace

QString& RememberedFolder(FolderKind kind) {
    static QString folders[kFolderKinds];
    return folders[static_cast<int>(kind)];
}

bool FileDialogOpen() { return busy; }

bool AskSaveFile(QWidget* parent, const QString& title, FileType type, FolderKind folder, const QString& suggested,
                 QString& path) {
    if (busy) return false;
    const TypeFilter filter = FilterOf(type);
    QFileDialog dialog(parent, title, RememberedFolder(folder), filter.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(filter.extension);
    dialog.selectFile(suggested);
    return Run(dialog, folder, path);
}

bool AskOpenFile(QWidget* parent, const QString& title, FileType type, FolderKind folder, QString& path,
                 const std::function<void(QFileDialog&)>& decorate) {
    if (busy) return false;
    QFileDialog dialog(parent, title, RememberedFolder(folder), FilterOf(type).filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (decorate) decorate(dialog);
    return Run(dialog, folder, path);
}

}  // namespace orbivane::editor
