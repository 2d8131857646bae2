/*
 * Finds a control's tool tip by trying its sources in turn: the table of fixed texts, then the one
 * text shared by the memory dots, then the parameter table, where the text is put together from a
 * parameter's name, meaning and range. A number box is looked up under its slider, so the two show
 * the same tip. A control that none of these covers gets an empty string.
 */
#include "editor/tool_tips.h"

#include <cmath>
#include <cstring>

#include "editor/control_ids.h"
#include "editor/control_table.h"
#include "settings/parameter_table.h"

namespace orbivane::editor {
namespace {

struct Tip {
    int id;
    const char* text;
};

constexpr Tip kTips[] = {
    {kOkButton, "Render the planet into the image and close"},
    {kCancelButton, "Close and leave the image as it was (Escape)"},
    {kCloudsButton, "Real clouds: get a satellite picture of the clouds to wrap around the planet"},
    {kLayersButton, "Layers: every map of this planet as a layer of one layered document (.psd)"},
    {kOpenButton, "Open a settings file (.q1q)"},
    {kSaveButton, "Save these settings as a file (.q1q), with a thumbnail of the preview"},
    {kUndoButton,
     "Undo: back to the settings before the last change; again: forward (Ctrl+Z and Ctrl+Shift+Z step "
     "through every change)"},
    {kDiceButton, "Dice: a planet of random settings"},
    {kEcceButton, "A new random seed: another planet of the same kind (the seed is shown to the right)"},
    {kResetButton, "Plain settings: every parameter back to its default"},
    {kZoomInButton, "Zoom the preview in"},
    {kZoomOutButton, "Zoom the preview out"},
    {kActualPixelsButton, "The preview at actual pixels (100%)"},
    {kInformationButton, "What the parameters do, in a window of its own"},
    {kPresetsPageButton, "A web page of the thumbnails of a folder's settings files"},
    {kModeList,
     "Map mode: what the filter draws. normal replaces the selection with the planet on black space; composite "
     "lays the planet over the image; the others draw maps of the planet (each item says what it draws)"},
    {kPreviewPane, "Preview: click to put the planet's centre there; zoomed in, drag to look around"},
    {kAboutPicture, "About Orbivane"},
    {kDotPreview,
     "The memory dot under the mouse: click to load it; right click: a web page of every dot; Ctrl+click: "
     "new thumbnails for a folder of settings files"},
};

constexpr const char* kDotTip =
    "Memory dot: click an empty dot to keep these settings in it (Ctrl+click: only until the editor closes); click "
    "a filled dot to load them; right click to empty it";

// %g drops trailing zeros, so limits of 0 and 100 read " (0 to 100)"; snprintf cuts the text to
// the buffer if it is longer.
std::string Range(const ParameterSpec& spec) {
    char text[64];
    std::snprintf(text, sizeof text, " (%g to %g)", spec.minimum, spec.maximum);
    return text;
}

// "1: the sun lights ..." reads as "the sun lights ..." beside a check box.
std::string SwitchMeaning(const char* meaning) {
    // The three characters compared are the three skipped, so a meaning without the prefix is
    // passed on whole.
    return std::strncmp(meaning, "1: ", 3) == 0 ? std::string(meaning + 3) : std::string(meaning);
}

// Shifts plain a to z only; a text that is empty or starts with a digit, a capital or a byte
// beyond ASCII comes back unchanged.
std::string Capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

std::string ToolTipFor(int id) {
    // The fixed texts come first, so an id listed there keeps its text even if a parameter names
    // the same control.
    for (const Tip& tip : kTips)
        if (tip.id == id) return tip.text;
    const ControlKind kind = KindOf(id);
    if (kind == ControlKind::MemoryDot) return kDotTip;
    // A number box goes with its slider.
    const int control = kind == ControlKind::NumberBox ? DescribeControl(id).sliderId : id;
    // Where several parameters share a control, the first in table order decides the text.
    for (const ParameterSpec& spec : kParameters) {
        if (spec.control != control) continue;
        switch (spec.kind) {
            case ParamKind::Slider:
                return Capitalised(spec.label != nullptr ? spec.label : spec.name) + ": " + spec.meaning + Range(spec);
            case ParamKind::Switch: return Capitalised(spec.name) + ": " + SwitchMeaning(spec.meaning);
            case ParamKind::ColourChannel:
                return std::string(EditorString(DescribeControl(control).textIndex)) + " Click to pick it.";
            case ParamKind::Float:
                // Every Float parameter whose name does not start with "light" gets the axis text,
                // so a new kind of Float parameter needs a case of its own here.
                return std::strncmp(spec.name, "light", 5) == 0
                           ? "Light: where the sun shines from; drag on the ball (Ctrl: from the viewer's side)"
                           : "Axis: where the planet's north pole points; drag on the ball (Ctrl: toward the viewer)";
            default: return spec.meaning;
        }
    }
    return {};
}

}  // namespace orbivane::editor
