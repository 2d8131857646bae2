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
#include "editor/preview_geometry.h"
#include "hostapi/display_surface.h"
#include "settings/planet_settings.h"
#include "settings/settings_file.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orbivane::editor {

// Told the fraction of a render done; false stops it.
using RenderProgress = std::function<bool(double fraction)>;

// What the editor asks of the host and the rest of the module.
struct EditorHost {
    bool floatImage = false;                    // 32-bit float host image: the output-mode list is disabled
    std::function<bool()> cloudImageAvailable;  // a downloaded cloud image exists
    // The host's colour picker (8-bit components in, out); empty when the host has none.
    std::function<bool(const char* prompt, std::uint8_t rgb[3])> hostColourPicker;
    std::function<bool()> chooseClouds;  // the satellite chooser; true when an image came
    // The preview: the selection's size, and the host's pixels of the view (with
    // the planet when asked) drawn into the surface; false when that failed.
    bool previewPossible = false;
    int selectionWidth = 0, selectionHeight = 0;
    std::function<bool(hostapi::DisplaySurface* surface, int width, int height, bool withPlanet)> showPreview;
    // The memory dots' state words kept across runs (25; bit 16: kept), or none.
    std::int32_t* dotWords = nullptr;
    // Exports: the host image's bits per channel, and the current settings
    // rendered in an output mode into width x height RGBA samples at 8, 16 or
    // 32 bits (the host's units); 0 when done, else the module's error code.
    int bitsPerChannel = 8;
    std::function<std::int32_t(std::int32_t mode, int width, int height, int bits, std::uint8_t* pixels,
                               const RenderProgress& progress)>
        renderImage;
    // Real clouds: a source's picture into the cloud cache, the list of
    // sources and its update, by the module.
    CloudFetch fetchClouds;
    CloudImport importClouds;
    CloudSourcesQuery cloudSources;
    CloudListUpdate updateCloudList;
    // Shows a written page; empty: the desktop's web browser.
    std::function<void(const QString& page)> openPage;
};

// A settings name as text: UTF-8, as the editor stores names; bytes that are
// not UTF-8 (a name written by an older version) read as Latin-1.
QString SettingsNameText(const char (&name)[kTextFieldSize]);

class ClickControl;
class SliderControl;
class BallControl;
class PreviewPane;
enum class ClickKind;

class EditorDialog : public QDialog {
    Q_OBJECT
public:
    EditorDialog(PlanetSettings& settings, EditorHost host, QWidget* parent = nullptr);

    void LoadControls();
    void StoreControls();

    // Control state, as tests and the host glue see it.
    int Value(int id) const { return value_[static_cast<std::size_t>(id)]; }
    Direction DirectionOf(int id) const { return direction_[static_cast<std::size_t>(id)]; }
    const std::array<std::uint16_t, 3>& ColourOf(int id) const { return colour_[static_cast<std::size_t>(id)]; }
    bool Enabled(int id) const { return enabled_[static_cast<std::size_t>(id)]; }
    QLineEdit* NumberBox(int boxId) const { return boxes_[static_cast<std::size_t>(boxId)]; }
    QCheckBox* CheckBox(int id) const { return checks_[static_cast<std::size_t>(id)]; }
    // The widget of a drawn control (slider, ball, dot, dot preview, About
    // picture) or the preview pane (kPreviewPane); null for other ids.
    QWidget* ControlWidget(int id) const;
    // The status line: the settings name, or a word on what the last command did on its own.
    QString StatusText() const;
    QComboBox* ModeList() const { return modeList_; }
    QPushButton* Button(int id) const { return buttons_[static_cast<std::size_t>(id)]; }
    bool CommitTimerActive() const { return commitTimer_.isActive(); }
    // Fires the commit timer now, as one second without typing would.
    void FireCommitTimer();
    // Runs the command of a control, as a click on it does.
    void Command(int id);
    // Undo and redo through the history (Ctrl+Z, Ctrl+Shift+Z); false when
    // there is no step to go to.
    bool UndoStep();
    bool RedoStep();
    const UndoHistory& History() const { return history_; }
    // What Save and Load do once a file is chosen: ".q1q" appended when the
    // name lacks it, the preview's thumbnail embedded; a file that does not
    // read changes nothing. False with the message shown to the user.
    bool SaveSettingsTo(QString path, QString& problem);
    bool OpenSettingsFrom(const QString& path, QString& problem);
    // Layers: every output mode as a layer of one document at the selection's
    // size and the host's depth, written in the progress window. False with
    // the message for the user (none when cancelled).
    bool ExportLayersTo(const QString& path, QString& problem) { return exports_.ExportLayersTo(path, problem); }
    // The presets page ("^") of a folder's settings files, and the
    // memory-dots page (right click on the dot preview) with every filled dot
    // rendered anew; written, then shown. False with the message for the user.
    bool WritePresetsPageFrom(const QString& folder, const QString& pagePath, QString& problem) {
        return exports_.WritePresetsPageFrom(folder, pagePath, problem);
    }
    bool WriteMemoryDotsPageTo(const QString& pagePath, QString& problem) {
        return exports_.WriteMemoryDotsPageTo(pagePath, problem);
    }
    // Ctrl-click on the dot preview: every writable "q9q" or "q5q" settings file
    // of the folder is loaded, previewed and written back with a new
    // thumbnail; "q9q" files are renamed to ".q5q". How many were rewritten.
    int RefreshThumbnailsIn(const QString& folder) { return exports_.RefreshThumbnailsIn(folder); }
    int FitZoomFactor() const { return fitZoom_; }
    // Memory dots: 0 empty, 1 filled, 2 filled and current; kept across runs.
    int DotState(int i) const { return dots_.State(i); }
    bool DotKept(int i) const { return dots_.Kept(i); }
    int ShownDot() const { return shownDot_; }
    bool PreviewOn() const { return previewOn_; }
    const QImage& PreviewSurface() const { return surface_; }

signals:
    // The preview was rebuilt after a change of the settings.
    void previewRefreshed();
    // A command was recorded as an undo step.
    void undoRecorded(int id, UndoPush push);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;  // Escape and the window's close box: Cancel
    void done(int result) override;

private:
    // The commands of the buttons that have one of their own; true when the
    // preview is to be rebuilt.
    struct ButtonCommand {
        int id;
        bool (EditorDialog::*run)();
    };
    static const ButtonCommand kButtonCommands[];
    bool ChooseClouds();
    bool SaveSettingsFile();
    bool OpenSettingsFile();
    bool ExportLayers() { return exports_.ExportLayers(); }
    bool DotPreviewClicked();
    bool WritePresetsPage() { return exports_.WritePresetsPage(); }
    bool ToggleUndo();
    bool Dice();
    bool Ecce();
    bool Reset();
    bool About();
    bool Information();
    bool ZoomOut();
    bool ZoomIn();
    bool ActualPixels();

