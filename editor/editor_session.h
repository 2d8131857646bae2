// The editor without a toolkit: what every view of the window shares. The
// session holds the controls' state (values, colours, directions, enabled
// flags), the transfer between the controls and the settings, the commands of
// the buttons, the undo history, the memory dots, the preview's zoom and view,
// and the commit timer's and the notes' state. A view (Qt widgets on Linux,
// Win32 on Windows) draws that state, turns the user's input into the
// session's calls below, and lends the session what only a toolkit can do
// (EditorView): its dialogs, its timers, its pixels.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "editor/control_ids.h"
#include "editor/control_math.h"
#include "editor/control_table.h"
#include "editor/editor_model.h"
#include "editor/preview_geometry.h"
#include "hostapi/display_surface.h"
#include "settings/planet_settings.h"
#include "settings/settings_file.h"

namespace orbivane::editor {

// Told the fraction of a render done; false stops it.
using RenderProgress = std::function<bool(double fraction)>;

// What a click was made with.
enum class ClickKind { Plain, Ctrl, Right };

// A settings name as text: UTF-8, as the editor stores names; bytes that are
// not UTF-8 (a name written by an older version) read as Latin-1 (returned as UTF-8).
std::string SettingsNameUtf8(const char (&name)[kTextFieldSize]);

// What a view does for the session. Calls come on the view's own thread,
// from inside the session's handlers.
class EditorView {
public:
    virtual ~EditorView() = default;

    // The session's state changed: the control `id` (a slider, its box's
    // text, a check, a chip, a ball, a dot, the mode list, a button's enabled
    // state or caption, a drawn label) or, with kNoId, every control but the
    // number boxes' text (which the session sets box by box) and every label.
    virtual void ControlChanged(int id) = 0;
    // A number box's text as the user left it (the edit control holds it).
    virtual std::string BoxText(int boxId) const = 0;
    // The commit timer: once, after `milliseconds` without a restart, the
    // view calls CommitTimerFired. Stop cancels it.
    virtual void StartCommitTimer(int milliseconds) = 0;
    virtual void StopCommitTimer() = 0;
    // After `milliseconds`, the view calls NoteExpired(serial).
    virtual void StartNoteTimer(int milliseconds, int serial) = 0;
    // Soon, once pending input is handled, the view calls LiveRenderDue.
    virtual void QueueLiveRender() = 0;

    // The preview: the view's device pixels per window pixel, and the host's
    // pixels of the view (with the planet when asked) drawn at width x height
    // into the view's own surface; false when the host could not.
    virtual double PixelRatio() const = 0;
    virtual bool DrawPreview(int width, int height, bool withPlanet) = 0;
    // The preview's pixels are ready to be shown at `view` (on: the planet is
    // there; pannable: a drag pans).
    virtual void PreviewShown(const PreviewView& view, bool on, bool pannable) = 0;
    // The thumbnail settings files carry, taken from the preview as it is
    // (the largest centred square, 128 x 128 JPEG); none when too small.
    virtual SettingsThumbnail Thumbnail(const PreviewView& view) const = 0;
    // The dot preview shows the thumbnail of this settings file, or (empty
    // path, or one without a thumbnail) nothing; false when nothing is shown.
    virtual bool ShowDotThumbnail(const std::string& path) = 0;

