#include "editor/show_editor.h"

#include <QApplication>
#include <QWindow>

#include "editor/cloud_chooser.h"
#include "editor/display.h"

namespace orbivane::editor {

QApplication* EnsureApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    if (QCoreApplication::instance() != nullptr || !DisplayAvailable()) return nullptr;
    // The application lives for the rest of the process (the module is never
    // unloaded), as Qt expects of it.
    static int argc = 1;
    // QApplication keeps referring to argc and argv for its whole life, hence the static storage.
    static char name[] = "orbivane";
    static char* argv[] = {name, nullptr};
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    return new QApplication(argc, argv);
}

std::unique_ptr<QWindow> AttachToOwner(QWidget& window, std::intptr_t ownerWindow) {
    std::unique_ptr<QWindow> owner(QWindow::fromWinId(static_cast<WId>(ownerWindow)));
    if (!owner) return owner;
    window.winId();  // the native window, so that it has a handle to attach
    if (QWindow* handle = window.windowHandle()) handle->setTransientParent(owner.get());
    return owner;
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
    // Above the host's window, as its transient: the window manager keeps it
    // there and minimises it with the host.
    std::unique_ptr<QWindow> owner;
    if (host.ownerWindow != 0) owner = AttachToOwner(dialog, host.ownerWindow);
    return dialog.exec() == QDialog::Accepted ? EditorOutcome::Accepted : EditorOutcome::Cancelled;
}

}  // namespace orbivane::editor
