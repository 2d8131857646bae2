/*
 * Paints the editor's controls with GDI: the panel, sliders, balls, dots and previews into the
 * canvas's surface, the chips and push buttons into a device context the caller passes. Places are
 * held in window pixels and turned into device pixels by the canvas just before drawing, while the
 * button painters take device rectangles and scale only their line widths. The panel covers the
 * whole surface, so it has to be painted before the controls that stand on it. Where the panel or
 * a slider track has no picture, plain fills take its place.
 */
#include "editor/windows/drawn_controls_windows.h"

#include <algorithm>
#include <cmath>

#include "editor/control_ids.h"

namespace orbivane::editor {
namespace {

constexpr COLORREF kDisabledGrey = RGB(140, 140, 140);

// Recolours the stock DC brush, so there is no brush to create or delete. Right and bottom are
// exclusive, as FillRect has them.
void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    const RECT r{left, top, right, bottom};
    SetDCBrushColor(dc, colour);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// A frame one line thick around the box (top and left in one colour, bottom
// and right in the other, drawn last), and the box shrunk inside it.
void Frame(HDC dc, RECT& box, int line, COLORREF topLeft, COLORREF bottomRight) {
    FillBox(dc, box.left, box.top, box.right, box.top + line, topLeft);
    FillBox(dc, box.left, box.top, box.left + line, box.bottom, topLeft);
    FillBox(dc, box.left, box.bottom - line, box.right, box.bottom, bottomRight);
    FillBox(dc, box.right - line, box.top, box.right, box.bottom, bottomRight);
    // The caller's box shrinks, so calling again with the same box draws the next ring inside the
    // last; PaintChip builds its bevel this way.
    InflateRect(&box, -line, -line);
}

// At least one device pixel, or frames and pens would vanish at small scales.
int Line(double scale) { return std::max(1, ToDevice(1, scale)); }

// Opaque pixel with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Each part must be 0
// to 255, or it spills into its neighbour.
std::uint32_t Pack(int r, int g, int b) { return 0xFF000000u | static_cast<std::uint32_t>(r << 16 | g << 8 | b); }

}  // namespace

// The negative height asks for the character height rather than the cell height with its internal
// leading. The caller owns the font and has to delete it.
HFONT MakeLabelFont(double scale, int pixels) {
    return CreateFontW(-std::max(1, ToDevice(pixels, scale)), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, L"Arial");
}

namespace {

// The sky from top to bottom: 10,14,30 to 4,6,14.
void PaintSky(HDC dc, int width, int height) {
    // TRIVERTEX colours have 16 bits a channel, so an 8-bit 10 goes in as 10 << 8 = 2560. The
    // rectangle names its two corners by their index in ends.
    TRIVERTEX ends[2] = {{0, 0, 10 << 8, 14 << 8, 30 << 8, 0xFF00}, {width, height, 4 << 8, 6 << 8, 14 << 8, 0xFF00}};
    GRADIENT_RECT whole{0, 1};
    if (!GdiGradientFill(dc, ends, 2, &whole, 1, GRADIENT_FILL_RECT_V))
        FillBox(dc, 0, 0, width, height, RGB(8, 11, 24));
}

// A part of the panel picture (window pixels) drawn with its top-left at a window point.
void PaintPanelPart(Canvas& canvas, const ControlRect& part, int x, int y) {
    const DibSurface* panel = canvas.pictures.Picture(kPanel);
    if (panel == nullptr) return;
    const RECT from = canvas.Device(part);
    // Cut to the picture's size, because GdiAlphaBlend fails when the source rectangle reaches
    // outside its bitmap.
    const int width = std::min<int>(from.right, panel->Width()) - from.left;
    const int height = std::min<int>(from.bottom, panel->Height()) - from.top;
    if (width <= 0 || height <= 0) return;
    // AC_SRC_ALPHA takes the source's colours as already multiplied by their alpha.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(canvas.surface.Dc(), canvas.D(x), canvas.D(y), width, height, panel->Dc(), from.left, from.top, width,
                  height, blend);
}

// Builds the panel for a window larger than its picture: the sky goes under everything, the part
// left of the preview stays where it is, and the part below the preview moves by the growth. The
// bezel is drawn anew, since it has to stretch: with 100 across and 50 down its box of 445 to 955
// by 0 to 392 ends at 1055 and 442.
void PaintGrownPanel(Canvas& canvas) {
    HDC dc = canvas.surface.Dc();
    const WindowGrowth g = canvas.growth;
    PaintSky(dc, canvas.surface.Width(), canvas.surface.Height());
    PaintPanelPart(canvas, ControlRect{0, 0, kBelowPreviewPanel.left, kClientHeight}, 0, 0);
    PaintPanelPart(canvas, kBelowPreviewPanel, kBelowPreviewPanel.left + g.across, kBelowPreviewPanel.top + g.down);
    // The preview's bezel at its grown size, and the black preview inside.
    const RECT bezel = canvas.Device(ControlRect{445, 0, 445 + 510 + g.across, 392 + g.down});
    HPEN pen = CreatePen(PS_SOLID, Line(canvas.scale), RGB(90, 120, 170));
    HBRUSH fill = CreateSolidBrush(RGB(22, 30, 52));
    const HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, fill);
    RoundRect(dc, bezel.left, bezel.top, bezel.right, bezel.bottom, canvas.D(12), canvas.D(12));
    // The old pen and brush go back first, as GDI objects must not be deleted while selected into
    // a device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(fill);
    const RECT preview = canvas.Device(canvas.Place(kPreviewPane));
    FillBox(dc, preview.left, preview.top, preview.right, preview.bottom, RGB(0, 0, 0));
}

}  // namespace

