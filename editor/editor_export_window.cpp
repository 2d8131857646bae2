// What the Qt view lends the exports: its file dialogs, the progress window,
// the wait cursor, messages, and the desktop's browser for a written page.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>

#include "editor/editor_dialog.h"
#include "editor/file_dialogs.h"
#include "editor/progress_window.h"

namespace orbivane::editor {

bool EditorDialog::AskSaveFile(const char* title, FileType type, FolderKind folder, const std::string& suggested,
                               std::string& path) {
    QString chosen;
    // The editor:: prefix picks the free function; the bare name would find this member. On a
    // refusal, path keeps its old value.
    if (!editor::AskSaveFile(this, title, type, folder, QString::fromStdString(suggested), chosen)) return false;
    path = chosen.toStdString();
    return true;
}

bool EditorDialog::AskOpenFile(const char* title, FileType type, FolderKind folder, std::string& path) {
    QString chosen;
    if (!editor::AskOpenFile(this, title, type, folder, chosen)) return false;
    path = chosen.toStdString();
    return true;
}

// The job runs inside window.Run and reports through tell, whose answer comes straight from the
// window, so the job can learn that it should stop. The return value and cancelled are separate: a
// caller needs both to tell a failure from a cancellation.
bool EditorDialog::RunWithProgress(const char* title,
                                   const std::function<bool(const std::function<bool(int)>& tell)>& job,
                                   bool& cancelled) {
    ProgressWindow window(this, title);
    const bool done = window.Run([&] { return job([&window](int percent) { return window.Tell(percent); }); });
    cancelled = window.Cancelled();
    return done;
}

// A true result also tells the caller that a job already has its window open, which the PSD export
// takes as a reason not to start.
bool EditorDialog::RaiseProgressWindow() {
    ProgressWindow* open = ProgressWindow::Open();
    if (open != nullptr) open->raise();
    return open != nullptr;
}

// Qt stacks override cursors, so each call with true needs exactly one with false.
void EditorDialog::WaitCursor(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// repaint() paints before returning, for loops that do not go back to the event loop; update()
// only queues a paint.
void EditorDialog::Repaint(bool now) {
    if (now)
        repaint();
    else
        update();
}

void EditorDialog::OpenPage(const std::string& written) {
    const QString page = QString::fromStdString(written);
    if (host_.openPage) return host_.openPage(page);
    // The desktop's opener, with the page as one argument (no shell). When it
    // cannot start a browser, a message says where the page is. The opener is
    // not the dialog's child: a browser it runs in its place outlives the dialog.
    auto* opener = new QProcess;
    // The opener can finish after the dialog is gone; the guarded pointer is null by then and no
    // message is shown.
    const QPointer<QWidget> self(this);
    const auto tell = [self, page] {
        if (!self) return;
        auto* box = new QMessageBox(QMessageBox::Information, "Page written",
                                    "No web browser could be started to show the page. It was written to\n" + page,
                                    QMessageBox::Ok, self);
        // open() returns at once, so the box has to delete itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, tell](QProcess::ProcessError why) {
        // A process that fails to start never emits finished, so it is cleaned up here. Other
        // errors are left alone, since a crash is followed by finished, which reports it and
        // deletes the opener.
        if (why != QProcess::FailedToStart) return;
        tell();
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, tell](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) tell();
        // Deletion is deferred because the opener is still emitting this signal.
        opener->deleteLater();
    });
    opener->start("xdg-open", {page});
}

// problem is overwritten on every call; false with an empty problem means a cancelled or refused
// export, not an error to show.
bool EditorDialog::ExportLayersTo(const QString& path, QString& problem) {
    std::string why;
    const bool written = exports_.ExportLayersTo(path.toStdString(), why);
    problem = QString::fromStdString(why);
    return written;
}

bool EditorDialog::WritePresetsPageFrom(const QString& folder, const QString& pagePath, QString& problem) {
    std::string why;
    const bool written = exports_.WritePresetsPageFrom(folder.toStdString(), pagePath.toStdString(), why);
    problem = QString::fromStdString(why);
    return written;
}

bool EditorDialog::WriteMemoryDotsPageTo(const QString& pagePath, QString& problem) {
    std::string why;
    const bool written = exports_.WriteMemoryDotsPageTo(pagePath.toStdString(), why);
    problem = QString::fromStdString(why);
    return written;
}

}  // namespace orbivane::editor
