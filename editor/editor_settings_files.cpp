// The editor's settings files: Save and Open (with the selected file's
// thumbnail beside the list), and the names they carry.
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStringDecoder>
#include <cstring>

#include "editor/editor_dialog.h"
#include "editor/file_dialogs.h"
#include "editor/thumbnails.h"
#include "settings/settings_file.h"

namespace orbivane::editor {

// Turns the fixed-size name field into text. strnlen stops at the field's end, because a name that
// fills it has no terminator. Bytes that are not valid UTF-8 are read as Latin-1, in which every
// byte is some character.
QString SettingsNameText(const char (&name)[kTextFieldSize]) {
    const QByteArray bytes(name, static_cast<qsizetype>(strnlen(name, kTextFieldSize)));
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The error flag tested next is meaningful once this conversion has run.
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// With the preview off there is no current picture to take, so the result is an empty thumbnail,
// which SaveSettingsTo passes on as null.
SettingsThumbnail EditorDialog::CurrentThumbnail() const {
    return previewOn_ ? CaptureThumbnail(surface_, view_) : SettingsThumbnail{};
}

// Returns false on every path, a successful save included; a failed write reaches the user through
// the warning.
bool EditorDialog::SaveSettingsFile() {
    StoreControls();
    QString path;
    if (!AskSaveFile(this, "Save a settings file", FileType::Settings, FolderKind::Settings,
                     SettingsNameText(settings_.SettingsName), path))
        return false;
    QString problem;
    if (!SaveSettingsTo(path, problem)) QMessageBox::warning(this, "Save a settings file", problem);
    return false;
}

bool EditorDialog::SaveSettingsTo(QString path, QString& problem) {
    // The test ignores case: "mars.Q1Q" stays as it is, while "mars.v2" becomes "mars.v2.q1q".
    if (!path.endsWith(".q1q", Qt::CaseInsensitive)) path += ".q1q";
    const QFileInfo info(path);
    // The name is set before the write so that the file carries its own name.
    SetTextField(settings_.SettingsName, info.fileName().toUtf8().constData());
    const SettingsThumbnail thumbnail = CurrentThumbnail();
    if (WriteSettingsFile(path.toStdString(), settings_, thumbnail.present ? &thumbnail : nullptr) != 0) {
        problem = path + ": the file could not be written.";
        return false;
    }
    RememberedFolder(FolderKind::Settings) = info.absolutePath();
    update();
    return true;
}

bool EditorDialog::OpenSettingsFile() {
    // The selected file's thumbnail beside the list.
    const auto withThumbnail = [](QFileDialog& dialog) {
        // Qt's own dialog has a widget layout that can be extended; a native one does not, so this
        // comes before layout() is asked for.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* picture = new QLabel(&dialog);
        picture->setFixedSize(136, 136);
        picture->setAlignment(Qt::AlignCenter);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            // Column columnCount() is one past the last, so the picture gets a new column. In a
            // grid of 4 rows it spans rows 1 to 3.
            grid->addWidget(picture, 1, grid->columnCount(), grid->rowCount() - 1, 1);
            dialog.resize(dialog.sizeHint().width() + picture->width(), dialog.sizeHint().height());
        }
        connect(&dialog, &QFileDialog::currentChanged, picture, [picture](const QString& file) {
            // Cleared first, so that a file without a thumbnail does not keep showing the previous
            // one.
            picture->clear();
            const QImage image = ThumbnailOf(file.toStdString());
            if (!image.isNull()) picture->setPixmap(QPixmap::fromImage(image.scaled(128, 128, Qt::KeepAspectRatio)));
        });
    };
    QString path;
    if (!AskOpenFile(this, "Open a settings file", FileType::Settings, FolderKind::Settings, path, withThumbnail))
        return false;
    QString problem;
    if (OpenSettingsFrom(path, problem)) return true;
    QMessageBox::warning(this, "Open a settings file", problem);
    return false;
}

// Reads into a copy and assigns settings_ after success, so a failed read leaves the settings on
// screen untouched.
bool EditorDialog::OpenSettingsFrom(const QString& path, QString& problem) {
    // An older file lacks later fields: they take their defaults, not what was on screen.
    PlanetSettings read = settings_, defaults = settings_;
    ResetSettings(defaults);
    CopySettings(read, defaults, true);
    if (ReadSettingsFile(path.toStdString(), read, false).status != 0) {
        problem = path + ": not a settings file; nothing was changed.";
        return false;
    }
    settings_ = read;
    // The file's present name replaces the one stored in it, which differs once a file has been
    // renamed.
    SetTextField(settings_.SettingsName, QFileInfo(path).fileName().toUtf8().constData());
    RememberedFolder(FolderKind::Settings) = QFileInfo(path).absolutePath();
    LoadControls();
    return true;
}

}  // namespace orbivane::editor
