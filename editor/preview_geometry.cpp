/*
 * Works out how a selection is shown in the preview. FitZoom picks a whole-number reduction,
 * ViewFor turns a size and zoom into the centred rectangle to draw, and ClampPan and Recentre use
 * that rectangle to keep the pan, counted in image pixels, inside the selection.
 */
#include "editor/preview_geometry.h"

#include <algorithm>

namespace orbivane::editor {

int FitZoom(int width, int height, PreviewArea area) {
    if (width <= 0 || height <= 0) return 1;
    // Rounds up: a side that fits gives 1, while 1200 across an area 500 wide gives (1200 + 499) /
    // 500 = 3.
    const int byHeight = (height + std::min(height, area.height) - 1) / std::min(height, area.height);
    const int byWidth = (width + std::min(width, area.width) - 1) / std::min(width, area.width);
    return std::max(byHeight, byWidth);
}

PreviewView ViewFor(int width, int height, int zoom, PreviewArea area) {
    PreviewView v;
    zoom = std::max(1, zoom);
    const int maxWidth = area.width - 2 * kPreviewInset, maxHeight = area.height - 2 * kPreviewInset;
    v.width = std::min(width / zoom, maxWidth);
    v.height = std::min(height / zoom, maxHeight);
    v.left = kPreviewLeft + kPreviewInset + (maxWidth - v.width) / 2;
    v.top = kPreviewTop + kPreviewInset + (maxHeight - v.height) / 2;
    return v;
}

void ClampPan(int width, int height, int zoom, std::int32_t pan[2], PreviewArea area) {
    const PreviewView v = ViewFor(width, height, zoom, area);
    pan[0] = std::clamp(pan[0], 0, std::max(0, width - v.width * zoom));
    pan[1] = std::clamp(pan[1], 0, std::max(0, height - v.height * zoom));
}

void Recentre(int width, int height, int oldZoom, int newZoom, std::int32_t pan[2], PreviewArea area) {
    const PreviewView before = ViewFor(width, height, oldZoom, area);
    const PreviewView after = ViewFor(width, height, newZoom, area);
    // Adds half the image extent of the old view and takes off half that of the new: 2000 wide in
    // the normal area, zoom 4 to 2, moves the pan by 992 - 496 = 496.
    pan[0] += before.width * oldZoom / 2 - after.width * newZoom / 2;
    pan[1] += before.height * oldZoom / 2 - after.height * newZoom / 2;
    ClampPan(width, height, newZoom, pan, area);
}

std::string ZoomCaption(int zoom) { return std::to_string(100 / std::max(1, zoom)) + "%"; }

}  // namespace orbivane::editor
