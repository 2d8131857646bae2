/*
 * Builds the save and open dialogs and runs them modally through one shared routine. A single
 * flag, held while a dialog runs, makes a second request return false at once. An accepted choice
 * updates the folder of its kind, which is where the next dialog of that kind starts.
 */
#include "editor/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace orbivane::editor {
namespace {

// A plain flag without a lock: dialogs belong to the GUI thread.
bool busy = false;

// "Orbivane presets (*.q1q)".
QString FilterText(FileType type) {
    const FileTypeFilter filter = FilterOf(type);
    return QString("%1 (%2)").arg(filter.name, filter.pattern);
}

// Runs the dialog with the busy mark held; the chosen file's folder is remembered.
bool Run(QFileDialog& dialog, FolderKind folder, QString& path) {
    // exec runs a nested event loop, so other handlers can ask for a dialog before it returns; the
    // flag turns them away.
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
    // Callers assign through the returned reference, and the static array keeps the value between
    // calls.
    static QString folders[kFolderKinds];
    return folders[static_cast<int>(kind)];
}

bool FileDialogOpen() { return busy; }

bool AskSaveFile(QWidget* parent, const QString& title, FileType type, FolderKind folder, const QString& suggested,
                 QString& path) {
    if (busy) return false;
    QFileDialog dialog(parent, title, RememberedFolder(folder), FilterText(type));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds this only to a name without a suffix: "moon.txt" stays as typed.
    dialog.setDefaultSuffix(FilterOf(type).extension);
    dialog.selectFile(suggested);
    return Run(dialog, folder, path);
}

bool AskOpenFile(QWidget* parent, const QString& title, FileType type, FolderKind folder, QString& path,
                 const std::function<void(QFileDialog&)>& decorate) {
    if (busy) return false;
    QFileDialog dialog(parent, title, RememberedFolder(folder), FilterText(type));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Calling an empty std::function would throw.
    if (decorate) decorate(dialog);
    return Run(dialog, folder, path);
}

}  // namespace orbivane::editor
