// The editor's preview as the module makes it: the host's pixels of the
// current view, with the planet rendered over them at the preview's zoom, put
// on the editor's surface through the host's display-pixels service.
#pragma once

#include <cstdint>

#include "hostapi/display_surface.h"

namespace orbivane {

// Whether the host offers what the preview needs (advance-state and display pixels).
bool PreviewPossible();

// Fills the preview buffer for a view of width x height preview pixels at the
// settings' PreviewZoom and PanOffset (with the planet when withPlanet is set)
// and displays it through the host at the platform context's top-left (the
// window's device context on Windows, a hostapi::DisplaySurface elsewhere). 0,
// or the host's error.
std::int16_t ShowPreview(void* platformContext, std::int32_t width, std::int32_t height, bool withPlanet);

// Frees the preview buffer (when the editor closes).
void FreePreview();

}  // namespace orbivane