// The picture fits only a window that has not grown; any growth takes the composed panel instead.
void PaintPanel(Canvas& canvas) {
    if (!canvas.growth.None()) {
        PaintGrownPanel(canvas);
        return;
    }
    if (!canvas.pictures.Draw(canvas.surface.Dc(), kPanel, 0, 0))
        FillBox(canvas.surface.Dc(), 0, 0, canvas.surface.Width(), canvas.surface.Height(), RGB(8, 11, 24));
}

void PaintSlider(Canvas& canvas, int id, int value, bool enabled) {
    HDC dc = canvas.surface.Dc();
    const ControlRect r = canvas.Place(id);
    const ControlDescriptor d = DescribeControl(id);
    // The tests run left to right, so the track picture is tried only for an enabled slider that
    // has one, and a failed Draw also ends in the plain track.
    if (!enabled || d.trackBitmap < 0 || !canvas.pictures.Draw(dc, d.trackBitmap, r.left, r.top)) {
        // No picture: a plain track with a frame.
        const RECT track = canvas.Device(ControlRect{r.left, r.top, r.right - 2, r.top + 11});
        RECT box = track;
        const COLORREF ink = enabled ? RGB(0, 0, 0) : kDisabledGrey;
        Frame(dc, box, Line(canvas.scale), ink, ink);
        FillBox(dc, box.left, box.top, box.right, box.bottom, enabled ? RGB(222, 221, 255) : RGB(222, 222, 222));
    }
    // A disabled slider shows its grey track without a thumb, so value has no effect on it.
    if (!enabled) return;
    canvas.pictures.Draw(dc, kSliderThumb, ThumbX(r, value, d.minimum, d.maximum), r.top + 1);
}

// A disabled ball draws nothing and leaves what was painted there before. The line and marker are
// yellow when the marker is at the front and magenta otherwise.
void PaintBall(Canvas& canvas, int id, const Direction& direction, bool enabled) {
    if (!enabled) return;
    HDC dc = canvas.surface.Dc();
    const ControlRect r = canvas.Place(id);
    canvas.pictures.Draw(dc, kBallFace, r.left, r.top);
    const BallMarker m = MarkBall(r, direction);
    const COLORREF ink = m.front ? RGB(255, 255, 0) : RGB(255, 0, 255);
    // A window pixel's line is width device pixels thick, so half moves the pen to its middle:
    // with a width of 3 the pen runs along the second pixel.
    const int width = Line(canvas.scale), half = width / 2;
    HPEN pen = CreatePen(PS_SOLID, width, ink);
    const HGDIOBJ old = SelectObject(dc, pen);
    // The line's ends at the middle of their window pixels; its last pixel drawn too.
    const auto at = [&](int v) { return canvas.D(v) + half; };
    MoveToEx(dc, at(m.lineX), at(m.lineY), nullptr);
    LineTo(dc, at(m.markerX), at(m.markerY));
    SelectObject(dc, old);
    DeleteObject(pen);
    // LineTo leaves out its end point, so this block fills the marker's window pixel.
    FillBox(dc, canvas.D(m.markerX), canvas.D(m.markerY), canvas.D(m.markerX) + width, canvas.D(m.markerY) + width,
            ink);
    canvas.pictures.Draw(dc, kBallMarker, m.markerX - 2, m.markerY - 2);
}

