// The Qt view's settings-file dialogs: Save, and Open with the selected
// file's thumbnail beside the list.
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

#include "editor/editor_dialog.h"
#include "editor/file_dialogs.h"
#include "editor/thumbnails.h"

namespace orbivane::editor {

bool EditorDialog::AskSaveSettings(const std::string& suggested, std::string& path) {
    QString chosen;
    if (!editor::AskSaveFile(this, "Save a settings file", FileType::Settings, FolderKind::Settings,
                             QString::fromStdString(suggested), chosen))
        return false;
    // The caller's path is written only after a choice, so a cancelled or refused dialog leaves it
    // as it was.
    path = chosen.toStdString();
    return true;
}

bool EditorDialog::AskOpenSettings(std::string& path) {
    // The selected file's thumbnail beside the list.
    const auto withThumbnail = [](QFileDialog& dialog) {
        // Qt's own dialog is a widget with a grid layout; a platform's native one would give the
        // label no place.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* picture = new QLabel(&dialog);
        // The 128-pixel picture keeps a 4-pixel margin on each side.
        picture->setFixedSize(136, 136);
        picture->setAlignment(Qt::AlignCenter);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            // A new column at the right, from row 1 to the last: in a grid of 4 rows and 3
            // columns, column 3, rows 1 to 3.
            grid->addWidget(picture, 1, grid->columnCount(), grid->rowCount() - 1, 1);
            dialog.resize(dialog.sizeHint().width() + picture->width(), dialog.sizeHint().height());
        }
        // The label is the connection's context, so the captured pointer is not used after the
        // label is destroyed.
        connect(&dialog, &QFileDialog::currentChanged, picture, [picture](const QString& file) {
            // Cleared first, so a file without a thumbnail doesn't keep showing the previous one's
            // picture.
            picture->clear();
            const QImage image = ThumbnailOf(file.toStdString());
            if (!image.isNull()) picture->setPixmap(QPixmap::fromImage(image.scaled(128, 128, Qt::KeepAspectRatio)));
        });
    };
    QString chosen;
    if (!editor::AskOpenFile(this, "Open a settings file", FileType::Settings, FolderKind::Settings, chosen,
                             withThumbnail))
        return false;
    path = chosen.toStdString();
    return true;
}

bool EditorDialog::SaveSettingsTo(const QString& path, QString& problem) {
    std::string why;
    const bool saved = session_.SaveSettingsTo(path.toStdString(), why);
    if (saved) {
        // Any case of the ending counts: "moon.Q1Q" stays, "moon" becomes "moon.q1q".
        const QString written = path.endsWith(".q1q", Qt::CaseInsensitive) ? path : path + ".q1q";
        RememberedFolder(FolderKind::Settings) = QFileInfo(written).absolutePath();
    }
    problem = QString::fromStdString(why);
    return saved;
}

bool EditorDialog::OpenSettingsFrom(const QString& path, QString& problem) {
    std::string why;
    const bool opened = session_.OpenSettingsFrom(path.toStdString(), why);
    // The folder moves only when the file was read, so a failed open leaves it alone here.
    if (opened) RememberedFolder(FolderKind::Settings) = QFileInfo(path).absolutePath();
    problem = QString::fromStdString(why);
    return opened;
}

}  // namespace orbivane::editor
