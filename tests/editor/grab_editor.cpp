// Draws the editor window off screen into a PNG file, to look at:
//   QT_QPA_PLATFORM=offscreen build/tests/grab_editor OUT.png [SCALE] [SETTINGS.q1q | dice]
// SCALE is the device-pixel ratio (2 for a dense screen); SETTINGS a preset to
// open on, or "dice" for the settings dice's first roll.
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <string>

#include "editor/editor_dialog.h"
#include "procgen/settings_dice.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: grab_editor OUT.png [SCALE] [SETTINGS.q1q]\n");
        return 2;
    }
    if (argc > 2) qputenv("QT_SCALE_FACTOR", argv[2]);
    QApplication app(argc, argv);
    orbivane::PlanetSettings settings{};
    orbivane::ResetTransientFields(settings, orbivane::Rect32{0, 0, 768, 1024});
    if (argc > 3 && std::string(argv[3]) == "dice") {
        orbivane::RandomizeSettings(settings);
    } else if (argc > 3 && orbivane::ReadSettingsFile(argv[3], settings, false, false, nullptr).status != 0) {
        std::fprintf(stderr, "grab_editor: %s: not a settings file\n", argv[3]);
        return 1;
    }
    orbivane::editor::EditorDialog dialog(settings, {});
    dialog.show();
    app.processEvents();
    return dialog.grab().save(argv[1]) ? 0 : 1;
}