void PaintDot(Canvas& canvas, const ControlRect& rect, int state, bool kept, bool pressed) {
    // Empty: a hollow ring; filled: blue; current: amber; kept: a white core;
    // pressed: darker and drawn a pixel in. Smoothed edges: 4 x 4 samples a pixel.
    int fill[3] = {200, 210, 228};
    // Any other state keeps the pale 200, 210, 228, which is painted inside the ring as well.
    if (state == 1) fill[0] = 60, fill[1] = 110, fill[2] = 200;
    if (state == 2) fill[0] = 240, fill[1] = 170, fill[2] = 60;
    // Whole-number division darkens each part to about 77%: amber 240, 170, 60 becomes 184, 130,
    // 46.
    if (pressed)
        for (int& c : fill) c = c * 100 / 130;
    constexpr int kPen[3] = {60, 80, 120};
    const double s = canvas.scale;
    // The ring reaches half a window pixel to either side of the radius, so an inset of 0.5 makes
    // its outer edge touch the rectangle. For a width of 13 at scale 1 the radius is 6 and the
    // ring runs from 5.5 to 6.5; pressed, the radius is 5.
    const double inset = pressed ? 1.5 : 0.5;
    const double cx = (rect.left + rect.Width() / 2.0) * s, cy = (rect.top + rect.Height() / 2.0) * s;
    const double radius = (rect.Width() / 2.0 - inset) * s, pen = 0.5 * s, core = 2.0 * s;
    // An empty dot has no white core, even when kept is set.
    const bool withCore = state != 0 && kept;
    // GDI may still hold drawing calls in its batch; they have to reach the bitmap before its
    // pixels are read and written directly below.
    GdiFlush();
    DibSurface& surface = canvas.surface;
    // The bounds are cut to the surface so that At stays in range; a dot wholly outside leaves the
    // loops with nothing to do.
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - radius - pen)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius - pen)));
    const int x1 = std::min(surface.Width() - 1, static_cast<int>(std::ceil(cx + radius + pen)));
    const int y1 = std::min(surface.Height() - 1, static_cast<int>(std::ceil(cy + radius + pen)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            int sum[3] = {}, covered = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    // Samples lie at 1/8, 3/8, 5/8 and 7/8 of the pixel in both directions,
                    // measured from the dot's centre.
                    const double d = std::hypot(x + (i + 0.5) / 4 - cx, y + (j + 0.5) / 4 - cy);
                    const int* colour = nullptr;
                    static constexpr int kWhite[3] = {255, 255, 255};
                    // The order decides overlaps: the core wins over the ring, and the ring over
                    // the fill.
                    if (withCore && d < core)
                        colour = kWhite;
                    else if (std::abs(d - radius) <= pen)
                        colour = kPen;
                    else if (d < radius)
                        colour = fill;
                    if (colour == nullptr) continue;
                    ++covered;
                    for (int c = 0; c < 3; ++c) sum[c] += colour[c];
                }
            if (covered == 0) continue;
            std::uint32_t& pixel = surface.At(x, y);
            const int under[3] = {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                                  static_cast<int>(pixel & 0xFF)};
            int out[3];
            // Samples outside the dot count as the colour already there, and the 8 rounds to
            // nearest. With 4 of 16 samples white over black this is (1020 + 0 + 8) / 16 = 64.
            for (int c = 0; c < 3; ++c) out[c] = (sum[c] + under[c] * (16 - covered) + 8) / 16;
            pixel = Pack(out[0], out[1], out[2]);
        }
}