    // Dialogs. Colour: the chip's colour (16-bit components, 8 significant
    // bits) asked of the user; while it is open, `follow` previews a colour.
    virtual bool PickColour(int id, const char* prompt, std::array<std::uint16_t, 3>& colour,
                            const std::function<void(const std::array<std::uint16_t, 3>&)>& follow) = 0;
    // The satellite chooser; true when a picture came into the cloud cache.
    virtual bool ChooseClouds() = 0;
    // Save and Open of a settings file: the chosen path (UTF-8), false on Cancel.
    virtual bool AskSaveSettings(const std::string& suggested, std::string& path) = 0;
    virtual bool AskOpenSettings(std::string& path) = 0;
    // A problem the user must hear of (modal, over the window).
    virtual void ShowProblem(const char* title, const std::string& text) = 0;
    // The exports: Layers, the presets page, the memory-dots page, a folder's
    // thumbnails; each asks for its files and runs in its progress window.
    virtual void ExportLayers() = 0;
    virtual void WritePresetsPage() = 0;
    virtual void WriteMemoryDotsPage() = 0;
    virtual void RefreshFolderThumbnails() = 0;
    virtual void About() = 0;
    virtual void Information() = 0;
    // OK (accepted) or Cancel: the window closes.
    virtual void Close(bool accepted) = 0;
};

// What the editor asks of the host and the rest of the module, in plain types.
struct SessionHost {
    bool floatImage = false;                    // 32-bit float host image: the output-mode list is disabled
    std::function<bool()> cloudImageAvailable;  // a downloaded cloud image exists
    // The host's colour picker (8-bit components in, out); empty when the host has none.
    std::function<bool(const char* prompt, std::uint8_t rgb[3])> hostColourPicker;
    // The preview: whether the host offers it, and the selection's size.
    bool previewPossible = false;
    int selectionWidth = 0, selectionHeight = 0;
    // The memory dots' state words kept across runs (25; bit 16: kept), or none.
    std::int32_t* dotWords = nullptr;
    // Exports: the host image's bits per channel, and the current settings
    // rendered in an output mode into width x height RGBA samples at 8, 16 or
    // 32 bits (the host's units); 0 when done, else the module's error code.
    int bitsPerChannel = 8;
    std::function<std::int32_t(std::int32_t mode, int width, int height, int bits, std::uint8_t* pixels,
                               const RenderProgress& progress)>
        renderImage;
};

class EditorSession {
public:
    // Typing in a number box is committed this long after the last key.
    static constexpr int kCommitMilliseconds = 1000;
    // A preview that renders faster than this follows drags.
    static constexpr std::int64_t kLiveRenderMilliseconds = 50;
    static constexpr int kNoteMilliseconds = 5000;

    EditorSession(PlanetSettings& settings, SessionHost host);
    // Once the view's controls exist: the settings pass through the controls
    // once, the first undo step, the preview at the zoom where the selection
    // fits, the memory dots (the incoming settings into the first free one).
    void Open(EditorView& view);

    // The controls' state.
    std::int32_t Value(int id) const { return value_[Index(id)]; }
    Direction DirectionOf(int id) const { return direction_[Index(id)]; }
    const std::array<std::uint16_t, 3>& ColourOf(int id) const { return colour_[Index(id)]; }
    bool Enabled(int id) const { return enabled_[Index(id)]; }
    // A number box's text as the session last set it.
    const std::string& BoxText(int boxId) const { return boxText_[Index(boxId)]; }
    // The "%" button's caption.
    std::string ZoomCaptionText() const { return ZoomCaption(settings_.PreviewZoom); }
    // The status line: the settings name, or a word on what the last command did on its own.
    std::string StatusText() const;
    std::string SeedText() const { return "#" + std::to_string(settings_.RandomSeed); }
    const PlanetSettings& Settings() const { return settings_; }
    // The settings the window edits, for the exports that render others in turn.
    PlanetSettings& EditedSettings() { return settings_; }
    const SessionHost& Host() const { return host_; }

    void LoadControls();
    void StoreControls();

    // Input, as the view turns it into calls.
    // A control's command (a button, check, chip, dot, the dot preview, the About picture).
    void Command(int id, ClickKind click = ClickKind::Plain);
    void CheckClicked(int id, bool checked);
    void ModeSelected(int index);
    void SliderDragged(int id, int value);
    void BallDragged(int id, const Direction& direction);
    void ControlReleased(int id);  // a slider's or a ball's drag ended
    // The mouse wheel over a slider or Up/Down/Page keys in its box: steps as if typed.
    void StepNumberBox(int boxId, int steps);
    void NumberBoxEdited(int boxId);  // the user typed in it
    void CommitTimerFired();
    bool CommitPending() const { return commitPending_; }
    void NoteExpired(int serial);
    void LiveRenderDue();
    // The preview pane: a click at a window point sets the centre; zoomed in,
    // a drag pans by preview pixels, and its end (not dragged: a click) commits.
    void CentreClicked(int x, int y);
    void Panned(int dx, int dy);
    void PanFinished(bool dragged, int x, int y);
    // The mouse over memory dot i.
    void DotHovered(int i);
    // Undo and redo through the history (Ctrl+Z, Ctrl+Shift+Z); false when
    // there is no step to go to.
    bool UndoStep();
    bool RedoStep();
    // The window is closing (OK, Cancel, Escape, the close box): the dots'
    // words are kept for the next run.
    void Closing();

