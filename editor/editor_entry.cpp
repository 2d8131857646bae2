/*
 * Turns the module's plain C calls into C++ calls on the Qt editor and turns the results back into
 * integer codes. For the editor, the host record's C callbacks are wrapped in function objects
 * that ShowEditor receives as an EditorHost, and the outcome it returns is mapped to a code. For
 * messages, a Qt application is obtained first and one modal box is run. Both entries catch every
 * exception, so a failure inside reaches the caller as kEditorFailed.
 */
#include "editor/editor_entry.h"

#include <QMessageBox>
#include <new>
#include <utility>

#include "editor/about_box.h"
#include "editor/cloud_host.h"
#include "editor/show_editor.h"

extern "C" __attribute__((visibility("default"))) std::int32_t OrbivaneShowEditor(orbivane::PlanetSettings* settings,
                                                                                  const OrbivaneEditorHost* host) {
    using namespace orbivane::editor;
    if (settings == nullptr || host == nullptr) return kEditorFailed;
    try {
        EditorHost editorHost;
        editorHost.floatImage = host->floatImage != 0;
        if (host->cloudImageAvailable != nullptr) {
            // The wrappers hold the host pointer, not a copy, so the record must stay alive while
            // any of them can still be called.
            editorHost.cloudImageAvailable = [host] { return host->cloudImageAvailable(host->context) != 0; };
        }
        if (host->pickColour != nullptr) {
            editorHost.hostColourPicker = [host](const char* prompt, std::uint8_t rgb[3]) {
                return host->pickColour(host->context, prompt, rgb) != 0;
            };
        }
        // The flag alone is not enough: without a showPreview callback the preview counts as
        // impossible, whatever the host claims.
        editorHost.previewPossible = host->previewPossible != 0 && host->showPreview != nullptr;
        editorHost.selectionWidth = host->selectionWidth;
        editorHost.selectionHeight = host->selectionHeight;
        if (host->showPreview != nullptr) {
            editorHost.showPreview = [host](hostapi::DisplaySurface* surface, int width, int height, bool planet) {
                // This callback reports success as 0, unlike the yes/no callbacks above, hence the
                // comparison with 0.
                return host->showPreview(host->context, static_cast<void*>(surface), width, height, planet ? 1 : 0) ==
                       0;
            };
        }
        editorHost.dotWords = host->memoryDots;
        editorHost.ownerWindow = HostOwnerWindow(*host);
        editorHost.bitsPerChannel = host->bitsPerChannel;
        if (host->renderImage != nullptr) {
            editorHost.renderImage = [host](std::int32_t mode, int width, int height, int bits, std::uint8_t* pixels,
                                            const RenderProgress& progress) {
                // A lambda without captures can become a C function pointer; the RenderProgress it
                // must call travels through the void pointer instead. It returns 1 to go on and 0
                // to stop.
                const auto tell = [](void* told, double fraction) -> std::int32_t {
                    const auto& callback = *static_cast<const RenderProgress*>(told);
                    return callback(fraction) ? 1 : 0;
                };
                // An empty progress is passed as a null pointer, so the module never calls into an
                // empty function.
                return host->renderImage(host->context, mode, width, height, bits, pixels, progress ? +tell : nullptr,
                                         const_cast<RenderProgress*>(&progress));
            };
        }
        CloudServices clouds = CloudServicesOf(*host);
        editorHost.fetchClouds = std::move(clouds.fetch);
        editorHost.importClouds = std::move(clouds.import);
        editorHost.cloudSources = std::move(clouds.sources);
        editorHost.updateCloudList = std::move(clouds.updateList);
        switch (ShowEditor(*settings, editorHost)) {
            case EditorOutcome::Accepted: return kEditorAccepted;
            case EditorOutcome::Cancelled: return kEditorCancelled;
            case EditorOutcome::NoDisplay: return kEditorNoDisplay;
        }
    } catch (...) {
    }
    // Reached after a caught exception, or when the outcome matches none of the cases.
    return kEditorFailed;
}

extern "C" __attribute__((visibility("default"))) std::int32_t OrbivaneShowMessage(const char* title, const char* text,
                                                                                   const char* button,
                                                                                   std::int32_t about) {
    using namespace orbivane::editor;
    try {
        // Qt widgets need an application object first, so this comes before either box is built.
        if (EnsureApplication() == nullptr) return kEditorNoDisplay;
        if (about != 0) {
            ShowAboutBox(nullptr, title, text, button);
        } else {
            QMessageBox box(QMessageBox::Warning, QString::fromUtf8(title), QString::fromUtf8(text));
            box.addButton(QString::fromUtf8(button), QMessageBox::RejectRole);
            box.exec();
        }
        return kEditorAccepted;
    } catch (...) {
    }
    return kEditorFailed;
}