// The frame is drawn even without a thumbnail. The thumbnail is stretched to a square of 88 window
// pixels, 4 in from the frame's top left, whatever its own proportions.
void PaintDotPreview(Canvas& canvas, const DibSurface* thumbnail) {
    const ControlRect r = canvas.Place(kDotPreview);
    canvas.pictures.Draw(canvas.surface.Dc(), kDotPreviewFrame, r.left, r.top);
    if (thumbnail == nullptr || thumbnail->Empty()) return;
    const RECT place = canvas.Device(ControlRect{r.left + 4, r.top + 4, r.left + 92, r.top + 92});
    SetStretchBltMode(canvas.surface.Dc(), HALFTONE);
    // Windows asks for the brush origin to be set again after choosing HALFTONE, or the brush
    // pattern may be misaligned.
    SetBrushOrgEx(canvas.surface.Dc(), 0, 0, nullptr);
    StretchBlt(canvas.surface.Dc(), place.left, place.top, place.right - place.left, place.bottom - place.top,
               thumbnail->Dc(), 0, 0, thumbnail->Width(), thumbnail->Height(), SRCCOPY);
}

void PaintAboutPicture(Canvas& canvas) {
    const ControlRect r = canvas.Place(kAboutPicture);
    canvas.pictures.Draw(canvas.surface.Dc(), kAboutArtwork, r.left, r.top);
}

// Shows the top-left drawnWidth by drawnHeight pixels of preview, which may be a larger bitmap, at
// the place view gives in window pixels. When off or without a picture only the frame is drawn and
// the inside keeps what was there.
void PaintPreviewPane(Canvas& canvas, const DibSurface* preview, int drawnWidth, int drawnHeight,
                      const PreviewView& view, bool on) {
    HDC dc = canvas.surface.Dc();
    const ControlRect pane = canvas.Place(kPreviewPane);
    const ControlRect area{pane.left + kPreviewInset, pane.top + kPreviewInset, pane.right - kPreviewInset,
                           pane.bottom - kPreviewInset};
    // One window pixel larger than the area on each side, so the frame surrounds the picture
    // without covering it.
    RECT frame = canvas.Device(ControlRect{area.left - 1, area.top - 1, area.right + 1, area.bottom + 1});
    Frame(dc, frame, Line(canvas.scale), RGB(0, 0, 0), RGB(0, 0, 0));
    if (!on || preview == nullptr || preview->Empty() || drawnWidth <= 0 || drawnHeight <= 0) return;
    const RECT inside = canvas.Device(area);
    // White shows wherever the view leaves part of the area uncovered. Nothing here clips the
    // picture to the area, so the view has to lie within it.
    FillBox(dc, inside.left, inside.top, inside.right, inside.bottom, RGB(255, 255, 255));
    const RECT place = canvas.Device(ControlRect{view.left, view.top, view.left + view.width, view.top + view.height});
    const int width = place.right - place.left, height = place.bottom - place.top;
    // At equal size the pixels are copied as they are, which keeps the picture sharp and avoids
    // the slower stretch.
    if (width == drawnWidth && height == drawnHeight) {
        BitBlt(dc, place.left, place.top, width, height, preview->Dc(), 0, 0, SRCCOPY);
    } else {
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, place.left, place.top, width, height, preview->Dc(), 0, 0, drawnWidth, drawnHeight, SRCCOPY);
    }
}

// The thickness PaintBoxFrame draws, for callers that must keep content inside the frame.
int BoxFrameWidth(double scale) { return Line(scale); }

void PaintBoxFrame(Canvas& canvas, const ControlRect& rect) {
    RECT box = canvas.Device(rect);
    Frame(canvas.surface.Dc(), box, Line(canvas.scale), RGB(0x56, 0x65, 0x7f), RGB(0x56, 0x65, 0x7f));
}

// Draws one line of text placed by its measured width. The height is reckoned for 16 window pixels
// of text: a place 24 high at 100 puts the top at 100 - 2 + 4 = 102. The font must be selected
// before measuring, or the width would be that of another font.
void PaintText(Canvas& canvas, HFONT font, const ControlRect& rect, int alignment, const std::wstring& text,
               bool enabled, COLORREF ink, bool clip) {
    HDC dc = canvas.surface.Dc();
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // One line, its top 2 pixels above the middle of the place less 2 pixels at the bottom.
    const int top = rect.top - 2 + (rect.Height() - 16) / 2;
    int x = canvas.D(rect.left);
    // In device pixels, like the measured width. It is negative for text wider than its place, so
    // right-aligned text then starts left of the place and centred text sticks out on both sides
    // unless clip is set.
    const int slack = canvas.D(rect.right) - canvas.D(rect.left) - extent.cx;
    if (alignment == kAlignRight) x += slack;
    if (alignment == kAlignCentre) x += slack / 2;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? ink : kDisabledGrey);
    // TA_NOUPDATECP makes the text start at the given point and not at the current position, which
    // line drawing moves.
    SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
    const RECT place = canvas.Device(rect);
    ExtTextOutW(dc, x, canvas.D(top), clip ? ETO_CLIPPED : 0, clip ? &place : nullptr, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
    SelectObject(dc, old);
}