    // The preview.
    bool PreviewOn() const { return previewOn_; }
    int FitZoomFactor() const { return fitZoom_; }
    const PreviewView& View() const { return view_; }
    bool RendersQuickly() const { return lastRenderMilliseconds_ < kLiveRenderMilliseconds; }
    // The preview again from the controls' values, with the planet.
    void RefreshPreview();
    // The window was enlarged or shrunk back: the preview's new size (its
    // top-left corner stays); the fit zoom follows and the view is drawn again.
    void SetPreviewArea(PreviewArea area);
    PreviewArea Area() const { return area_; }
    // While a drag goes on: the preview follows when renders are quick.
    void FollowDrag(bool withPlanet);
    void RenderPreview(bool withPlanet);

    // Undo, dots.
    const UndoHistory& History() const { return history_; }
    int DotState(int i) const { return dots_.State(i); }
    bool DotKept(int i) const { return dots_.Kept(i); }
    int ShownDot() const { return shownDot_; }
    SettingsThumbnail CurrentThumbnail() const;

    // What Save and Open do once a file is chosen: ".q1q" appended when the
    // name lacks it, the preview's thumbnail embedded; a file that does not
    // read changes nothing. False with the message for the user.
    bool SaveSettingsTo(std::string path, std::string& problem);
    bool OpenSettingsFrom(const std::string& path, std::string& problem);
    // Called by every command that records an undo step; also after the exports reload settings.
    void PushUndo(int id);
    // A note takes the status line for a few seconds.
    void ShowNote(const std::string& note);

    // Observers the tests use: the preview was rebuilt; an undo step was recorded.
    std::function<void()> onPreviewRefreshed;
    std::function<void(int id, UndoPush push)> onUndoRecorded;

private:
    static std::size_t Index(int id) { return static_cast<std::size_t>(id); }
    // The commands of the buttons that have one of their own: the session's
    // (true when the preview is to be rebuilt) or a window of the view's.
    struct ButtonCommand {
        int id;
        bool (EditorSession::*run)();
        void (EditorView::*window)() = nullptr;
    };
    static const ButtonCommand kButtonCommands[];
    bool ChooseClouds();
    bool SaveSettingsFile();
    bool OpenSettingsFile();
    bool DotPreviewClicked();
    bool ToggleUndo();
    bool Dice();
    bool Ecce();
    bool Reset();
    bool ReplaceSettings(const char* name, void (*change)(PlanetSettings&));
    bool ZoomOut() { return Zoom(kZoomOutButton); }
    bool ZoomIn() { return Zoom(kZoomInButton); }
    bool ActualPixels() { return Zoom(kActualPixelsButton); }
    bool Zoom(int id);
    bool PickColour(int id);
    void UpdateZoomButtons();
    void SetCentre(int x, int y);
    void AfterUndo();
    void SetNumberBox(int boxId, double value);
    double ReadNumberBox(int boxId);
    void StoreDot(int i, bool keep);
    void LoadDot(int i);
    void ShowDotThumbnail(int i);
    void HideDotThumbnail();
    void DotClicked(int i);
    void DotsChanged();
    void Finish(bool ok);
    void StopCommit();  // typing not yet committed is dropped, its timer stopped

    PlanetSettings& settings_;
    PlanetSettings saved_{};
    SessionHost host_;
    EditorView* view_ui_ = nullptr;
    std::array<std::int32_t, kControlIds> value_{};
    std::array<std::array<std::uint16_t, 3>, kControlIds> colour_{};
    std::array<Direction, kControlIds> direction_{};
    std::array<bool, kControlIds> enabled_{};
    std::array<std::string, kControlIds> boxText_{};
    ClickKind click_ = ClickKind::Plain;
    bool commitPending_ = false;
    // The preview.
    bool previewOn_ = false;
    int fitZoom_ = 1;
    PreviewView view_;
    PreviewArea area_;
    std::int64_t lastRenderMilliseconds_ = 1 << 30;  // none yet: drags wait for the release
    bool livePending_ = false;
    // Undo, the memory dots, the status note.
    UndoHistory history_;
    MemoryDots dots_;
    int shownDot_ = -1;
    std::string statusNote_;
    int noteSerial_ = 0;
};

}  // namespace orbivane::editor
