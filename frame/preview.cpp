/*
 * Builds the editor's preview in a buffer held by the instance record and hands it to the host for
 * display. ShowPreview replaces that buffer, runs the source fetch and the planet render, then
 * describes the pixels to the host as separate planes of bytes. Settings and Instance must be
 * locked before a call.
 */
#include "frame/preview.h"

#include <new>

#include "frame/host_output.h"
#include "frame/host_services.h"
#include "frame/plugin_globals.h"

namespace orbivane {

bool PreviewPossible() {
    return CurrentFilterRecord != nullptr && CurrentFilterRecord->advanceState != nullptr &&
           CurrentFilterRecord->displayPixels != nullptr && Settings->HostPreviewEnabled != 0;
}

void FreePreview() {
    InstanceRecord& instance = *Instance;
    delete[] instance.PreviewImage;
    // Nulling the pointer makes repeated calls harmless: ShowPreview frees before it allocates,
    // and RunEditor frees again at the end.
    instance.PreviewImage = nullptr;
    instance.PreviewWidth = instance.PreviewHeight = instance.PreviewPixelCount = 0;
}

std::int16_t ShowPreview(void* platformContext, std::int32_t width, std::int32_t height, bool withPlanet) {
    if (!PreviewPossible() || platformContext == nullptr || width <= 0 || height <= 0)
        return hostapi::kFilterBadParameters;
    InstanceRecord& instance = *Instance;
    const std::int32_t planes = IsGreyPixel() ? 1 : 3;
    // A buffer of its own for every render, as large as the view.
    FreePreview();
    const std::size_t plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    instance.PreviewImage = new (std::nothrow) std::uint8_t[plane * static_cast<std::size_t>(planes)]();
    if (instance.PreviewImage == nullptr) return hostapi::kMemFullErr;
    instance.PreviewWidth = width;
    instance.PreviewHeight = height;
    instance.PreviewPixelCount = static_cast<std::int32_t>(plane);
    instance.PreviewPlanes = planes;
    instance.PreviewRect = Rect32{0, 0, height, width};

    // The fetch and the render report failure through the host's result slot. It is cleared so
    // that an old code does not suppress the planet, and restored so that a failed preview does
    // not become the run's result.
    const std::int16_t saved = Result();
    SetResult(0);
    output::FetchSourceForPreview(output::PreviewView(*Settings));
    if (withPlanet && Result() == 0) RenderPreviewImage();
    const std::int16_t result = Result();
    SetResult(saved);

    hostapi::PSPixelMap map{};
    map.version = hostapi::kPixelMapVersion;
    map.bounds = hostapi::Rect32{0, 0, height, width};
    map.imageMode = planes == 1 ? hostapi::kModeGrayScale : hostapi::kModeRGBColor;
    map.rowBytes = width;
    map.colBytes = 1;
    // For a 200 by 100 RGB view the planes start at bytes 0, 20000 and 40000.
    map.planeBytes = static_cast<std::int32_t>(plane);
    map.baseAddr = instance.PreviewImage;
    const hostapi::Rect32 source{0, 0, height, width};
    const hostapi::OSErr shown = CurrentFilterRecord->displayPixels(&map, &source, 0, 0, platformContext);
    // The buffer is displayed even after a failed fetch or render, whose error then takes
    // precedence over the display's.
    return result != 0 ? result : static_cast<std::int16_t>(shown);
}

}  // namespace orbivane
