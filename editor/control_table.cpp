/*
 * Holds the fixed layout of the editor window and answers questions about a control by its id: its
 * kind, rectangle, text and label. Lookups try the slider table first, then the table of single
 * controls, and DescribeControl and LayoutRect go on to the computed range of memory dots.
 * PlacedRect builds on LayoutRect and KindOf, and KindOf on DescribeControl, so a changed row
 * reaches them all. Texts are held as indexes that EditorString resolves. The tables are constant,
 * and an id should stand in one place only, because the first match wins.
 */
#include "editor/control_table.h"

namespace orbivane::editor {
namespace {

// One parameter line of the panel: a slider, its number box and its label, each with an id and a
// rectangle of its own. textIndex picks the label's text from kStrings, and track is the artwork
// id of the slider's picture.
struct SliderRow {
    int slider;
    ControlRect rect;
    int box;
    ControlRect boxRect;
    int label;
    ControlRect labelRect;
    int textIndex;
    int track;
};

// Rectangles are left, top, right, bottom. Each slider measures 135 x 12, the size of the track
// pictures, and its 24 x 12 box starts 2 pixels higher. The first row ties slider 37 to box 86 and
// to label 36, whose text 11 is "Size".
constexpr SliderRow kSliders[] = {
    {37, {130, 20, 265, 32}, 86, {273, 18, 297, 30}, 36, {62, 20, 121, 38}, 11, 101},
    {39, {130, 43, 265, 55}, 85, {273, 41, 297, 53}, 38, {62, 43, 121, 61}, 12, 101},
    {103, {130, 66, 265, 78}, 104, {273, 64, 297, 76}, 102, {62, 66, 121, 84}, 6, 101},
    {59, {130, 89, 265, 101}, 92, {273, 87, 297, 99}, 58, {62, 89, 121, 107}, 18, 101},
    {61, {130, 112, 265, 124}, 93, {273, 110, 297, 122}, 60, {62, 112, 121, 130}, 19, 101},
    {63, {130, 135, 265, 147}, 94, {273, 133, 297, 145}, 62, {62, 135, 121, 153}, 22, 101},
    {65, {130, 203, 265, 215}, 81, {273, 201, 297, 213}, 64, {62, 203, 121, 221}, 23, 102},
    {57, {130, 226, 265, 238}, 91, {273, 224, 297, 236}, 56, {62, 226, 121, 244}, 28, 102},
    {55, {130, 249, 265, 261}, 90, {273, 247, 297, 259}, 54, {62, 249, 121, 267}, 27, 102},
    {12, {130, 316, 265, 328}, 79, {273, 314, 297, 326}, 22, {50, 316, 121, 334}, 9, 101},
    {51, {130, 339, 265, 351}, 83, {273, 337, 297, 349}, 50, {62, 339, 121, 357}, 17, 101},
    {13, {130, 362, 265, 374}, 80, {273, 360, 297, 372}, 4, {62, 362, 121, 380}, 10, 101},
    {98, {130, 410, 265, 422}, 99, {273, 408, 297, 420}, 97, {62, 410, 121, 428}, 7, 102},
    {69, {130, 433, 265, 445}, 95, {273, 431, 297, 443}, 68, {62, 433, 121, 451}, 25, 102},
    {11, {130, 456, 265, 468}, 78, {273, 454, 297, 466}, 15, {62, 456, 121, 474}, 8, 102},
    {10, {130, 479, 265, 491}, 77, {273, 477, 297, 489}, 24, {61, 479, 122, 495}, 5, 102},
    {67, {130, 502, 265, 514}, 82, {273, 500, 297, 512}, 66, {62, 502, 121, 520}, 24, 102},
    {107, {130, 566, 265, 578}, 108, {273, 564, 297, 576}, 147, {62, 566, 121, 584}, 46, 102},
    {110, {746, 497, 881, 509}, 111, {889, 495, 913, 507}, 109, {680, 497, 737, 512}, 21, 101},
    {114, {746, 474, 881, 486}, 115, {889, 472, 913, 484}, 113, {680, 474, 737, 489}, 34, 101},
    {45, {746, 520, 881, 532}, 88, {889, 518, 913, 530}, 44, {680, 520, 737, 535}, 14, 101},
    {43, {746, 542, 881, 554}, 87, {889, 540, 913, 552}, 42, {680, 542, 737, 557}, 13, 101},
    {47, {746, 565, 881, 577}, 89, {889, 563, 913, 575}, 46, {680, 565, 737, 580}, 16, 101},
};

// A control with a row to itself. The fields are filled by position, so a row that needs an icon
// or a label must also spell out the text index and alignment before it. -1 means that the row has
// no such thing.
struct SingleRow {
    int id;
    ControlKind kind;
    ControlRect rect;
    // An index into kStrings: the caption of a label, or the prompt of a colour chip.
    int textIndex = -1;
    int alignment = kAlignRight;
    int icon = -1;
    int label = -1;  // the label that goes with it
};

// A check box or ball carries no text itself but names its label's row: box 52 points to label 53,
// whose text 4 is "Backlighting". Labels 76 and 149 have index -1, so this table gives them no
// text.
constexpr SingleRow kSingles[] = {
    // Check boxes and their left-aligned labels.
    {52, ControlKind::Checkbox, {337, 97, 351, 111}, -1, kAlignRight, -1, 53},
    {53, ControlKind::Label, {358, 100, 423, 113}, 4, kAlignLeft},
    {21, ControlKind::Checkbox, {130, 158, 144, 172}, -1, kAlignRight, -1, 23},
    {23, ControlKind::Label, {150, 160, 215, 175}, 39, kAlignLeft},
    {105, ControlKind::Checkbox, {130, 272, 144, 286}, -1, kAlignRight, -1, 70},
    {70, ControlKind::Label, {151, 274, 216, 289}, 43, kAlignLeft},
    {48, ControlKind::Checkbox, {130, 524, 144, 538}, -1, kAlignRight, -1, 49},
    {49, ControlKind::Label, {151, 526, 216, 541}, 3, kAlignLeft},
    // Colour chips with their prompts.
    {7, ControlKind::ColourChip, {308, 16, 328, 36}, 35},
    {20, ControlKind::ColourChip, {308, 199, 328, 219}, 41},
    {19, ControlKind::ColourChip, {308, 222, 328, 242}, 40},
    {9, ControlKind::ColourChip, {308, 245, 328, 265}, 37},
    {8, ControlKind::ColourChip, {308, 335, 328, 355}, 36},
    {14, ControlKind::ColourChip, {308, 406, 328, 426}, 38},
    {29, ControlKind::ColourChip, {308, 561, 328, 581}, 42},
    // Direction balls and their labels.
    {112, ControlKind::DirectionBall, {335, 11, 420, 96}, -1, kAlignRight, -1, 148},
    {148, ControlKind::Label, {335, 117, 420, 130}, 47, kAlignCentre},
    {100, ControlKind::DirectionBall, {335, 191, 420, 276}, -1, kAlignRight, -1, 40},
    {40, ControlKind::Label, {335, 280, 420, 293}, 44, kAlignCentre},
    // The output-mode list and its label.
    {73, ControlKind::ModeCombo, {128, 605, 243, 621}, -1, kAlignRight, -1, 146},
    {146, ControlKind::Label, {64, 610, 123, 628}, 45, kAlignRight},
    // Buttons.
    {3, ControlKind::DialogButton, {889, 602, 949, 629}},
    {2, ControlKind::DialogButton, {589, 602, 649, 629}},
    {35, ControlKind::IconButton, {348, 402, 408, 431}, -1, kAlignRight, 240},
    {26, ControlKind::IconButton, {348, 441, 408, 470}, -1, kAlignRight, 241},
    {27, ControlKind::IconButton, {348, 597, 408, 626}, -1, kAlignRight, 225},
    {72, ControlKind::IconButton, {348, 519, 408, 548}, -1, kAlignRight, 237},
    {75, ControlKind::IconButton, {348, 558, 408, 587}, -1, kAlignRight, 186},
    {74, ControlKind::IconButton, {348, 480, 408, 509}, -1, kAlignRight, 242},
    {17, ControlKind::IconButton, {348, 324, 408, 353}, -1, kAlignRight, 179},
    {71, ControlKind::IconButton, {348, 363, 408, 392}, -1, kAlignRight, 232},
    {150, ControlKind::IconButton, {934, 404, 948, 419}, -1, kAlignRight, 236},
    {116, ControlKind::IconButton, {589, 404, 611, 426}, -1, kAlignRight, 235},
    {33, ControlKind::IconButton, {736, 406, 750, 420}, -1, kAlignRight, 243},
    {32, ControlKind::IconButton, {796, 406, 810, 420}, -1, kAlignRight, 5},
    {34, ControlKind::None, {755, 404, 790, 421}},
    // The preview, the status line, the About picture, the dot preview.
    {18, ControlKind::None, {450, 2, 950, 388}},
    {76, ControlKind::Label, {589, 436, 948, 453}, -1, kAlignCentre},
    {149, ControlKind::Label, {410, 562, 452, 579}, -1, kAlignLeft},
    {25, ControlKind::AboutPicture, {15, 600, 47, 632}},
    {119, ControlKind::DotPreview, {451, 404, 547, 494}},
};

// The 25 memory dots lie in five rows of five below the dot preview.
ControlRect MemoryDotRect(int index) {
    // Counts from 0, row by row. Index 7 is column 2 of row 1, which gives {491, 519, 505, 533}:
    // squares of 14 pixels with gaps of 5.
    const int column = index % 5, row = index / 5;
    const int left = 453 + column * 19, top = 500 + row * 19;
    return {left, top, left + 14, top + 14};
}

// Finds the row that holds id in any of its three roles. Callers compare id with slider and box to
// learn which role it was, and take what remains as the label. Null when no row has it.
const SliderRow* FindSlider(int id) {
    // The test for label >= 0 keeps an id of -1 from matching a row without a label.
    for (const SliderRow& row : kSliders)
        if (row.slider == id || row.box == id || (row.label >= 0 && row.label == id)) return &row;
    return nullptr;
}

const SingleRow* FindSingle(int id) {
    for (const SingleRow& row : kSingles)
        if (row.id == id) return &row;
    return nullptr;
}

// An entry's position is its index in the tables above, so new texts belong at the end: one put in
// between would shift the captions after it. Entry 0 is null and is never handed out, as
// EditorString starts at 1.
constexpr const char* kStrings[] = {
    nullptr,
    "E",
    "Auto preview",
    "Real clouds",
    "Backlighting",
    "Shadows",
    "Land texture",
    "Coverage",
    "Height",
    "Depth",
    "Sunset",
    "Size",
    "Complexity",
    "Storm size",
    "Storm count",
    "Storm spacing",
    "Storm spin",
    "Brightness",
    "Crater count",
    "Crater size",
    "*",
    "Viscosity",
    "Crater texture",
    "Ice",
    "Texture",
    "Edges",
    "Swirl",
    "Sea level",
    "Desert",
    "Orbivane",
    "Orbivane",
    "An error occurred while translating a document on a locked disk.",
    "An error occurred while translating a document.",
    "random settings",
    "Coriolis",
    "Choose the land color.",
    "Choose the air color.",
    "Choose the water color.",
    "Choose the cloud color.",
    "Real Luna",
    "Choose the desert color.",
    "Choose the ice color.",
    "Choose the city color.",
    "Lunar climate",
    "Axis",
    "Map mode",
    "Cities",
    "Light",
};

}  // namespace

// Fills only the fields that apply to the id and leaves the rest at the descriptor's defaults. An
// id found nowhere, 0 included, gets the plain default descriptor.
ControlDescriptor DescribeControl(int id) {
    ControlDescriptor d;
    if (const SliderRow* s = FindSlider(id)) {
        if (id == s->slider) {
            d.kind = ControlKind::Slider;
            // Only the slider's own descriptor names its number box; the box's descriptor leads
            // back through sliderId. Together they link the pair in both directions.
            d.numberBoxId = static_cast<std::uint16_t>(s->box);
            d.sliderId = static_cast<std::uint16_t>(s->slider);
            d.trackBitmap = s->track;
        } else if (id == s->box) {
            d.kind = ControlKind::Slider;  // the table's kind; KindOf reports NumberBox
            d.sliderId = static_cast<std::uint16_t>(s->slider);
        } else {
            d.kind = ControlKind::Label;
            // A label stores its own id here, not that of the slider beside it. LabelOf gives the
            // link from slider to label.
            d.sliderId = static_cast<std::uint16_t>(id);
            d.textIndex = s->textIndex;
            d.alignment = kAlignRight;
        }
        return d;
    }
    if (const SingleRow* r = FindSingle(id)) {
        d.kind = r->kind;
        d.sliderId = static_cast<std::uint16_t>(id);
        d.textIndex = r->textIndex;
        d.alignment = r->alignment;
        d.buttonIcon = r->icon;
        if (r->kind == ControlKind::DirectionBall) {
            // Artwork ids for the ball's face and marker. They are numbered apart from the
            // controls: 122 is a marker picture here and a memory dot as a control id.
            d.trackBitmap = 180;
            d.markerIcon = 122;
        }
        return d;
    }
    // Both ends count, which makes 25 dots. They have no table rows because MemoryDotRect computes
    // their places.
    if (id >= 121 && id <= 145) {
        d.kind = ControlKind::MemoryDot;
        d.sliderId = static_cast<std::uint16_t>(id);
    }
    return d;
}

ControlKind KindOf(int id) {
    const SliderRow* s = FindSlider(id);
    // Tested before DescribeControl, which reports a number box as Slider.
    if (s != nullptr && id == s->box) return ControlKind::NumberBox;
    return DescribeControl(id).kind;
}

ControlRect LayoutRect(int id) {
    // Id 0 stands for the whole client area rather than for a control.
    if (id == 0) return {0, 0, kClientWidth, kClientHeight};
    if (const SliderRow* s = FindSlider(id)) {
        if (id == s->slider) return s->rect;
        if (id == s->box) return s->boxRect;
        return s->labelRect;
    }
    if (const SingleRow* r = FindSingle(id)) return r->rect;
    // Subtracting 121 turns the id into the index from 0 that MemoryDotRect expects.
    if (id >= 121 && id <= 145) return MemoryDotRect(id - 121);
    // Placeholders that are never shown lie below the client area.
    return {0, kClientHeight + 20, 10, kClientHeight + 30};
}

// The layout rectangle with the shifts that some kinds need on screen. Controls of other kinds
// keep their table position.
ControlRect PlacedRect(int id) {
    ControlRect r = LayoutRect(id);
    const ControlKind kind = KindOf(id);
    // Control 34 has kind None in the table, so it has to be named by id to move with the buttons.
    if (kind == ControlKind::DialogButton || kind == ControlKind::IconButton || id == 34) {
        r.left -= 2, r.right -= 2, r.top -= 2, r.bottom -= 2;
        // A second step up for 34 alone: {755, 404, 790, 421} ends as {753, 400, 788, 417}.
        if (id == 34) r.top -= 2, r.bottom -= 2;
    }
    // Widens the list to the right only, so 128 to 243 becomes 128 to 262.
    if (kind == ControlKind::ModeCombo) r.right += 19;
    return r;
}

const char* EditorString(int index) {
    // Counted from the array itself, so the limit follows when texts are added. Index 0, negative
    // ones and those past the end give the placeholder text, so the result is never null.
    constexpr int count = static_cast<int>(sizeof kStrings / sizeof kStrings[0]);
    if (index < 1 || index >= count) return "-undef string-";
    return kStrings[index];
}

// Answers for the control that owns a label: slider 37 gives 36. A number box, a label itself or
// an unknown id gives -1.
int LabelOf(int id) {
    if (const SliderRow* s = FindSlider(id)) return id == s->slider ? s->label : -1;
    if (const SingleRow* r = FindSingle(id)) return r->label;
    return -1;
}

}  // namespace orbivane::editor
