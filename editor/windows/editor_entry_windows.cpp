/*
 * Runs the editor window once over the caller's settings and turns its outcome into the entry's
 * result codes. The host record is wrapped into plain values and callbacks for the session; the
 * callbacks refer to the record, so it must outlive the window. Accepted and Cancelled leave the
 * settings as the window left them, while the other ways out of a started run put back the copy
 * taken at the start.
 */
#include "editor/windows/editor_entry_windows.h"

#include <windows.h>

#include "editor/windows/dpi_windows.h"
#include "editor/windows/editor_window_windows.h"
#include "frame/host_services.h"

namespace orbivane::editor {
namespace {

// What the session needs of the host record, in plain types.
SessionHost SessionHostOf(const OrbivaneEditorHost& host) {
    SessionHost session;
    session.floatImage = host.floatImage != 0;
    // A function the host does not offer leaves its callback empty, so it is not called through a
    // null pointer.
    if (host.cloudImageAvailable != nullptr)
        session.cloudImageAvailable = [&host] { return host.cloudImageAvailable(host.context) != 0; };
    if (host.pickColour != nullptr)
        session.hostColourPicker = [&host](const char* prompt, std::uint8_t rgb[3]) {
            return host.pickColour(host.context, prompt, rgb) != 0;
        };
    session.previewPossible = host.previewPossible != 0 && host.showPreview != nullptr;
    session.selectionWidth = host.selectionWidth;
    session.selectionHeight = host.selectionHeight;
    session.dotWords = host.memoryDots;
    session.bitsPerChannel = host.bitsPerChannel;
    if (host.renderImage != nullptr)
        session.renderImage = [&host](std::int32_t mode, int width, int height, int bits, std::uint8_t* pixels,
                                      const RenderProgress& progress) {
            // The host takes a plain function and a context pointer, so this captures nothing and
            // gets the progress object back through the pointer.
            const auto tell = [](void* told, double fraction) -> std::int32_t {
                return (*static_cast<const RenderProgress*>(told))(fraction) ? 1 : 0;
            };
            // The plus turns the lambda into a function pointer; an empty progress gives the host
            // null instead.
            return host.renderImage(host.context, mode, width, height, bits, pixels, progress ? +tell : nullptr,
                                    const_cast<RenderProgress*>(&progress));
        };
    return session;
}

// The host's window from the run's platform data, else the thread's active window.
HWND OwnerOfEditor() {
    const auto host = reinterpret_cast<HWND>(OwnerWindow());
    if (host != nullptr && IsWindow(host)) return host;
    return GetActiveWindow();
}

}  // namespace
}  // namespace orbivane::editor

extern "C" std::int32_t OrbivaneShowEditorWindow(orbivane::PlanetSettings* settings, const OrbivaneEditorHost* host) {
    using namespace orbivane::editor;
    if (settings == nullptr || host == nullptr) return kEditorFailed;
    // The window works on the caller's object itself, so a failed run needs this copy.
    const orbivane::PlanetSettings before = *settings;
    try {
        const PerMonitorDpiScope dpi;
        EditorWindow window(*settings, SessionHostOf(*host), *host);
        switch (window.Run(OwnerOfEditor())) {
            case EditorWindow::Outcome::Accepted: return kEditorAccepted;
            case EditorWindow::Outcome::Cancelled: return kEditorCancelled;
            case EditorWindow::Outcome::NotShown: *settings = before; return kEditorNoDisplay;
            case EditorWindow::Outcome::Failed: break;
        }
    } catch (...) {
    }
    *settings = before;
    // Reached by the Failed outcome and by anything thrown, which must not cross the C entry.
    return kEditorFailed;
}