    void Command(int id, ClickKind click);
    void CreateControls();
    void DrawLabel(QPainter& p, int id) const;
    void DrawText(QPainter& p, const ControlRect& r, int alignment, const QString& text, bool enabled,
                  const QColor& ink = Qt::black) const;
    QWidget* AnyWidget(int id) const;  // a box, check, button or the mode list
    void SetNumberBox(int boxId, double value);
    double ReadNumberBox(int boxId);
    void OnNumberBoxEdited(int boxId);
    void StepNumberBox(int boxId, int steps);
    void ModeSelected(int index);
    bool PickColour(int id);
    void RefreshPreview();
    void PushUndo(int id);
    void Finish(bool ok);
    void RenderPreview(bool withPlanet);
    void FollowDrag(bool withPlanet);
    // Typing in a number box is committed this long after the last key.
    static constexpr int kCommitMilliseconds = 1000;
    // A preview that renders faster than this follows drags.
    static constexpr qint64 kLiveRenderMilliseconds = 50;
    bool RendersQuickly() const { return lastRenderMilliseconds_ < kLiveRenderMilliseconds; }
    bool Zoom(int id);
    void UpdateZoomButtons();
    void SetCentre(QPoint point);
    void ControlReleased(int id);
    void AfterUndo();

    PlanetSettings& settings_;
    PlanetSettings saved_{};
    EditorHost host_;
    std::array<std::int32_t, kControlIds> value_{};
    std::array<std::array<std::uint16_t, 3>, kControlIds> colour_{};
    std::array<Direction, kControlIds> direction_{};
    std::array<bool, kControlIds> enabled_{};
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
    ClickKind click_{};
    // The preview.
    bool previewOn_ = false;
    int fitZoom_ = 1;
    QImage surface_;
    PreviewView view_;
    qint64 lastRenderMilliseconds_ = 1 << 30;  // none yet: drags wait for the release
    bool livePending_ = false;
    // Undo, the memory dots.
    UndoHistory history_;
    MemoryDots dots_;
    void StoreDot(int i, bool keep);
    void LoadDot(int i);
    void ShowDotThumbnail(int i);
    void HideDotThumbnail();
    void DotClicked(int i);
    void DrawDot(QPainter& p, int i, const ControlRect& r, bool pressed) const;
    QString statusNote_;
    static constexpr int kNoteMilliseconds = 5000;
    void ShowNote(const QString& note);
    int shownDot_ = -1;
    QImage dotThumbnail_;
    SettingsThumbnail CurrentThumbnail() const;
    EditorExports exports_;
};

}  // namespace orbivane::editor
