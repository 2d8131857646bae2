// The editor's exports: the layered document (Layers), the presets page ("^"),
// the memory-dots page (right click on the dot preview) and the thumbnail
// refresh of a folder (Ctrl-click on the dot preview). No toolkit: they work
// on the session's settings and ask the view for what only a window can do.
#pragma once

#include <functional>
#include <string>

#include "editor/file_kinds.h"
#include "settings/planet_settings.h"

namespace orbivane::editor {

class EditorSession;

// What the exports need of the window they run in.
class ExportWindow {
public:
    virtual ~ExportWindow() = default;
    // The save and open dialogs for a kind of file: the chosen path (UTF-8), false on Cancel.
    virtual bool AskSaveFile(const char* title, FileType type, FolderKind folder, const std::string& suggested,
                             std::string& path) = 0;
    virtual bool AskOpenFile(const char* title, FileType type, FolderKind folder, std::string& path) = 0;
    virtual void ShowProblem(const char* title, const std::string& text) = 0;
    // Runs job in a progress window of this title, modal over the window, the
    // job telling percentages (false from tell: the user cancelled). The
    // job's result; cancelled says whether the user cancelled.
    virtual bool RunWithProgress(const char* title,
                                 const std::function<bool(const std::function<bool(int)>& tell)>& job,
                                 bool& cancelled) = 0;
    // Whether a progress window is open now (it is brought to the front).
    virtual bool RaiseProgressWindow() = 0;
    virtual void WaitCursor(bool on) = 0;
    // Shows a written page in the user's browser (or says where it is).
    virtual void OpenPage(const std::string& page) = 0;
    // The window painted again (at once when asked: a job is running).
    virtual void Repaint(bool now) = 0;
};

class EditorExports {
public:
    EditorExports(EditorSession& session, ExportWindow& window) : session_(session), window_(window) {}

    // Each asks for its files first, then writes; a problem is told in a message.
    void ExportLayers();
    void WritePresetsPage();
    void WriteMemoryDotsPage();
    void RefreshFolderThumbnails();
    // The same once the files are chosen; false with the message for the user
    // (none when cancelled). RefreshThumbnailsIn tells how many files it rewrote.
    bool ExportLayersTo(const std::string& path, std::string& problem);
    bool WritePresetsPageFrom(const std::string& folder, const std::string& pagePath, std::string& problem);
    bool WriteMemoryDotsPageTo(const std::string& pagePath, std::string& problem);
    int RefreshThumbnailsIn(const std::string& folder);

private:
    PlanetSettings KeepInScratchDot();
    void ShowSettings(bool paintNow);
    EditorSession& session_;
    ExportWindow& window_;
};

// The folder of a path (either separator); "." for a bare name.
std::string FolderOf(const std::string& path);

}  // namespace orbivane::editor
