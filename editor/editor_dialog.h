// The editor window: the planet's parameters as sliders with number boxes,
// check boxes, colour chips, direction balls and the output-mode list on one
// 963 x 641 panel. It edits a PlanetSettings in place; Cancel puts back what
// the window opened with.
#pragma once

#include <QDialog>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "editor/cloud_chooser.h"
#include "editor/control_ids.h"
#include "editor/control_math.h"
#include "editor/control_table.h"
#include "editor/editor_exports.h"
#include "editor/editor_model.h"
#include "editor/editor_session.h"
#include "editor/preview_geometry.h"
#include "editor/window_growth.h"
#include "hostapi/display_surface.h"
#include "settings/planet_settings.h"
#include "settings/settings_file.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orbivane::editor {

// What the Qt view asks of the host and the rest of the module, beyond the session's.
struct EditorHost : SessionHost {
    std::function<bool()> chooseClouds;  // the satellite chooser; true when an image came
    // The host's pixels of the view (with the planet when asked) drawn into
    // the surface; false when that failed.
    std::function<bool(hostapi::DisplaySurface* surface, int width, int height, bool withPlanet)> showPreview;
    // Real clouds: a source's picture into the cloud cache, the list of
    // sources and its update, by the module.
    CloudFetch fetchClouds;
    CloudImport importClouds;
    CloudSourcesQuery cloudSources;
    CloudListUpdate updateCloudList;
    // Shows a written page; empty: the desktop's web browser.
    std::function<void(const QString& page)> openPage;
    // The host's window (an X11 window id), which the editor stays above; 0 for none.
    std::intptr_t ownerWindow = 0;
};

// A settings name as text: UTF-8, as the editor stores names; bytes that are
// not UTF-8 (a name written by an older version) read as Latin-1.
QString SettingsNameText(const char (&name)[kTextFieldSize]);

class ClickControl;
class SliderControl;
class BallControl;
class PreviewPane;

// The Qt view of the editor: widgets in their places over the drawn panel,
// turning input into the session's calls and drawing the session's state.
class EditorDialog : public QDialog, private EditorView, private ExportWindow {
    Q_OBJECT
public:
    EditorDialog(PlanetSettings& settings, EditorHost host, QWidget* parent = nullptr);

    void LoadControls() { session_.LoadControls(); }
    void StoreControls() { session_.StoreControls(); }
    EditorSession& Session() { return session_; }

