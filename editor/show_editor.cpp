#include "editor/show_editor.h"

#include <QApplication>

#include "editor/cloud_chooser.h"
#include "editor/display.h"

namespace orbivane::editor {

QApplication* EnsureApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    if (QCoreApplication::instance() != nullptr || !DisplayAvailable()) return nullptr;
    // The application lives for the rest of the process (the module is never
    // unloaded), as Qt expects of it.
    static int argc = 1;
    static char name[] = "orbivane";
    static char* argv[] = {name, nullptr};
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    return new QApplication(argc, argv);
}

EditorOutcome ShowEditor(PlanetSettings& settings, const EditorHost& host) {
    if (EnsureApplication() == nullptr) return EditorOutcome::NoDisplay;
    EditorHost withChooser = host;
    EditorDialog* shown = nullptr;
    if (!withChooser.chooseClouds)
        withChooser.chooseClouds = [&settings, &shown, &host] {
            return RunCloudChooser(shown, settings, host.fetchClouds, host.importClouds, host.cloudSources,
                                   host.updateCloudList);
        };
    EditorDialog dialog(settings, withChooser);
    shown = &dialog;
    return dialog.exec() == QDialog::Accepted ? EditorOutcome::Accepted : EditorOutcome::Cancelled;
}

}  // namespace orbivane::editor
