// The editor window's controls: every id's kind, its place in the 963 x 641
// client area, and what it shows. Portable data, no toolkit: the dialog, the
// tests and the artwork generator all read it.
#pragma once

#include <cstdint>

namespace orbivane::editor {

constexpr int kClientWidth = 963;
constexpr int kClientHeight = 641;
constexpr int kControlIds = 200;
constexpr std::uint16_t kNoId = 0xFFFF;

enum class ControlKind : std::int32_t {
    None = -1,
    Slider = 0,
    Label = 1,
    NumberBox = 2,
    Checkbox = 3,
    DialogButton = 4,
    IconButton = 7,
    ColourChip = 8,
    DirectionBall = 9,
    ModeCombo = 13,
    AboutPicture = 18,
    MemoryDot = 25,
    DotPreview = 26,
};

struct ControlRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

enum Alignment : std::int32_t { kAlignRight = 0, kAlignLeft = 1, kAlignCentre = 2 };

struct ControlDescriptor {
    ControlKind kind = ControlKind::None;
    std::uint16_t numberBoxId = kNoId;  // a slider's number box
    std::uint16_t sliderId = kNoId;     // a slider's (or its box's) slider; single controls: their own id
    std::int32_t trackBitmap = -1;      // 101 or 102 for sliders, 180 for balls
    std::int32_t markerIcon = -1;       // 122 for balls
    std::int32_t disabledBitmap = -1;
    std::int32_t buttonIcon = -1;
    std::int32_t textIndex = -1;  // a label's text or a chip's prompt, in the editor strings
    std::int32_t alignment = kAlignRight;
    std::int32_t minimum = 0, maximum = 100;
};

ControlDescriptor DescribeControl(int id);
// A slider's number box reports NumberBox; every other id its table kind.
ControlKind KindOf(int id);

// Where a control lies (client pixels) as the layout table gives it; ids the
// tables do not list lie below the client area. Entry 0 is the client area.
ControlRect LayoutRect(int id);
// The same with the placement adjustments: buttons 2 pixels up and left, the
// "%" button 2 more up, the mode list 19 pixels wider.
ControlRect PlacedRect(int id);

// The editor's strings from index 1; "-undef string-" for any other index.
const char* EditorString(int index);

// The control that edits a parameter: the id the parameter table names.
// Sliders' labels, check boxes' labels and the ball's label, by control id.
int LabelOf(int id);  // -1 when none

}  // namespace orbivane::editor