// Rings go from the outside in: a black one for focus, then two for the bevel, light at the top
// left when up and dark all round when pressed. A disabled chip hides its colour behind plain
// grey.
void PaintChip(HDC dc, const RECT& whole, const std::array<std::uint16_t, 3>& colour, const ButtonLook& look) {
    const int line = Line(look.scale);
    RECT r = whole;
    if (!look.enabled) {
        Frame(dc, r, line, kDisabledGrey, kDisabledGrey);
        FillBox(dc, r.left, r.top, r.right, r.bottom, RGB(222, 222, 222));
        return;
    }
    if (look.focused) Frame(dc, r, line, RGB(0, 0, 0), RGB(0, 0, 0));
    if (look.pressed) {
        Frame(dc, r, line, RGB(0, 0, 0), RGB(0, 0, 0));
        Frame(dc, r, line, RGB(128, 128, 128), RGB(128, 128, 128));
    } else {
        Frame(dc, r, line, RGB(240, 240, 240), RGB(0, 0, 0));
        Frame(dc, r, line, RGB(255, 255, 255), RGB(128, 128, 128));
    }
    FillBox(dc, r.left, r.top, r.right, r.bottom, RGB(222, 222, 222));
    // One line for each ring drawn above. On the right and bottom the colour goes one line
    // further, over the inner ring's edge: a chip 20 wide with lines of 1 and no focus is coloured
    // from 2 up to 19.
    const int inset = (look.focused ? 3 : 2) * line;
    FillBox(dc, whole.left + inset, whole.top + inset, whole.right - inset + line, whole.bottom - inset + line,
            RGB(colour[0] >> 8, colour[1] >> 8, colour[2] >> 8));
    if (look.focused) {
        RECT dotted{whole.left + 4 * line, whole.top + 4 * line, whole.right - 4 * line, whole.bottom - 4 * line};
        // DrawFocusRect inverts pixels, so a second call at the same place would erase the dots;
        // the fill above gives it a fresh ground at each paint.
        DrawFocusRect(dc, &dotted);
    }
}

namespace {

void ButtonFace(HDC dc, const RECT& whole, const ButtonLook& look) {
    RECT r = whole;
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (look.pressed ? DFCS_PUSHED : 0u));
}

// Called after the icon or caption, so that the dotted line lies on top of them.
void ButtonFocus(HDC dc, const RECT& whole, const ButtonLook& look) {
    if (!look.focused) return;
    const int inset = 3 * Line(look.scale);
    RECT dotted{whole.left + inset, whole.top + inset, whole.right - inset, whole.bottom - inset};
    DrawFocusRect(dc, &dotted);
}

}  // namespace

// The icon is centred at its own size, never stretched, so it has to come in a size fit for the
// scale. Pressing moves it one line right and down with the face, and a disabled button shows it
// at 80/255, about a third of its strength.
void PaintIconButton(HDC dc, const RECT& whole, const DibSurface* icon, const ButtonLook& look) {
    ButtonFace(dc, whole, look);
    if (icon != nullptr && !icon->Empty()) {
        const int shift = look.pressed ? Line(look.scale) : 0;
        const int x = (whole.left + whole.right - icon->Width()) / 2 + shift;
        const int y = (whole.top + whole.bottom - icon->Height()) / 2 + shift;
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(look.enabled ? 255 : 80), AC_SRC_ALPHA};
        GdiAlphaBlend(dc, x, y, icon->Width(), icon->Height(), icon->Dc(), 0, 0, icon->Width(), icon->Height(), blend);
    }
    ButtonFocus(dc, whole, look);
}

void PaintCaptionButton(HDC dc, const RECT& whole, HFONT font, const std::wstring& caption, const ButtonLook& look) {
    ButtonFace(dc, whole, look);
    RECT text = whole;
    if (look.pressed) OffsetRect(&text, Line(look.scale), Line(look.scale));
    const HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look.enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX shows an ampersand as
    // itself instead of underlining the next letter.
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ButtonFocus(dc, whole, look);
}

}  // namespace orbivane::editor
