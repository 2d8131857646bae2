#include "frame/host_output.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "frame/host_services.h"
#include "frame/plugin_globals.h"
#include "frame/real_clouds.h"
#include "render/export_image.h"
#include "render/render_driver.h"
#include "render/tile_output.h"

namespace orbivane {
namespace output {
namespace {

// The host's buffers for the tile just fetched, starting at its first pixel.
HostRegion FetchedRegion() {
    const hostapi::FilterRecord* record = CurrentFilterRecord;
    HostRegion region;
    region.in = static_cast<const std::uint8_t*>(record->inData);
    region.inRowBytes = record->inRowBytes;
    region.out = static_cast<std::uint8_t*>(record->outData);
    region.outRowBytes = record->outRowBytes;
    region.outRect = GetOutRect();
    region.mask = static_cast<const std::uint8_t*>(record->maskData);
    region.maskRowBytes = record->maskRowBytes;
    return region;
}

// Asks the host for the tile's pixels; false (result stored) when it refuses.
std::int16_t FetchTile(const FinishedTile& tile) {
    const Rect32& r = tile.imageRect;
    RequestRegion(r.top, r.left, r.bottom, r.right);
    return FetchRegion();
}

// Finished tiles into the host image, through the host's region requests.
class HostImageSink : public PixelSink {
public:
    explicit HostImageSink(std::int32_t outputMode)
        : layout_(HostSampleLayout()), style_(HostOutputStyle(outputMode)) {}

    std::int16_t TakeTile(const FinishedTile& tile) override {
        // The host's buffers are not valid after a refusal: neither this tile nor any later one is written.
        if (const std::int16_t result = FetchTile(tile)) return result;
        WriteTileToHost(tile, FetchedRegion(), layout_, style_);
        return 0;
    }
    void Progress(std::int32_t done, std::int32_t total) override {
        if (CurrentFilterRecord && CurrentFilterRecord->progressProc) CurrentFilterRecord->progressProc(done, total);
    }

private:
    SampleLayout layout_;
    OutputStyle style_;
};

// Finished tiles over the host's pixels into the editor's preview image.
class PreviewSink : public PixelSink {
public:
    PreviewSink(std::int32_t outputMode, const PreviewBuffer& preview)
        : layout_(HostSampleLayout()), style_(HostOutputStyle(outputMode)), preview_(preview) {}

    std::int16_t TakeTile(const FinishedTile& tile) override {
        if (const std::int16_t result = FetchTile(tile)) return result;
        WriteTileToPreview(tile, FetchedRegion(), layout_, style_, preview_);
        return 0;
    }

private:
    SampleLayout layout_;
    OutputStyle style_;
    PreviewBuffer preview_;
};

}  // namespace

SampleLayout HostSampleLayout() {
    const hostapi::FilterRecord* record = CurrentFilterRecord;
    const int bits = Is8Bit() ? 8 : (Is16Bit() ? 16 : 32);
    return MakeSampleLayout(bits, record->planes, IsGreyPixel(), HasEditableTransparency(), record->inLayerPlanes);
}

OutputStyle HostOutputStyle(std::int32_t outputMode) {
    OutputStyle style;
    style.isFloat = IsFloat();
    style.grey = IsGreyPixel();
    style.editableTransparency = HasEditableTransparency();
    style.mode = outputMode;
    return style;
}

void RequestRegion(std::int32_t top, std::int32_t left, std::int32_t bottom, std::int32_t right) {
    hostapi::FilterRecord* record = CurrentFilterRecord;
    const std::int32_t z = Settings->PreviewZoom > 1 ? Settings->PreviewZoom : 1;
    const hostapi::Point32 origin = GetFloatOrigin();
    const std::int32_t dx = origin.h / z + Settings->PanOffset[0] / z;
    const std::int32_t dy = origin.v / z + Settings->PanOffset[1] / z;
    const Rect32 r{top + dy, left + dx, bottom + dy, right + dx};
    SetInRect(r);
    SetOutRect(r);
    if (record->haveMask) SetMaskRect(r);
    record->inLoPlane = record->outLoPlane = 0;
    record->inHiPlane = record->outHiPlane = static_cast<std::int16_t>(record->planes - 1);
    record->inputRate = record->maskRate = z << 16;
    record->inputPadding = record->outputPadding = record->maskPadding = -1;
    record->inPreDummyPlanes = record->inPostDummyPlanes = 0;
    record->outPreDummyPlanes = record->outPostDummyPlanes = 0;
    record->autoMask = 0;
}

std::int16_t FetchRegion() {
    const std::int16_t result = CurrentFilterRecord->advanceState();
    if (result != 0) SetResult(result);
    return result;
}

void FetchSourceForPreview() {
    InstanceRecord& instance = *Instance;
    hostapi::FilterRecord* record = CurrentFilterRecord;
    if (instance.PreviewImage == nullptr || record->advanceState == nullptr) return;
    RequestRegion(0, 0, instance.PreviewHeight, instance.PreviewWidth);
    const std::size_t plane =
        static_cast<std::size_t>(instance.PreviewWidth) * static_cast<std::size_t>(instance.PreviewHeight);
    const int bytes = HostSampleLayout().bytes;
    for (std::int16_t p = 0; p < record->planes && p < instance.PreviewPlanes; ++p) {
        record->inLoPlane = record->inHiPlane = p;
        if (FetchRegion() != 0) return;
        const auto* in = static_cast<const std::uint8_t*>(record->inData);
        if (in == nullptr) return;
        for (std::int32_t y = 0; y < instance.PreviewHeight; ++y) {
            for (std::int32_t x = 0; x < instance.PreviewWidth; ++x) {
                const float v = LoadSample(in + static_cast<std::ptrdiff_t>(y) * record->inRowBytes + x * bytes, bytes);
                std::uint8_t b;
                if (bytes == 1)
                    b = static_cast<std::uint8_t>(v);
                else if (bytes == 2)
                    b = static_cast<std::uint8_t>(std::min(255.0f, std::floor(2.0f * v / 257.0f)));
                else
                    b = static_cast<std::uint8_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f));
                instance.PreviewImage[static_cast<std::size_t>(p) * plane +
                                      static_cast<std::size_t>(y) * static_cast<std::size_t>(instance.PreviewWidth) +
                                      static_cast<std::size_t>(x)] = b;
            }
        }
    }
}

}  // namespace output

