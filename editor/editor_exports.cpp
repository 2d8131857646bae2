/*
 * Runs the editor's export jobs: a layered PSD file, HTML pages of presets and of memory dots, and
 * the rewriting of thumbnails in a folder of settings files. Each job has a method that asks for
 * paths and a worker that takes them, so the workers can also be called without dialogs. The
 * session supplies the settings and the render callback, while the window supplies dialogs,
 * progress and messages. The dots page and the thumbnail refresh load other settings into the
 * session's live ones, so they keep a copy first and put it back at the end.
 */
#include "editor/editor_exports.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/folder_listing.h"
#include "base/plain_files.h"
#include "base/rgba_bytes.h"
#include "base/status.h"
#include "editor/editor_session.h"
#include "export/page_writer.h"
#include "export/picture_encoders.h"
#include "export/presets_page.h"
#include "export/psd_writer.h"
#include "settings/cache_files.h"
#include "settings/settings_file.h"

namespace orbivane::editor {
namespace {

// The dots' files are numbered from 0, so with 25 dots the last is 24 and index 25 is a file no
// dot uses.
constexpr int kScratchDot = 25;
constexpr int kDotPictureSide = 300;
constexpr int kPictureQuality = 85;
// Shared by both page jobs and by every EditorExports object in the process. While it is set, a
// second page job returns without a problem text.
bool pageBusy = false;

std::string RenderFailure(std::int32_t code) {
    if (StatusFromCode(code) == Status::MemoryFull) return "not enough memory to render it";
    return "the render failed (error " + std::to_string(code) + ")";
}

// An 8-bit RGBA render laid over black space and saved as a JPEG picture.
bool SavePicture(const std::vector<std::uint8_t>& rgba, int width, int height, PageWriter& page,
                 const std::string& name) {
    // Widened before multiplying, so a large picture does not overflow int.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0, o = 0; o < rgb.size(); i += 4, o += 3)
        for (std::size_t c = 0; c < 3; ++c)
            rgb[o + c] = static_cast<std::uint8_t>((rgba[i + c] * rgba[i + 3] + 127) / 255);
    std::vector<std::uint8_t> bytes;
    std::string error;
    return EncodeJpegPicture(rgb.data(), width, height, kPictureQuality, bytes, error) &&
           page.WritePicture(name, bytes.data(), bytes.size());
}

bool EndsWith(const std::string& text, const char* suffix) {
    const std::string tail(suffix);
    // The length test comes first, since the subtraction would wrap round for a text shorter than
    // the suffix.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    // "/a.q5q" gives "/" and not an empty text, "sets/a.q5q" gives "sets", and a bare file name
    // gives ".".
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The current settings, also kept in the scratch dot file while a job loads others.
PlanetSettings EditorExports::KeepInScratchDot() {
    session_.StoreControls();
    const std::string scratch = DotFilePath(kScratchDot);
    // The result is ignored because the jobs restore from the returned copy, not from this file.
    if (!scratch.empty()) WriteSettingsFile(scratch, session_.Settings());
    return session_.Settings();
}

// The controls and the preview show the settings again.
void EditorExports::ShowSettings(bool paintNow) {
    session_.LoadControls();
    session_.RenderPreview(true);
    window_.Repaint(paintNow);
}

void EditorExports::ExportLayers() {
    if (window_.RaiseProgressWindow()) return;
    session_.StoreControls();
    std::string path;
    if (!window_.AskSaveFile("Save a PSD file", FileType::Psd, FolderKind::Psd, "Orbivane layers.psd", path)) return;
    std::string problem;
    // A false result with no problem text is a cancelled or refused export, which needs no
    // message.
    if (!ExportLayersTo(path, problem) && !problem.empty()) window_.ShowProblem("Save a PSD file", problem);
}

bool EditorExports::ExportLayersTo(const std::string& file, std::string& problem) {
    problem.clear();
    if (window_.RaiseProgressWindow()) return false;
    const SessionHost& host = session_.Host();
    if (!host.renderImage || host.selectionWidth <= 0 || host.selectionHeight <= 0) {
        problem = "This host gives the filter no image to export.";
        return false;
    }
    // Typing not yet committed is committed now: its timer must not re-render
    // the preview while the window below is handling events mid-export.
    if (session_.CommitPending()) session_.CommitTimerFired();
    PsdJob job;
    job.width = host.selectionWidth;
    job.height = host.selectionHeight;
    // Whole bytes per sample: 8, 16 or 32 bits give 1, 2 or 4.
    job.bytesPerChannel = host.bitsPerChannel / 8;
    job.realClouds = session_.Settings().RealClouds != 0;
    job.outputMode = session_.Settings().OutputMode;
    std::string error;
    bool cancelled = false;
    const bool written = window_.RunWithProgress(
        "PSD file progress",
        [&](const std::function<bool(int)>& tell) {
            // WritePsd calls this for a layer's pixels. On failure, why carries the reason, or
            // stays empty when the user cancelled.
            const auto render = [&](int index, std::int32_t mode, std::vector<std::uint8_t>& pixels, std::string& why) {
                try {
                    pixels.assign(RgbaImageBytes(job.width, job.height, host.bitsPerChannel), 0);
                } catch (const std::bad_alloc&) {
                    why = file + ": " + RenderFailure(StatusCode(Status::MemoryFull));
                    return false;
                }
                const RenderProgress told = [&](double fraction) {
                    // Layers count from 1, so layer 3 half rendered means 2.5 layers done out of
                    // kPsdLayerCount. The answer from tell goes back to the renderer, where false
                    // stops it.
                    return tell(static_cast<int>((index - 1 + fraction) * 100.0 / kPsdLayerCount));
                };
                const std::int32_t code =
                    host.renderImage(mode, job.width, job.height, host.bitsPerChannel, pixels.data(), told);
                if (code == 0) return true;
                why = StatusFromCode(code) == Status::UserCancelled
                          ? std::string()
                          : file + ": layer \"" + PsdLayerName(index) + "\": " + RenderFailure(code);
                return false;
            };
            return WritePsd(file, job, render, tell, error);
        },
        cancelled);
    // After a cancellation problem stays empty, which keeps ExportLayers silent.
    if (!written && !cancelled) problem = error;
    return written;
}

void EditorExports::WritePresetsPage() {
    if (pageBusy) return;
    std::string any, page;
    if (!window_.AskOpenFile("Choose any file in the source folder", FileType::Settings, FolderKind::Presets, any))
        return;
    if (!window_.AskSaveFile("Save an HTML page", FileType::Html, FolderKind::Html, "Orbivane presets.html", page))
        return;
    std::string problem;
    if (!WritePresetsPageFrom(FolderOf(any), page, problem)) window_.ShowProblem("Save an HTML page", problem);
}

bool EditorExports::WritePresetsPageFrom(const std::string& folder, const std::string& pagePath, std::string& problem) {
    if (pageBusy) return false;
    pageBusy = true;
    window_.WaitCursor(true);
    std::string error;
    // The orbivane:: prefix is needed because the member of the same name hides the free function.
    const bool written = orbivane::WritePresetsPage(folder, pagePath, error);
    window_.WaitCursor(false);
    // Cursor and flag are put back before the result is looked at, so both returns below leave
    // them clear.
    pageBusy = false;
    if (!written) {
        problem = error;
        return false;
    }
    window_.OpenPage(pagePath);
    return true;
}

void EditorExports::WriteMemoryDotsPage() {
    if (pageBusy) return;
    std::string page;
    if (!window_.AskSaveFile("Save an HTML page", FileType::Html, FolderKind::Html, "Orbivane memory dots.html", page))
        return;
    std::string problem;
    if (!WriteMemoryDotsPageTo(page, problem)) window_.ShowProblem("Save an HTML page", problem);
}

bool EditorExports::WriteMemoryDotsPageTo(const std::string& pagePath, std::string& problem) {
    if (pageBusy) return false;
    PageWriter page;
    std::string error;
    // The page is begun before the flag, cursor and settings are touched, so a failure here has
    // nothing to undo.
    if (!page.BeginPage(pagePath, "", PageType::kMemoryDots, 4, error)) {
        problem = error;
        return false;
    }
    pageBusy = true;
    const SessionHost& host = session_.Host();
    // The pictures keep the selection's proportions, the larger side 300 pixels.
    const int across = std::max(host.selectionWidth, 1), down = std::max(host.selectionHeight, 1);
    const int longer = std::max(across, down);
    // A 1920 x 1080 selection gives 300 x 168. The lower bound of 1 matters for thin ones: 4000 x
    // 10 would otherwise get a height of 0.
    const int width = std::max(1, across * kDotPictureSide / longer);
    const int height = std::max(1, down * kDotPictureSide / longer);
    const PlanetSettings kept = KeepInScratchDot();
    // A reference to the live settings. renderImage takes no settings argument, so a dot is
    // rendered by copying it in here.
    PlanetSettings& settings = session_.EditedSettings();
    window_.WaitCursor(true);
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < kMemoryDots; ++i) {
        // A dot whose state is 0 gets no cell at all, unlike one that fails to read or render.
        if (session_.DotState(i) == 0) continue;
        const std::string name = "dot " + std::to_string(i + 1);
        PlanetSettings dot = kept;
        const std::string path = DotFilePath(i);
        // A dot that does not read, or a picture that does not render or
        // write, leaves its cell without a picture.
        bool pictured = false;
        // The file is read into a local copy, so a failed read leaves the live settings alone.
        if (host.renderImage && !path.empty() && ReadSettingsFile(path, dot, false).status == 0) {
            settings = dot;
            rgba.assign(RgbaImageBytes(width, height, 8), 0);
            pictured = host.renderImage(settings.OutputMode, width, height, 8, rgba.data(), {}) == 0 &&
                       SavePicture(rgba, width, height, page, name);
        }
        if (!pictured) page.RemovePicture(name);
        page.WriteCell(name, width, height);
    }
    // Restored before the page is ended, so a failure there still leaves the user's settings in
    // place.
    settings = kept;
    window_.WaitCursor(false);
    pageBusy = false;
    if (!page.EndPage(error)) {
        problem = error;
        return false;
    }
    window_.OpenPage(pagePath);
    return true;
}

void EditorExports::RefreshFolderThumbnails() {
    std::string any;
    if (!window_.AskOpenFile("Choose any file in the source folder", FileType::Settings, FolderKind::Refresh, any))
        return;
    RefreshThumbnailsIn(FolderOf(any));
}

// Returns how many files were rewritten; a folder that cannot be opened gives 0.
int EditorExports::RefreshThumbnailsIn(const std::string& folder) {
    const PlanetSettings kept = KeepInScratchDot();
    PlanetSettings& settings = session_.EditedSettings();
    int rewritten = 0;
    FolderListing listing;
    std::string error, name;
    if (listing.Open(folder, error)) {
        while (listing.NextRegularFile(name)) {
            // The comparison is case-sensitive, so a name ending in "Q5Q" is passed over.
            if (!EndsWith(name, "q9q") && !EndsWith(name, "q5q")) continue;
            const std::string path = folder + "/" + name;
            // Only the folder's own regular files: a link could lead the rewrite anywhere.
            if (!IsOwnWritableRegularFile(path)) continue;
            window_.WaitCursor(true);
            PlanetSettings read = kept;
            ResetSettings(read);
            if (ReadSettingsFile(path, read, false).status == 0) {
                settings = read;
                // The order matters: the file's settings go live and the preview is rendered
                // before the thumbnail is taken, or it would show the previous file. true paints
                // at once, since this loop does not return to the event loop between files.
                ShowSettings(true);
                const SettingsThumbnail thumbnail = session_.CurrentThumbnail();
                // Without a thumbnail the file is still rewritten and counted.
                if (WriteSettingsFile(path, settings, thumbnail.present ? &thumbnail : nullptr) == 0) {
                    ++rewritten;
                    // Only after a successful write does "x.q9q" become "x.q5q". The outcome of
                    // the move does not affect the count.
                    if (EndsWith(name, "q9q")) MoveWithoutReplacing(path, path.substr(0, path.size() - 3) + "q5q");
                }
            }
            window_.WaitCursor(false);
        }
    }
    // Runs even when the listing failed, bringing controls and preview back to the kept settings.
    settings = kept;
    ShowSettings(false);
    return rewritten;
}

}  // namespace orbivane::editor
