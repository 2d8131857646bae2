// Windows only: how the editor's drawn controls look, painted with GDI into
// the window's back buffer (a DIB section of the client area in device
// pixels) over the panel: the sliders, the direction balls, the memory dots,
// the dot preview, the About picture, the preview pane and the labels; and the
// owner-drawn buttons (colour chips, icon buttons, the zoom caption).
// Places are window pixels (the 963 x 641 layout, or its grown places in an
// enlarged window), scaled to device pixels.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "editor/control_math.h"
#include "editor/control_table.h"
#include "editor/preview_geometry.h"
#include "editor/window_growth.h"
#include "editor/windows/gdi_pictures_windows.h"

namespace orbivane::editor {

// The back buffer and what draws into it.
struct Canvas {
    DibSurface& surface;
    PictureCache& pictures;
    double scale;
    WindowGrowth growth{};  // how far the window is enlarged: where the controls lie

    ControlRect Place(int id) const { return GrownRect(id, growth); }
    RECT Device(const ControlRect& r) const {
        return RECT{ToDevice(r.left, scale), ToDevice(r.top, scale), ToDevice(r.right, scale),
                    ToDevice(r.bottom, scale)};
    }
    int D(int v) const { return ToDevice(v, scale); }
};

// The labels' font: Arial (its metrics) at 11 window pixels, the boxes' at 10.
HFONT MakeLabelFont(double scale, int pixels = 11);

// The panel picture; in an enlarged window the sky, the picture's left part
// where it is, its part below the preview moved by the growth, the preview's
// bezel at its grown size and the black preview.
void PaintPanel(Canvas& canvas);
void PaintSlider(Canvas& canvas, int id, int value, bool enabled);
void PaintBall(Canvas& canvas, int id, const Direction& direction, bool enabled);
// A memory dot: 0 empty, 1 filled, 2 current; kept: a white core; pressed while held.
void PaintDot(Canvas& canvas, const ControlRect& rect, int state, bool kept, bool pressed);
// The dot preview's frame and, when there is one, the 88 x 88 thumbnail inside.
void PaintDotPreview(Canvas& canvas, const DibSurface* thumbnail);
void PaintAboutPicture(Canvas& canvas);
// The preview pane's frame (at its grown place), and when on the preview's
// pixels (the surface's top-left drawnWidth x drawnHeight) at the view's place.
void PaintPreviewPane(Canvas& canvas, const DibSurface* preview, int drawnWidth, int drawnHeight,
                      const PreviewView& view, bool on);
// The frame around a number box (the edit control lies inside it), its width in device pixels.
void PaintBoxFrame(Canvas& canvas, const ControlRect& rect);
int BoxFrameWidth(double scale);
// A label's text in its place: aligned, one line, grey when disabled; clipped to the place when asked.
void PaintText(Canvas& canvas, HFONT font, const ControlRect& rect, int alignment, const std::wstring& text,
               bool enabled, COLORREF ink, bool clip);

// Owner-drawn buttons, into the button's own DC over its whole client rect.
struct ButtonLook {
    bool enabled = true, pressed = false, focused = false;
    double scale = 1.0;
};
// A colour chip: a raised face with the colour inside (16-bit components).
void PaintChip(HDC dc, const RECT& r, const std::array<std::uint16_t, 3>& colour, const ButtonLook& look);
// A push button's face with an icon (its side at most 20 window pixels) or a caption.
void PaintIconButton(HDC dc, const RECT& r, const DibSurface* icon, const ButtonLook& look);
void PaintCaptionButton(HDC dc, const RECT& r, HFONT font, const std::wstring& caption, const ButtonLook& look);

}  // namespace orbivane::editor
