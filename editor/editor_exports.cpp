// The editor's exports: the layered document (Layers), the presets page ("^"),
// the memory-dots page (right click on the dot preview) and the thumbnail
// refresh of a folder (Ctrl-click on the dot preview).
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "base/atomic_file.h"
#include "base/rgba_bytes.h"
#include "base/status.h"
#include "editor/editor_dialog.h"
#include "editor/editor_exports.h"
#include "editor/file_dialogs.h"
#include "editor/progress_window.h"
#include "export/page_writer.h"
#include "export/presets_page.h"
#include "export/psd_writer.h"
#include "settings/cache_files.h"
#include "settings/settings_file.h"

namespace orbivane::editor {
namespace {

// The memory dots are numbered 0 to 24, so 25 names a file just past them, and keeping the
// settings there overwrites none of the user's dots.
constexpr int kScratchDot = 25;
constexpr int kDotPictureSide = 300;
constexpr int kPictureQuality = 85;
// One flag for both page writers and for every EditorExports object, set only while a page is
// being written. The functions that ask for files test it first, and the writers test it again,
// because the dialogs in between run their own event loop.
bool pageBusy = false;

std::string RenderFailure(std::int32_t code) {
    if (StatusFromCode(code) == Status::MemoryFull) return "not enough memory to render it";
    return "the render failed (error " + std::to_string(code) + ")";
}

// An 8-bit RGBA render laid over black space and saved as a JPEG picture.
bool SavePicture(const std::vector<std::uint8_t>& rgba, int width, int height, PageWriter& page,
                 const std::string& name) {
    // This image borrows the bytes of rgba without copying them, so the vector must stay alive and
    // unchanged until the drawing is done. Rows are packed, four bytes a pixel.
    const QImage planet(rgba.data(), width, height, width * 4, QImage::Format_RGBA8888);
    // JPEG has no alpha, so the render is blended onto an opaque picture: where it is fully
    // transparent the black fill shows.
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(Qt::black);
    // The painter is a temporary that ends with this statement, so the drawing is complete before
    // the picture is saved.
    QPainter(&picture).drawImage(0, 0, planet);
    QByteArray bytes;
    // The JPEG is encoded in memory first; if that fails, the && below skips the page writer
    // altogether.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, "JPG", kPictureQuality) &&
           page.WritePicture(name, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Moves from to to unless a file is already there (that file is kept).
void MoveWithoutReplacing(const std::string& from, const std::string& to) {
    // link fails with EEXIST when the new name is taken, so the test and the naming are one step.
    // The old name is removed only once the new one exists.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return;
    }
    struct stat st {};
    // This is for file systems that refuse hard links. rename would replace an existing file, so
    // it runs only when stat finds nothing under the new name. errno is tested first, before stat
    // can change it.
    if (errno != EEXIST && stat(to.c_str(), &st) != 0) std::rename(from.c_str(), to.c_str());
}

}  // namespace

// The current settings, also kept in the scratch dot file while a job loads others.
EditorExports::EditorExports(ExportSite site) : site_(std::move(site)) {}

// Callers put the settings back from the returned copy, not from the scratch file, so a failed
// write here does not stop them. The controls are stored first so that the copy holds what the
// window shows.
PlanetSettings EditorExports::KeepInScratchDot() {
    site_.storeControls();
    const std::string scratch = DotFilePath(kScratchDot);
    if (!scratch.empty()) WriteSettingsFile(scratch, *site_.settings);
    return *site_.settings;
}

// The result is false on every path, also after a successful write; the outcome is known from
// ExportLayersTo and its message.
bool EditorExports::ExportLayers() {
    if (ProgressWindow* open = ProgressWindow::Open()) {
        open->raise();
        return false;
    }
    site_.storeControls();
    QString path;
    if (!AskSaveFile(site_.window, "Save a PSD file", FileType::Psd, FolderKind::Psd, "Orbivane layers.psd", path))
        return false;
    QString problem;
    // A false with an empty problem means the user cancelled or another export is already running,
    // and neither calls for a warning.
    if (!ExportLayersTo(path, problem) && !problem.isEmpty())
        QMessageBox::warning(site_.window, "Save a PSD file", problem);
    return false;
}

bool EditorExports::ExportLayersTo(const QString& path, QString& problem) {
    problem.clear();
    if (ProgressWindow::Open() != nullptr) return false;
    if (!site_.host->renderImage || site_.host->selectionWidth <= 0 || site_.host->selectionHeight <= 0) {
        problem = "This host gives the filter no image to export.";
        return false;
    }
    // Typing not yet committed is committed now: its timer must not re-render
    // the preview while the window below is handling events mid-export.
    site_.commitTyping();
    PsdJob job;
    job.width = site_.host->selectionWidth;
    job.height = site_.host->selectionHeight;
    // 8, 16 and 32 bits per channel become 1, 2 and 4 bytes.
    job.bytesPerChannel = site_.host->bitsPerChannel / 8;
    job.realClouds = site_.settings->RealClouds != 0;
    job.outputMode = site_.settings->OutputMode;
    ProgressWindow window(site_.window, "PSD file progress");
    std::string error;
    const std::string file = path.toStdString();
    // Called by WritePsd for a layer's pixels, with index counted from 1. On false, why holds the
    // reason, or is empty when the user cancelled.
    const auto render = [&](int index, std::int32_t mode, std::vector<std::uint8_t>& pixels, std::string& why) {
        try {
            // The buffer is cleared for each layer, so nothing of the previous one remains.
            // Running out of memory is caught here and becomes an ordinary failure with a message.
            pixels.assign(RgbaImageBytes(job.width, job.height, site_.host->bitsPerChannel), 0);
        } catch (const std::bad_alloc&) {
            why = file + ": " + RenderFailure(StatusCode(Status::MemoryFull));
            return false;
        }
        const RenderProgress told = [&](double fraction) {
            // Turns the progress within one layer into progress over the whole file: halfway
            // through layer 3, (3 - 1 + 0.5) * 100 gives 250, which is divided by kPsdLayerCount.
            // Tell's answer goes back to the render, which is how a cancel reaches it.
            return window.Tell(static_cast<int>((index - 1 + fraction) * 100.0 / kPsdLayerCount));
        };
        const std::int32_t code =
            site_.host->renderImage(mode, job.width, job.height, site_.host->bitsPerChannel, pixels.data(), told);
        if (code == 0) return true;
        why = StatusFromCode(code) == Status::UserCancelled
                  ? std::string()
                  : file + ": layer \"" + PsdLayerName(index) + "\": " + RenderFailure(code);
        return false;
    };
    const bool written = window.Run([&] {
        return WritePsd(
            file, job, render, [&](int percent) { return window.Tell(percent); }, error);
    });
    // After a cancel problem stays empty as cleared at the top, which tells the caller to show
    // nothing.
    if (!written && !window.Cancelled()) problem = QString::fromStdString(error);
    return written;
}

void EditorExports::OpenPage(const QString& page) {
    if (site_.host->openPage) return site_.host->openPage(page);
    // The desktop's opener, with the page as one argument (no shell). When it
    // cannot start a browser, a message says where the page is. The opener is
    // not the dialog's child: a browser it runs in its place outlives the dialog.
    auto* opener = new QProcess;
    // The opener can finish after the window is gone. The guarded pointer is then null and the
    // message is dropped; the callbacks capture no this for the same reason.
    const QPointer<QWidget> self(site_.window);
    const auto tell = [self, page] {
        if (!self) return;
        auto* box = new QMessageBox(QMessageBox::Information, "Page written",
                                    "No web browser could be started to show the page. It was written to\n" + page,
                                    QMessageBox::Ok, self);
        // open() returns at once, so the box has to delete itself when it is closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    // A process that fails to start emits no finished signal, so this handler must tell the user
    // and delete the opener. Other errors, such as a crash, are left to the finished handler, so
    // the message does not appear twice.
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, tell](QProcess::ProcessError why) {
        if (why != QProcess::FailedToStart) return;
        tell();
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, tell](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) tell();
        opener->deleteLater();
    });
    // Started after both handlers are connected, so that an early failure is not missed.
    opener->start("xdg-open", {page});
}

