/*
 * Renders the planet into the host's image, the instance's preview buffer or an export image in
 * memory. Each of these paths takes the instance's render context, builds a request from the
 * settings and the host's record, and hands RenderPlanet a sink. For the host image and the
 * preview, the sink works with a FilterRecordSource, which writes the wanted rectangle into the
 * filter record, calls advanceState and checks the buffers that come back. The record is shared,
 * so a region must be used before the next fetch. Those two paths leave a failure in the run's
 * result, while the export returns its status.
 */
#include "frame/host_output.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

#include "frame/host_checks.h"
#include "frame/host_services.h"
#include "frame/plugin_globals.h"
#include "frame/real_clouds.h"
#include "procgen/map_projection.h"
#include "render/output/export_sink.h"
#include "render/output/host_image_sink.h"
#include "render/output/map_set_sink.h"
#include "render/output/preview_sink.h"
#include "render/render_driver.h"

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

// The host's pixels through the filter record's region requests, in one
// view: every plane of the image, or one map's group of them.
class FilterRecordSource : public RegionSource {
public:
    FilterRecordSource(const View& view, const OutputStyle& style)
        : view_(view), readsSource_(style.ReadsSource()), pixelBytes_(HostSampleLayout().PixelBytes()) {}
    // A map's group asks for no source pixels where nothing reads them (no
    // blend with the image, no mask to blend by).
    FilterRecordSource(const OutputStyle& style, std::int16_t firstPlane, const SampleLayout& group)
        : readsSource_(style.ReadsSource()),
          input_(readsSource_ || CurrentFilterRecord->haveMask != 0),
          firstPlane_(firstPlane),
          planes_(static_cast<std::int16_t>(group.planes)),
          pixelBytes_(group.PixelBytes()) {}
    // The three steps depend on their order: the request fills the record, advanceState acts on
    // it, and only then do the record's pointers and rectangles describe this tile. A host error
    // is already in the run's result when this returns, so StoreFailure later keeps the host's own
    // code.
    Status Fetch(const Rect32& rect, HostRegion& region) override {
        if (!RequestRegion(rect, view_, firstPlane_, planes_, input_)) return Status::BadParameters;
        if (const std::int16_t result = FetchRegion()) return StatusFromCode(result);
        region = FetchedRegion();
        // Source pixels that nothing reads (no blend with the image, no mask
        // to blend by) are left alone, whatever buffer the host gave for them.
        if (!readsSource_ && region.mask == nullptr) region.in = nullptr;
        // Buffers that do not hold the tile are neither read nor written.
        if (!RegionHoldsTile(rect, region, static_cast<std::int64_t>(pixelBytes_))) return Status::BadParameters;
        return Status::Ok;
    }
    void Progress(std::int32_t done, std::int32_t total) override {
        if (CurrentFilterRecord && CurrentFilterRecord->progressProc) CurrentFilterRecord->progressProc(done, total);
    }
    // Without a record the answer is true, so a caller has to allow for a mask.
    bool MayGiveMask() const override { return CurrentFilterRecord == nullptr || CurrentFilterRecord->haveMask != 0; }

private:
    View view_;
    bool readsSource_;
    bool input_ = true;
    std::int16_t firstPlane_ = 0, planes_ = -1;  // every plane
    std::size_t pixelBytes_;
};

}  // namespace

// A depth that is neither 8 nor 16 bits is taken as 32. The layout is built from the record on
// each call, so it follows the host's current planes and transparency sample.
SampleLayout HostSampleLayout() {
    const hostapi::FilterRecord* record = CurrentFilterRecord;
    const int bits = Is8Bit() ? 8 : (Is16Bit() ? 16 : 32);
    return MakeSampleLayout(bits, record->planes, IsGreyPixel(), HasEditableTransparency(), record->inLayerPlanes);
}

OutputStyle HostOutputStyle(OutputMode mode, bool mapOutside) {
    OutputStyle style;
    style.mapOutside = mapOutside;
    style.isFloat = IsFloat();
    style.grey = IsGreyPixel();
    style.editableTransparency = HasEditableTransparency();
    style.treatment = TraitsOf(mode).treatment;
    return style;
}

View PreviewView(const PlanetSettings& settings) {
    // A stored zoom of 0 or less becomes 1, which keeps it usable as a divisor and as a sampling
    // rate.
    return View{settings.PreviewZoom > 1 ? settings.PreviewZoom : 1, settings.PanOffset[0], settings.PanOffset[1]};
}

