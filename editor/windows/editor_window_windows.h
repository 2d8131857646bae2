// Windows only: the editor window as a Win32 dialog over the session. A modal
// dialog of the module's own (its template built in memory), owned by the
// host's window, per-monitor DPI aware: its 963 x 641 client area and every
// place in it scaled by the window's DPI / 96. It can be enlarged: the growth
// (in window pixels) goes to the preview, the controls below the preview move
// with its corner (editor/window_growth.h). Standard controls where the
// system has them (number boxes, check boxes, the mode list, OK and Cancel);
// the rest drawn with GDI over the panel into a back buffer: sliders, balls,
// memory dots, the dot preview, the About picture, the preview, the labels,
// the status line and the seed; the chips and icon buttons owner-drawn.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "editor/editor_exports.h"
#include "editor/editor_session.h"
#include "editor/windows/drawn_controls_windows.h"
#include "editor/windows/drawn_input_windows.h"
#include "editor/windows/gdi_pictures_windows.h"
#include "editor/windows/preview_surface_windows.h"

struct OrbivaneEditorHost;

namespace orbivane::editor {

class EditorWindow final : private EditorView, private ExportWindow {
public:
    // The session over the settings; the host record draws the preview and renders the exports.
    EditorWindow(PlanetSettings& settings, SessionHost host, const OrbivaneEditorHost& record);
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;
    ~EditorWindow() override;

    // Shows the window modally over owner (may be null) until OK or Cancel.
    // NotShown: the system could not make the window (no desktop); Failed:
    // something failed inside once it was open.
    enum class Outcome { Accepted, Cancelled, NotShown, Failed };
    Outcome Run(HWND owner);

private:
    // EditorView.
    void ControlChanged(int id) override;
    std::string BoxText(int boxId) const override;
    void StartCommitTimer(int milliseconds) override;
    void StopCommitTimer() override;
    void StartNoteTimer(int milliseconds, int serial) override;
    void QueueLiveRender() override;
    double PixelRatio() const override { return scale_; }
    bool DrawPreview(int width, int height, bool withPlanet) override;
    void PreviewShown(const PreviewView& view, bool on, bool pannable) override;
    SettingsThumbnail Thumbnail(const PreviewView& view) const override { return preview_.Thumbnail(view); }
    bool ShowDotThumbnail(const std::string& path) override;
    bool PickColour(int id, const char* prompt, std::array<std::uint16_t, 3>& colour,
                    const std::function<void(const std::array<std::uint16_t, 3>&)>& follow) override;
    bool ChooseClouds() override;
    bool AskSaveSettings(const std::string& suggested, std::string& path) override;
    bool AskOpenSettings(std::string& path) override;
    void ShowProblem(const char* title, const std::string& text) override;
    void ExportLayers() override { exports_.ExportLayers(); }
    void WritePresetsPage() override { exports_.WritePresetsPage(); }
    void WriteMemoryDotsPage() override { exports_.WriteMemoryDotsPage(); }
    void RefreshFolderThumbnails() override { exports_.RefreshFolderThumbnails(); }
    void About() override;
    void Information() override;
    void ShowAboutWindow(const char* title);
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

    // The dialog.
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool FilterMessage(MSG& message);
    void Opened();
    void CreateControls();
    void AddToolTips();
    // Scale, fonts, the pictures, the controls' places and the tool tips' for the window's DPI.
    void FitToDpi(int dpi);
    // The back buffer, the panel, the controls' places and the tool tips' for the scale and the growth.
    void Relayout();
    void PlaceControls();
    // The client area's new size in device pixels: the growth follows.
    void Resized(int width, int height);
    // The window's frame size for a client area of the layout's size plus the growth, at the window's DPI.
    SIZE FrameSize(WindowGrowth growth) const;
    void Command(int id, int notification, HWND control);
    void DrawItem(const DRAWITEMSTRUCT& item);
    HBRUSH ControlColour(HDC dc, HWND control, bool edit);
    void Paint();
    void PaintBackBuffer();
    void Invalidate(const ControlRect& rect);
    void InvalidateDrawn(int id);
    void ShowControl(int id);
    void SetBoxText(int boxId, const std::string& text);
    // A mouse message's point in window pixels (the 963 x 641 layout).
    POINT LayoutPoint(LPARAM lParam) const;
    bool Wheel(WPARAM wParam, LPARAM lParam);
    void SetPointer(const POINT& at);

    EditorSession session_;
    const OrbivaneEditorHost& record_;
    EditorExports exports_{session_, *this};
    DrawnInput input_{session_};
    HWND dialog_ = nullptr;
    HWND tips_ = nullptr;
    HHOOK filter_ = nullptr;
    std::array<HWND, kControlIds> controls_{};
    int dpi_ = 96;
    double scale_ = 1.0;
    WindowGrowth growth_;  // how far the window is enlarged beyond the layout's size
    HFONT labelFont_ = nullptr, boxFont_ = nullptr;
    HBRUSH panelBrush_ = nullptr, boxBrush_ = nullptr;
    PictureCache pictures_;
    DibSurface back_;
    DibSurface panel_;  // the panel alone, for the controls' backgrounds
    PreviewSurface preview_;
    PreviewView view_;
    bool previewOn_ = false;
    DibSurface dotThumbnail_;
    bool dotThumbnailShown_ = false;
    bool settingText_ = false;  // the session sets a box's text: no edit of the user's
    bool opened_ = false;
    bool tracking_ = false;   // the mouse's leaving is asked for
    bool releasing_ = false;  // the capture is given up at a button's release
    bool failed_ = false;
    int waitCursors_ = 0;
};

}  // namespace orbivane::editor
