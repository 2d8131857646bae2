// The editor's exports: the layered document (Layers), the presets page ("^"),
// the memory-dots page (right click on the dot preview) and the thumbnail
// refresh of a folder (Ctrl-click on the dot preview). They work on the
// window's settings through what the window lends them.
#pragma once

#include <QString>
#include <functional>

#include "settings/planet_settings.h"
#include "settings/settings_file.h"

class QWidget;

namespace orbivane::editor {

struct EditorHost;

// What the exports need of the editor window.
struct ExportSite {
    QWidget* window = nullptr;  // the parent of their file dialogs, messages and progress
    PlanetSettings* settings = nullptr;
    const EditorHost* host = nullptr;
    std::function<void()> storeControls;  // the controls' values into the settings
    std::function<void()> commitTyping;   // typing not yet committed, committed now
    // The controls and the preview show the settings again (painted at once when asked).
    std::function<void(bool paintNow)> showSettings;
    std::function<SettingsThumbnail()> thumbnail;  // of the preview as it is
    std::function<int(int dot)> dotState;          // 0 empty, 1 filled, 2 current
};

class EditorExports {
public:
    explicit EditorExports(ExportSite site);

    // Each asks for its files first, then writes; a problem is told in a message.
    bool ExportLayers();
    bool WritePresetsPage();
    void WriteMemoryDotsPage();
    void RefreshFolderThumbnails();
    // The same once the files are chosen; false with the message for the user
    // (none when cancelled). RefreshThumbnailsIn tells how many files it rewrote.
    bool ExportLayersTo(const QString& path, QString& problem);
    bool WritePresetsPageFrom(const QString& folder, const QString& pagePath, QString& problem);
    bool WriteMemoryDotsPageTo(const QString& pagePath, QString& problem);
    int RefreshThumbnailsIn(const QString& folder);

private:
    PlanetSettings KeepInScratchDot();
    void OpenPage(const QString& page);
    ExportSite site_;
};

}  // namespace orbivane::editor
