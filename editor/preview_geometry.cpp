/*
 * Computes where and how large the preview draws the selection, in whole pixels. A zoom is a
 * reduction: at zoom 4, one preview pixel stands for 4 image pixels. ViewFor is the base on which
 * ClampPan and Recentre work, with pans counted in image pixels.
 */
#include "editor/preview_geometry.h"

#include <algorithm>

namespace orbivane::editor {

// Rounds each division up and takes the larger: 1920 x 1080 gives 4 by width and 3 by height, so
// 4.
int FitZoom(int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    const int byHeight = (height + std::min(height, kPreviewHeight) - 1) / std::min(height, kPreviewHeight);
    const int byWidth = (width + std::min(width, kPreviewWidth) - 1) / std::min(width, kPreviewWidth);
    return std::max(byHeight, byWidth);
}

PreviewView ViewFor(int width, int height, int zoom) {
    PreviewView v;
    zoom = std::max(1, zoom);
    v.width = std::min(width / zoom, kViewMaxWidth);
    v.height = std::min(height / zoom, kViewMaxHeight);
    v.left = kPreviewLeft + kPreviewInset + (kViewMaxWidth - v.width) / 2;
    v.top = kPreviewTop + kPreviewInset + (kViewMaxHeight - v.height) / 2;
    return v;
}

void ClampPan(int width, int height, int zoom, std::int32_t pan[2]) {
    const PreviewView v = ViewFor(width, height, zoom);
    pan[0] = std::clamp(pan[0], 0, std::max(0, width - v.width * zoom));
    pan[1] = std::clamp(pan[1], 0, std::max(0, height - v.height * zoom));
}

// For 1920 x 1080 from zoom 4 to 2, the half-widths are 960 and 496, so pan[0] grows by 464.
void Recentre(int width, int height, int oldZoom, int newZoom, std::int32_t pan[2]) {
    const PreviewView before = ViewFor(width, height, oldZoom);
    const PreviewView after = ViewFor(width, height, newZoom);
    pan[0] += before.width * oldZoom / 2 - after.width * newZoom / 2;
    pan[1] += before.height * oldZoom / 2 - after.height * newZoom / 2;
    ClampPan(width, height, newZoom, pan);
}

std::string ZoomCaption(int zoom) { return std::to_string(100 / std::max(1, zoom)) + "%"; }

}  // namespace orbivane::editor