// Fills the record for one advanceState call. The area is in zoomed-out pixels, while the origin
// and the pan are in full-size ones and are divided by the zoom. At zoom 2 with origin 100 and pan
// 30, column 0 of the area becomes 50 + 15 = 65. False means that a value does not fit the host's
// fields; the record is then unchanged.
bool RequestRegion(const Rect32& area, const View& view, std::int16_t firstPlane, std::int16_t planes, bool input) {
    hostapi::FilterRecord* record = CurrentFilterRecord;
    const std::int32_t z = view.zoom > 1 ? view.zoom : 1;
    // The rate is 16.16 fixed point.
    if (z > std::numeric_limits<std::int16_t>::max()) return false;
    const hostapi::Point32 origin = GetFloatOrigin();
    // Origin and pan are divided separately, each rounding toward zero: origin 101 and pan 31 at
    // zoom 2 give 50 + 15 = 65, not 132 / 2 = 66. The sums are 64-bit so that an overflow shows up
    // in the edge test instead of wrapping.
    const std::int64_t dx = std::int64_t{origin.h / z} + view.panX / z;
    const std::int64_t dy = std::int64_t{origin.v / z} + view.panY / z;
    // Top, left, bottom, right: the order in which the rectangle below takes them.
    const std::int64_t edges[] = {area.top + dy, area.left + dx, area.bottom + dy, area.right + dx};
    // Every edge in the host's fields: its 32-bit coordinates, or its 16-bit ones.
    const bool big = UsesBigDocument();
    const std::int64_t lowest =
        big ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int16_t>::min();
    const std::int64_t highest =
        big ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int16_t>::max();
    // All edges are tested before the record is touched. Without big document coordinates an edge
    // at 40000 is refused, since narrowing it to 16 bits would name another place.
    for (const std::int64_t edge : edges)
        if (edge < lowest || edge > highest) return false;
    const Rect32 r{static_cast<std::int32_t>(edges[0]), static_cast<std::int32_t>(edges[1]),
                   static_cast<std::int32_t>(edges[2]), static_cast<std::int32_t>(edges[3])};
    // An empty input rectangle asks the host for no source pixels, while the output is still
    // requested.
    SetInRect(input ? r : Rect32{0, 0, 0, 0});
    SetOutRect(r);
    if (record->haveMask) SetMaskRect(r);
    record->inLoPlane = record->outLoPlane = firstPlane;
    // The high plane is inclusive: first plane 4 with 4 planes gives 4 to 7. A negative count runs
    // to the image's last plane.
    record->inHiPlane = record->outHiPlane =
        static_cast<std::int16_t>(planes < 0 ? record->planes - 1 : firstPlane + planes - 1);
    // Zoom 2 is stored as 0x20000, so the host samples every second pixel for the input and the
    // mask alike.
    record->inputRate = record->maskRate = z << 16;
    record->inputPadding = record->outputPadding = record->maskPadding = -1;
    // With no dummy planes a pixel's samples lie side by side, as the pixel size used in the
    // buffer checks assumes.
    record->inPreDummyPlanes = record->inPostDummyPlanes = 0;
    record->outPreDummyPlanes = record->outPostDummyPlanes = 0;
    record->autoMask = 0;
    return true;
}

std::int16_t FetchRegion() {
    const std::int16_t result = CurrentFilterRecord->advanceState();
    // The host's code is stored here unchanged, so callers can simply stop on a nonzero return.
    if (result != 0) SetResult(result);
    return result;
}