// The file chosen first serves only to name its folder. As with ExportLayers, the result is false
// whether or not a page was written.
bool EditorExports::WritePresetsPage() {
    if (pageBusy) return false;
    QString any, page;
    if (!AskOpenFile(site_.window, "Choose any file in the source folder", FileType::Settings, FolderKind::Presets,
                     any))
        return false;
    if (!AskSaveFile(site_.window, "Save an HTML page", FileType::Html, FolderKind::Html, "Orbivane presets.html",
                     page))
        return false;
    QString problem;
    if (!WritePresetsPageFrom(QFileInfo(any).absolutePath(), page, problem))
        QMessageBox::warning(site_.window, "Save an HTML page", problem);
    return false;
}

bool EditorExports::WritePresetsPageFrom(const QString& folder, const QString& pagePath, QString& problem) {
    if (pageBusy) return false;
    pageBusy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string error;
    const bool written = orbivane::WritePresetsPage(folder.toStdString(), pagePath.toStdString(), error);
    QApplication::restoreOverrideCursor();
    pageBusy = false;
    if (!written) {
        problem = QString::fromStdString(error);
        return false;
    }
    // The flag and the cursor are already restored here, so opening the page does not count as
    // being busy.
    OpenPage(pagePath);
    return true;
}

void EditorExports::WriteMemoryDotsPage() {
    if (pageBusy) return;
    QString page;
    if (!AskSaveFile(site_.window, "Save an HTML page", FileType::Html, FolderKind::Html, "Orbivane memory dots.html",
                     page))
        return;
    QString problem;
    if (!WriteMemoryDotsPageTo(page, problem)) QMessageBox::warning(site_.window, "Save an HTML page", problem);
}

