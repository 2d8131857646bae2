#include "frame/export_render.h"

#include "frame/host_output.h"
#include "frame/plugin_globals.h"

namespace orbivane {

std::int16_t RenderExportImage(const ExportImage& image, std::int32_t outputMode, const ExportProgress& progress) {
    if (image.data == nullptr || image.width <= 0 || image.height <= 0) return hostapi::kFilterBadParameters;
    PlanetSettings& settings = *Settings;
    const std::int32_t savedMode = settings.OutputMode;
    const std::int32_t savedTarget = settings.RenderTarget;
    const std::int16_t savedResult = Result();
    SetResult(0);
    settings.OutputMode = outputMode;
    RenderToTarget(kTargetExport, &image, progress);
    const std::int16_t result = Result();
    settings.OutputMode = savedMode;
    settings.RenderTarget = savedTarget;
    SetResult(savedResult);
    return result;
}

}  // namespace orbivane