// Copies the source into PreviewImage as 8-bit planes, one whole plane after another. At 200 x 100
// a plane takes 20000 bytes, so plane 1, row 2, column 5 lies at 20000 + 400 + 5 = 20405. Stopping
// early leaves the remaining planes as they were.
void FetchSourceForPreview(const View& view) {
    InstanceRecord& instance = *Instance;
    hostapi::FilterRecord* record = CurrentFilterRecord;
    if (instance.PreviewImage == nullptr || record->advanceState == nullptr) return;
    if (!RequestRegion(Rect32{0, 0, instance.PreviewHeight, instance.PreviewWidth}, view))
        return SetResult(hostapi::kFilterBadParameters);
    const std::size_t plane =
        static_cast<std::size_t>(instance.PreviewWidth) * static_cast<std::size_t>(instance.PreviewHeight);
    const int bytes = HostSampleLayout().bytes;
    for (std::int16_t p = 0; p < record->planes && p < instance.PreviewPlanes; ++p) {
        // Narrows the request made above to one plane, so the samples of a row lie one sample size
        // apart. The rectangle and rate stay as set, and the loop ends at the smaller of the two
        // plane counts.
        record->inLoPlane = record->inHiPlane = p;
        if (FetchRegion() != 0) return;
        const auto* in = static_cast<const std::uint8_t*>(record->inData);
        if (in == nullptr) return;
        // Checked for each plane, because each advanceState call may hand over another buffer,
        // rectangle or row size.
        if (!BufferHolds(GetInRect(), record->inRowBytes, instance.PreviewWidth, instance.PreviewHeight, bytes))
            return SetResult(hostapi::kFilterBadParameters);
        for (std::int32_t y = 0; y < instance.PreviewHeight; ++y) {
            for (std::int32_t x = 0; x < instance.PreviewWidth; ++x) {
                const float v = LoadSample(in + static_cast<std::ptrdiff_t>(y) * record->inRowBytes + x * bytes, bytes);
                std::uint8_t b;
                // Brings the sample to 0 to 255 by its depth. A 16-bit value of 16384 gives
                // floor(32768 / 257) = 127 and 32768 gives 255, where min also holds larger
                // values. A float of 0.5 gives round(127.5) = 128; values outside 0 to 1 are
                // clamped first, since converting an out-of-range float to a byte is undefined.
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

namespace {

// The instance's render context, made on first use; null when its memory
// cannot be had.
RenderContext* InstanceRenderContext() {
    InstanceRecord& instance = *Instance;
    // The context stays in the instance for later renders. The nothrow form turns a failed
    // allocation into a null pointer, which callers report as the working images error.
    if (instance.render == nullptr) instance.render = new (std::nothrow) RenderContext();
    return instance.render;
}

// What every render of this run shares: the host's sample depth and
// transparency, and the real-clouds image the settings ask for.
RenderRequest RunRequest(const Rect32& area, OutputMode mode) {
    RenderRequest request;
    request.area = area;
    request.mode = mode;
    request.bitsPerChannel = Is8Bit() ? 8 : (Is16Bit() ? 16 : 32);
    request.editableTransparency = HasEditableTransparency();
    request.clouds = RealCloudsFor(*Settings);
    request.turnDegrees = Instance->frame.turnDegrees;
    request.cloudDriftDegrees = Instance->frame.cloudDriftDegrees;
    request.cubeFace = Instance->frame.cubeFace;
    request.mapProjection = Instance->frame.mapProjection;
    request.graticuleDegrees = Instance->frame.graticuleDegrees;
    return request;
}

// Whether the request's map leaves pixels outside its projection's map.
bool MapHasOutside(const RenderRequest& request) {
    const MapProjection projection = MapProjectionOf(request);
    return projection != MapProjection::Equirectangular && ProjectionHasOutside(projection);
}

void StoreFailure(Status result) {
    // The first failure wins: a code that FetchRegion stored from the host is not replaced by the
    // more general one made from the status.
    if (!IsOk(result) && Result() == 0) SetResult(StatusCode(result));
}

// The run's map set into the host image in one pass: each mode into its
// group of planes, fetched and written as a render of that mode alone writes
// an image of that many planes.
void RenderMapSet(RenderContext& context, RenderRequest request) {
    OutputMode modes[kOutputModeCount];
    const int count = MapSetModes(Instance->mapSet, modes);
    // Reads the first mode unconditionally, so the map set must contain at least one.
    request.mode = modes[0];
    request.mapSet = Instance->mapSet;
    const bool alpha = HasEditableTransparency();
    const int bits = request.bitsPerChannel;
    // Fixed arrays keep sources and sinks at the same addresses until the render ends, as the
    // pointers in parts require. Optional lets each one be built in place once its group is known.
    std::optional<output::FilterRecordSource> sources[kOutputModeCount];
    std::optional<HostImageSink> sinks[kOutputModeCount];
    PixelSink* parts[kOutputModeCount] = {};
    std::int16_t firstPlane = 0;
    for (int k = 0; k < count; ++k) {
        const int colours = MapColourPlanes(TraitsOf(modes[k]));
        // Transparency follows the group's colours, so its sample index equals their count. A map
        // with 3 colour planes and transparency fills planes 0 to 3, and the next group starts at
        // plane 4.
        const SampleLayout group = MakeSampleLayout(bits, colours + (alpha ? 1 : 0), colours == 1, alpha, colours);
        OutputStyle style = output::HostOutputStyle(modes[k], MapHasOutside(request));
        style.grey = false;  // a grey map's plane is its grey, which all three channels hold
        sources[k].emplace(style, firstPlane, group);
        sinks[k].emplace(*sources[k], group, style);
        parts[k] = &*sinks[k];
        firstPlane = static_cast<std::int16_t>(firstPlane + group.planes);
    }
    MapSetSink sink(parts, count);
    StoreFailure(RenderPlanet(context, *Settings, request, sink));
}

}  // namespace

void RenderHostImage() {
    RenderContext* context = InstanceRenderContext();
    if (context == nullptr) return SetResult(hostapi::kErrWorkingImages);
    const PlanetSettings& settings = *Settings;
    RenderRequest request = RunRequest(GetFilterRect(), OutputModeFromNumber(settings.OutputMode));
    request.reportProgress = true;
    request.smallTilesForWorkers = true;  // a small image (an animation frame, a sprite) busies every worker
    // A map set splits the planes among several modes, so it leaves before the single source and
    // sink over all planes are built.
    if (Instance->mapSet != 0) return RenderMapSet(*context, request);
    const OutputStyle style = output::HostOutputStyle(request.mode, MapHasOutside(request));
    output::FilterRecordSource source(output::View{}, style);
    HostImageSink sink(source, output::HostSampleLayout(), style);
    StoreFailure(RenderPlanet(*context, settings, request, sink));
}

void RenderPreviewImage() {
    RenderContext* context = InstanceRenderContext();
    if (context == nullptr) return SetResult(hostapi::kErrWorkingImages);
    const PlanetSettings& settings = *Settings;
    const InstanceRecord& instance = *Instance;
    const output::View view = output::PreviewView(settings);
    RenderRequest request = RunRequest(instance.PreviewRect, OutputModeFromNumber(settings.OutputMode));
    // The area is only the preview's rectangle, so the selection's full size is passed as well,
    // together with the zoom and pan that relate the two.
    request.selectionWidth = instance.FilterRect.right - instance.FilterRect.left;
    request.selectionHeight = instance.FilterRect.bottom - instance.FilterRect.top;
    request.zoom = view.zoom;
    request.panX = view.panX;
    request.panY = view.panY;
    request.smallTilesForWorkers = true;
    const OutputStyle style = output::HostOutputStyle(request.mode, MapHasOutside(request));
    output::FilterRecordSource source(view, style);
    PreviewSink sink(
        source, output::HostSampleLayout(), style,
        PreviewBuffer{instance.PreviewImage, instance.PreviewWidth, instance.PreviewHeight, instance.PreviewPlanes});
    StoreFailure(RenderPlanet(*context, settings, request, sink));
}

// Returns the status without StoreFailure, so a failed export does not mark the filter run itself
// as failed. No region is requested from the host for the pixels: the sink is given only the image
// in memory.
Status RenderIntoExportImage(const ExportImage& image, OutputMode mode, const ExportProgress& progress) {
    RenderContext* context = InstanceRenderContext();
    if (context == nullptr) return Status::WorkingImages;
    const InstanceRecord& instance = *Instance;
    const Rect32& selection = instance.FilterRect;
    Rect32 area = selection;
    // An image of the selection's size keeps the selection's coordinates; another size is rendered
    // from 0, 0. For a selection from column 100 to 612 and row 50 to 562, a 512 x 512 image uses
    // that rectangle and a 256 x 256 one uses 0 to 256 both ways.
    if (image.width != selection.right - selection.left || image.height != selection.bottom - selection.top)
        area = Rect32{0, 0, image.height, image.width};
    RenderRequest request = RunRequest(area, mode);
    // The image's own depth replaces the host's set by RunRequest: 2 bytes a sample means 16 bits,
    // even when the host's document has 8.
    request.bitsPerChannel = image.layout.bytes * 8;
    ExportSink sink(image, area, mode, progress);
    return RenderPlanet(*context, *Settings, request, sink);
}

}  // namespace orbivane
