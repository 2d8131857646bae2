// Where the editor's controls lie in its client area, for the tests that drive
// a window of it by pointer (tests/windows/editor_windows.sh): the control
// table's placed rectangles, which are the window's client coordinates at
// 96 DPI on every platform. One line a request: the name, the centre and the
// rectangle, then what was asked for: "X,Y LEFT,TOP,RIGHT,BOTTOM WHAT".
//   control-place WHAT...
// WHAT is a named control (ok, cancel, dice, undo, new-seed, open, save,
// reset, about, preview, dot-preview, zoom-in, zoom-out, actual-pixels, clouds,
// layers, information, presets, mode, real-clouds, status), dot:N for the Nth
// memory dot (from 1), a parameter's name for the control that edits it ("sea
// level": its slider; "sea red": its chip), or box:PARAMETER for a slider's
// number box.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/control_ids.h"
#include "editor/control_table.h"
#include "settings/parameter_table.h"

namespace {

using namespace orbivane::editor;

struct Named {
    const char* name;
    int id;
};

constexpr Named kNamed[] = {
    {"ok", kOkButton},
    {"cancel", kCancelButton},
    {"dice", kDiceButton},
    {"undo", kUndoButton},
    {"new-seed", kEcceButton},
    {"open", kOpenButton},
    {"save", kSaveButton},
    {"reset", kResetButton},
    {"about", kAboutPicture},
    {"preview", kPreviewPane},
    {"dot-preview", kDotPreview},
    {"zoom-in", kZoomInButton},
    {"zoom-out", kZoomOutButton},
    {"actual-pixels", kActualPixelsButton},
    {"clouds", kCloudsButton},
    {"layers", kLayersButton},
    {"information", kInformationButton},
    {"presets", kPresetsPageButton},
    {"mode", kModeList},
    {"real-clouds", kRealCloudsCheck},
    {"status", kStatusLine},
};

// The control id a request names, or -1.
int IdOf(const std::string& what) {
    for (const Named& n : kNamed)
        if (what == n.name) return n.id;
    if (what.rfind("dot:", 0) == 0) {
        const int n = std::atoi(what.c_str() + 4);
        return n >= 1 && n <= kMemoryDots ? kFirstMemoryDot + n - 1 : -1;
    }
    const bool box = what.rfind("box:", 0) == 0;
    const orbivane::ParameterSpec* spec = orbivane::FindParameterByName((box ? what.substr(4) : what).c_str());
    if (spec == nullptr || spec->control < 0) return -1;
    if (!box) return spec->control;
    const std::uint16_t id = DescribeControl(spec->control).numberBoxId;
    return id == kNoId ? -1 : id;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: control-place WHAT...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const int id = IdOf(argv[i]);
        const ControlRect r = id >= 0 ? PlacedRect(id) : ControlRect{};
        if (id < 0 || r.top >= kClientHeight) {
            std::fprintf(stderr, "control-place: %s: no such control in the window\n", argv[i]);
            return 1;
        }
        std::printf("%d,%d %d,%d,%d,%d %s\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2, r.left, r.top, r.right,
                    r.bottom, argv[i]);
    }
    return 0;
}
