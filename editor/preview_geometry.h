// The preview's geometry: the zoom at which the selection fits, the view
// rectangle inside the 500 x 386 preview, panning and re-centring. Integers,
// as the preview works in whole image pixels.
#pragma once

#include <cstdint>
#include <string>

namespace orbivane::editor {

constexpr int kPreviewLeft = 450, kPreviewTop = 2, kPreviewWidth = 500, kPreviewHeight = 386;
// The image is drawn inside the preview shrunk by 2 pixels on every side.
constexpr int kPreviewInset = 2;
constexpr int kViewMaxWidth = kPreviewWidth - 2 * kPreviewInset;
constexpr int kViewMaxHeight = kPreviewHeight - 2 * kPreviewInset;

// The preview's size: 500 x 386 at the window's normal size, larger in an
// enlarged window (its top-left corner stays where it is).
struct PreviewArea {
    int width = kPreviewWidth, height = kPreviewHeight;
};

// The smallest whole reduction at which a W x H selection fits the preview.
int FitZoom(int width, int height, PreviewArea area = {});

struct PreviewView {
    int width = 0, height = 0;  // preview pixels
    int left = 0, top = 0;      // client position of its top-left, centred in the preview
};
PreviewView ViewFor(int width, int height, int zoom, PreviewArea area = {});

// Keeps the pan inside the selection: 0 .. extent - view extent x zoom.
void ClampPan(int width, int height, int zoom, std::int32_t pan[2], PreviewArea area = {});
// Moves the pan so that the image point at the view's middle stays there
// when the zoom changes, then clamps it.
void Recentre(int width, int height, int oldZoom, int newZoom, std::int32_t pan[2], PreviewArea area = {});

// "100%", "50%", "33%".
std::string ZoomCaption(int zoom);

}  // namespace orbivane::editor
