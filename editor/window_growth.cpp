/*
 * Measures how far the client area exceeds the normal size and shifts the layout by that much.
 * MovesWithPreview sorts controls by their place in the ungrown layout, so its answer does not
 * change with the window.
 */
#include "editor/window_growth.h"

#include <algorithm>

#include "editor/control_ids.h"

namespace orbivane::editor {

WindowGrowth GrowthOf(int clientWidth, int clientHeight) {
    return WindowGrowth{std::max(0, clientWidth - kClientWidth), std::max(0, clientHeight - kClientHeight)};
}

bool MovesWithPreview(int id) {
    if (id == kPreviewPane) return false;
    const ControlRect r = PlacedRect(id);
    // The last test leaves out controls that the layout places below the client area.
    return r.left >= kBelowPreviewPanel.left && r.top >= kBelowPreviewPanel.top && r.top < kClientHeight;
}

ControlRect GrownRect(int id, WindowGrowth growth) {
    ControlRect r = PlacedRect(id);
    if (id == kPreviewPane) {
        r.right += growth.across;
        r.bottom += growth.down;
    } else if (MovesWithPreview(id)) {
        r.left += growth.across, r.right += growth.across;
        r.top += growth.down, r.bottom += growth.down;
    }
    return r;
}

PreviewArea GrownPreviewArea(WindowGrowth growth) {
    return PreviewArea{kPreviewWidth + growth.across, kPreviewHeight + growth.down};
}

}  // namespace orbivane::editor