bool EditorExports::WriteMemoryDotsPageTo(const QString& pagePath, QString& problem) {
    if (pageBusy) return false;
    PageWriter page;
    std::string error;
    // Begun before the flag, the settings and the cursor are touched, so a failure can return with
    // nothing to undo.
    if (!page.BeginPage(pagePath.toStdString(), "", PageType::kMemoryDots, 4, error)) {
        problem = QString::fromStdString(error);
        return false;
    }
    pageBusy = true;
    // The pictures keep the selection's proportions, the larger side 300 pixels.
    const int across = std::max(site_.host->selectionWidth, 1), down = std::max(site_.host->selectionHeight, 1);
    // A 4000 x 1000 selection gives 300 x 75. For 4000 x 10 the height would divide down to 0, so
    // it is raised to 1.
    const int longer = std::max(across, down);
    const int width = std::max(1, across * kDotPictureSide / longer);
    const int height = std::max(1, down * kDotPictureSide / longer);
    const PlanetSettings kept = KeepInScratchDot();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < kMemoryDots; ++i) {
        if (site_.dotState(i) == 0) continue;
        const std::string name = "dot " + std::to_string(i + 1);
        // Starts from the kept settings for every dot, so no values carry over from the dot
        // before.
        PlanetSettings dot = kept;
        const std::string path = DotFilePath(i);
        // A dot that does not read, or a picture that does not render or
        // write, leaves its cell without a picture.
        bool pictured = false;
        if (site_.host->renderImage && !path.empty() && ReadSettingsFile(path, dot, false).status == 0) {
            *site_.settings = dot;
            // 8 bits whatever the host image's depth, because SavePicture reads 8-bit RGBA. The
            // render uses the window's own settings, which is why the dot was copied into them
            // above.
            rgba.assign(RgbaImageBytes(width, height, 8), 0);
            pictured = site_.host->renderImage(site_.settings->OutputMode, width, height, 8, rgba.data(), {}) == 0 &&
                       SavePicture(rgba, width, height, page, name);
        }
        if (!pictured) page.RemovePicture(name);
        page.WriteCell(name, width, height);
    }
    *site_.settings = kept;
    QApplication::restoreOverrideCursor();
    pageBusy = false;
    // By now the settings, cursor and flag are restored, so a failure here leaves the window as it
    // was. The controls were not refreshed during the loop and need no refresh now.
    if (!page.EndPage(error)) {
        problem = QString::fromStdString(error);
        return false;
    }
    OpenPage(pagePath);
    return true;
}

void EditorExports::RefreshFolderThumbnails() {
    QString any;
    if (!AskOpenFile(site_.window, "Choose any file in the source folder", FileType::Settings, FolderKind::Refresh,
                     any))
        return;
    RefreshThumbnailsIn(QFileInfo(any).absolutePath());
}

int EditorExports::RefreshThumbnailsIn(const QString& folder) {
    const PlanetSettings kept = KeepInScratchDot();
    int rewritten = 0;
    const QDir dir(folder);
    // The list is complete before the first file is handled, so a file renamed to q5q during the
    // loop is not visited a second time.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted)) {
        const QString name = entry.fileName();
        if (!name.endsWith("q9q") && !name.endsWith("q5q")) continue;
        if (!entry.isWritable()) continue;
        const std::string path = entry.absoluteFilePath().toStdString();
        // Only the folder's own regular files: a link could lead the rewrite anywhere.
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        PlanetSettings read = kept;
        // Resetting before the read keeps one file's values out of the next. Anything
        // ResetSettings leaves alone has the value the window had at the start.
        ResetSettings(read);
        if (ReadSettingsFile(path, read, false).status == 0) {
            *site_.settings = read;
            // The preview must be painted now: the thumbnail is taken from it as it stands, and a
            // delayed paint would give this file the picture of the previous one.
            site_.showSettings(true);
            const SettingsThumbnail thumbnail = site_.thumbnail();
            if (WriteSettingsFile(path, *site_.settings, thumbnail.present ? &thumbnail : nullptr) == 0) {
                ++rewritten;
                // "mars.q9q" becomes "mars.q5q". If that name is taken, the rewritten file keeps
                // its old name and still counts.
                if (name.endsWith("q9q")) MoveWithoutReplacing(path, path.substr(0, path.size() - 3) + "q5q");
            }
        }
        QApplication::restoreOverrideCursor();
    }
    *site_.settings = kept;
    // The preview was changed for each file read, so it and the controls are shown again from the
    // restored settings.
    site_.showSettings(false);
    return rewritten;
}

}  // namespace orbivane::editor
