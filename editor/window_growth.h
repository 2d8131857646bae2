// The editor window enlarged beyond its normal 963 x 641: the preview takes
// the growth (its top-left corner stays), the controls below the preview move
// with its bottom-right corner, and the rest stay where the layout puts them.
// At the normal size every place is the layout table's.
#pragma once

#include "editor/control_table.h"
#include "editor/preview_geometry.h"

namespace orbivane::editor {

struct WindowGrowth {
    int across = 0, down = 0;  // window pixels beyond the normal size
    bool None() const { return across == 0 && down == 0; }
};

// The growth of a client area of this size (none for one at or below the normal size).
WindowGrowth GrowthOf(int clientWidth, int clientHeight);

// Whether a control lies below the preview, in the part that moves with it.
bool MovesWithPreview(int id);

// Where a control lies in the grown window (kPreviewPane: the grown preview).
ControlRect GrownRect(int id, WindowGrowth growth);

// The preview's size in the grown window.
PreviewArea GrownPreviewArea(WindowGrowth growth);

// The part of the panel picture below the preview (panel coordinates), which
// is drawn moved by the growth.
constexpr ControlRect kBelowPreviewPanel{440, 392, kClientWidth, kClientHeight};

}  // namespace orbivane::editor
