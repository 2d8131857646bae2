// Draws the editor window off screen into a PNG file, to look at:
//   QT_QPA_PLATFORM=offscreen build/tests/grab_editor OUT.png [SCALE] [SETTINGS.q1q | dice | chooser]
// SCALE is the device-pixel ratio (2 for a dense screen); SETTINGS a preset to
// open on, "dice" for the settings dice's first roll, or "chooser" for the
// real-clouds chooser instead of the editor.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <string>

#include "editor/cloud_chooser.h"
#include "editor/cloud_host.h"
#include "editor/editor_dialog.h"
#include "frame/run_editor.h"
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
    if (argc > 3 && std::string(argv[3]) == "chooser") {
        bool saved = false;
        QTimer::singleShot(300, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* chooser = qobject_cast<QDialog*>(w); chooser != nullptr && chooser->isVisible()) {
                    saved = chooser->grab().save(argv[1]);
                    chooser->reject();
                }
        });
        // The compiled-in list's names, as the module describes them.
        OrbivaneEditorHost record{};
        record.size = sizeof record;
        orbivane::FillCloudServices(record);
        const orbivane::editor::CloudServices module = orbivane::editor::CloudServicesOf(record);
        const auto noImport = [](int, const std::string&, std::string&) { return 0; };
        const auto noUpdate = [](const orbivane::editor::CloudFetchOptions&, std::string&) { return 0; };
        orbivane::editor::RunCloudChooser(nullptr, settings, {}, noImport, module.sources, noUpdate);
        return saved ? 0 : 1;
    }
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
