// Renders for the editor's exports (the layered document, the memory-dots
// page): the current settings in a given output mode into memory.
#pragma once

#include <cstdint>

#include "render/output/export_sink.h"

namespace orbivane {

// Renders the current settings in outputMode into the image, which the caller
// sizes (see RenderIntoExportImage for what a size other than the selection's
// gives). The settings and the run's result are left as they were. 0, or the
// error that stopped the render (kUserCanceledErr when progress said stop).
std::int16_t RenderExportImage(const ExportImage& image, std::int32_t outputMode, const ExportProgress& progress);

}  // namespace orbivane
