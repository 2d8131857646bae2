// Draws the editor window off screen into a PNG file, to look at:
//   QT_QPA_PLATFORM=offscreen build/tests/grab_editor out.png [scale]
#include <QApplication>
#include <QPixmap>
#include <cstdlib>

#include "editor/editor_dialog.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (argc > 2) qputenv("QT_SCALE_FACTOR", argv[2]);
    QApplication app(argc, argv);
    orbivane::PlanetSettings settings{};
    orbivane::ResetTransientFields(settings, orbivane::Rect32{0, 0, 768, 1024});
    orbivane::editor::EditorDialog dialog(settings, {});
    dialog.show();
    app.processEvents();
    return dialog.grab().save(argv[1]) ? 0 : 1;
}