void RenderToTarget(std::int32_t target, const ExportImage* exportImage, const ExportProgress& progress) {
    PlanetSettings& settings = *Settings;
    InstanceRecord& instance = *Instance;
    settings.RenderTarget = target;
    if (instance.render == nullptr) {
        instance.render = new (std::nothrow) RenderContext();
        if (instance.render == nullptr) {
            SetResult(hostapi::kErrWorkingImages);
            return;
        }
    }
    const std::int32_t savedPan[2] = {settings.PanOffset[0], settings.PanOffset[1]};
    const std::int32_t savedZoom = settings.PreviewZoom;
    PlanetSettings snapshot;
    CopySettings(settings, snapshot, false);

    RenderInputs inputs;
    if (target == kTargetHostImage) {
        inputs.area = GetFilterRect();
        settings.PreviewZoom = 1;
    } else if (target == kTargetPreview) {
        inputs.area = instance.PreviewRect;
        inputs.imageWidth = instance.FilterRect.right - instance.FilterRect.left;
        inputs.imageHeight = instance.FilterRect.bottom - instance.FilterRect.top;
    } else {
        inputs.area = instance.FilterRect;
        if (exportImage != nullptr && (exportImage->width != instance.FilterRect.right - instance.FilterRect.left ||
                                       exportImage->height != instance.FilterRect.bottom - instance.FilterRect.top))
            inputs.area = Rect32{0, 0, exportImage->height, exportImage->width};
        settings.PreviewZoom = 1;
    }
    inputs.hostBitsPerChannel = Is8Bit() ? 8 : (Is16Bit() ? 16 : 32);
    if (target == kTargetExport && exportImage != nullptr) inputs.hostBitsPerChannel = exportImage->layout.bytes * 8;
    inputs.editableTransparency = HasEditableTransparency();
    inputs.reportProgress = target == kTargetHostImage;
    inputs.clouds = RealCloudsFor(settings);

    std::int32_t result = 0;
    if (target == kTargetHostImage) {
        output::HostImageSink sink(settings.OutputMode);
        result = RenderPlanet(*instance.render, settings, inputs, sink);
    } else if (target == kTargetPreview) {
        output::PreviewSink sink(settings.OutputMode, PreviewBuffer{instance.PreviewImage, instance.PreviewWidth,
                                                                    instance.PreviewHeight, instance.PreviewPlanes});
        result = RenderPlanet(*instance.render, settings, inputs, sink);
    } else if (exportImage != nullptr) {
        ExportSink sink(*exportImage, inputs.area, settings.OutputMode, progress);
        result = RenderPlanet(*instance.render, settings, inputs, sink);
    }
    if (result != 0 && Result() == 0) SetResult(static_cast<std::int16_t>(result));

    settings.PanOffset[0] = savedPan[0];
    settings.PanOffset[1] = savedPan[1];
    settings.PreviewZoom = savedZoom;
    settings.RenderTarget = target;
    CopySettings(settings, snapshot, true);
}

}  // namespace orbivane
