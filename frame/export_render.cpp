/*
 * Refuses an image without memory or with an empty side, then renders into it and turns the status
 * into a host error code.
 */
#include "frame/export_render.h"

#include "frame/host_output.h"
#include "hostapi/host_types.h"

namespace orbivane {

std::int16_t RenderExportImage(const ExportImage& image, std::int32_t outputMode, const ExportProgress& progress) {
    if (image.data == nullptr || image.width <= 0 || image.height <= 0) return hostapi::kFilterBadParameters;
    return StatusCode(RenderIntoExportImage(image, OutputModeFromNumber(outputMode), progress));
}

}  // namespace orbivane