    // Control state, as tests and the host glue see it.
    int Value(int id) const { return session_.Value(id); }
    Direction DirectionOf(int id) const { return session_.DirectionOf(id); }
    const std::array<std::uint16_t, 3>& ColourOf(int id) const { return session_.ColourOf(id); }
    bool Enabled(int id) const { return session_.Enabled(id); }
    QLineEdit* NumberBox(int boxId) const { return boxes_[static_cast<std::size_t>(boxId)]; }
    QCheckBox* CheckBox(int id) const { return checks_[static_cast<std::size_t>(id)]; }
    // The widget of a drawn control (slider, ball, dot, dot preview, About
    // picture) or the preview pane (kPreviewPane); null for other ids.
    QWidget* ControlWidget(int id) const;
    // The status line: the settings name, or a word on what the last command did on its own.
    QString StatusText() const { return QString::fromStdString(session_.StatusText()); }
    QComboBox* ModeList() const { return modeList_; }
    QPushButton* Button(int id) const { return buttons_[static_cast<std::size_t>(id)]; }
    bool CommitTimerActive() const { return commitTimer_.isActive(); }
    // Fires the commit timer now, as one second without typing would.
    void FireCommitTimer() { session_.CommitTimerFired(); }
    // Runs the command of a control, as a click on it does.
    void Command(int id) { session_.Command(id); }
    // Undo and redo through the history (Ctrl+Z, Ctrl+Shift+Z); false when
    // there is no step to go to.
    bool UndoStep() { return session_.UndoStep(); }
    bool RedoStep() { return session_.RedoStep(); }
    const UndoHistory& History() const { return session_.History(); }
    // What Save and Load do once a file is chosen: ".q1q" appended when the
    // name lacks it, the preview's thumbnail embedded; a file that does not
    // read changes nothing. False with the message shown to the user.
    bool SaveSettingsTo(const QString& path, QString& problem);
    bool OpenSettingsFrom(const QString& path, QString& problem);
    // Layers: every output mode as a layer of one document at the selection's
    // size and the host's depth, written in the progress window. False with
    // the message for the user (none when cancelled).
    bool ExportLayersTo(const QString& path, QString& problem);
    // The presets page ("^") of a folder's settings files, and the
    // memory-dots page (right click on the dot preview) with every filled dot
    // rendered anew; written, then shown. False with the message for the user.
    bool WritePresetsPageFrom(const QString& folder, const QString& pagePath, QString& problem);
    bool WriteMemoryDotsPageTo(const QString& pagePath, QString& problem);
    // Ctrl-click on the dot preview: every writable "q9q" or "q5q" settings file
    // of the folder is loaded, previewed and written back with a new
    // thumbnail; "q9q" files are renamed to ".q5q". How many were rewritten.
    int RefreshThumbnailsIn(const QString& folder) { return exports_.RefreshThumbnailsIn(folder.toStdString()); }
    int FitZoomFactor() const { return session_.FitZoomFactor(); }
    // Memory dots: 0 empty, 1 filled, 2 filled and current; kept across runs.
    int DotState(int i) const { return session_.DotState(i); }
    bool DotKept(int i) const { return session_.DotKept(i); }
    int ShownDot() const { return session_.ShownDot(); }
    bool PreviewOn() const { return session_.PreviewOn(); }
    const QImage& PreviewSurface() const { return surface_; }

signals:
    // The preview was rebuilt after a change of the settings.
    void previewRefreshed();
    // A command was recorded as an undo step.
    void undoRecorded(int id, UndoPush push);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;  // Escape and the window's close box: Cancel
    void done(int result) override;

private:
    // EditorView.
    void ControlChanged(int id) override;
    std::string BoxText(int boxId) const override;
    void StartCommitTimer(int milliseconds) override { commitTimer_.start(milliseconds); }
    void StopCommitTimer() override { commitTimer_.stop(); }
    void StartNoteTimer(int milliseconds, int serial) override;
    void QueueLiveRender() override;
    double PixelRatio() const override { return devicePixelRatioF(); }
    bool DrawPreview(int width, int height, bool withPlanet) override;
    void PreviewShown(const PreviewView& view, bool on, bool pannable) override;
    SettingsThumbnail Thumbnail(const PreviewView& view) const override;
    bool ShowDotThumbnail(const std::string& path) override;
    bool PickColour(int id, const char* prompt, std::array<std::uint16_t, 3>& colour,
                    const std::function<void(const std::array<std::uint16_t, 3>&)>& follow) override;
    bool ChooseClouds() override { return host_.chooseClouds && host_.chooseClouds(); }
    bool AskSaveSettings(const std::string& suggested, std::string& path) override;
    bool AskOpenSettings(std::string& path) override;
    void ShowProblem(const char* title, const std::string& text) override;
    void ExportLayers() override { exports_.ExportLayers(); }
    void WritePresetsPage() override { exports_.WritePresetsPage(); }
    void WriteMemoryDotsPage() override { exports_.WriteMemoryDotsPage(); }
    void RefreshFolderThumbnails() override { exports_.RefreshFolderThumbnails(); }
    void About() override;
    void Information() override;
    void Close(bool accepted) override;
    // ExportWindow (ShowProblem is EditorView's too).
    bool AskSaveFile(const char* title, FileType type, FolderKind folder, const std::string& suggested,
                     std::string& path) override;
    bool AskOpenFile(const char* title, FileType type, FolderKind folder, std::string& path) override;
    bool RunWithProgress(const char* title, const std::function<bool(const std::function<bool(int)>& tell)>& job,
                         bool& cancelled) override;
    bool RaiseProgressWindow() override;
    void WaitCursor(bool on) override;
    void OpenPage(const std::string& page) override;
    void Repaint(bool now) override;

    void CreateControls();
    void ShowControl(int id);
    void DrawLabel(QPainter& p, int id) const;
    void DrawText(QPainter& p, const ControlRect& r, int alignment, const QString& text, bool enabled,
                  const QColor& ink = Qt::black) const;
    QWidget* AnyWidget(int id) const;  // a box, check, button or the mode list
    void DrawDot(QPainter& p, int i, const ControlRect& r, bool pressed) const;
    void DrawGrownPanel(QPainter& p) const;

    EditorHost host_;
    EditorSession session_;
    std::array<QLineEdit*, kControlIds> boxes_{};
    std::array<QCheckBox*, kControlIds> checks_{};
    std::array<QPushButton*, kControlIds> buttons_{};
    std::array<SliderControl*, kControlIds> sliders_{};
    std::array<BallControl*, kControlIds> balls_{};
    std::array<ClickControl*, kControlIds> clickables_{};
    PreviewPane* previewPane_ = nullptr;
    QComboBox* modeList_ = nullptr;
    QTimer commitTimer_;
    QImage background_;
    // How far the window is enlarged, and the standard controls' places at the normal size.
    WindowGrowth growth_;
    std::array<QRect, kControlIds> normalPlaces_{};
    QImage surface_;  // the preview's pixels, as the host draws them
    QImage dotThumbnail_;
    EditorExports exports_{session_, *this};
};

}  // namespace orbivane::editor
