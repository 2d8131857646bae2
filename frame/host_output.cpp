#include "frame/host_output.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "frame/host_services.h"
#include "frame/plugin_globals.h"
#include "render/job_dispatcher.h"
#include "render/set_up_render.h"
#include "render/shade_tile.h"

namespace orbivane {
namespace output {
namespace {

struct RenderRun {
    std::int32_t target = 0;
    bool abandoned = false;  // a region request failed: no further tile is written
};

float SampleScale() {
    if (Is8Bit()) return 255.0f;
    if (Is16Bit()) return 32768.0f;
    return 1.0f;
}

int SampleBytes() {
    if (Is8Bit()) return 1;
    if (Is16Bit()) return 2;
    return 4;
}

float LoadSample(const std::uint8_t* p) {
    switch (SampleBytes()) {
        case 1: return static_cast<float>(*p);
        case 2: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return static_cast<float>(v);
        }
        default: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

void StoreSample(std::uint8_t* p, float value) {
    switch (SampleBytes()) {
        case 1: *p = static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)); return;
        case 2: {
            const auto v = static_cast<std::uint16_t>(std::clamp(value + 0.5f, 0.0f, 32768.0f));
            std::memcpy(p, &v, 2);
            return;
        }
        default: std::memcpy(p, &value, 4); return;
    }
}

bool HasTransparencySample() { return HasEditableTransparency(); }

void FinishTile(TileJob& job, void* user) {
    auto* run = static_cast<RenderRun*>(user);
    const Rect32& area = job.context->filterRect;
    const Rect32& t = job.plan.tileRect;
    const Rect32 jobRect{t.top + area.top, t.left + area.left, t.bottom + area.top, t.right + area.left};
    if (run->target != kTargetExport) {
        if (run->abandoned) return;
        RequestRegion(jobRect.top, jobRect.left, jobRect.bottom, jobRect.right);
        if (FetchRegion() != 0) {
            // The host's buffers are not valid: neither this tile nor any later one is written.
            run->abandoned = true;
            job.context->outputAbandoned.store(true, std::memory_order_relaxed);
            return;
        }
    }
    WriteTile(job, jobRect);
}

void Shade(TileJob& job, void*) {
    if (job.context->outputAbandoned.load(std::memory_order_relaxed)) return;
    ShadeTile(job);
}

void Progress(std::int32_t done, std::int32_t total, void*) {
    if (CurrentFilterRecord && CurrentFilterRecord->progressProc) CurrentFilterRecord->progressProc(done, total);
}

}  // namespace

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

void WriteTile(const TileJob& job, const Rect32& jobRect) {
    CellBuffer& cells = *job.cells;
    const Rect32& t = job.plan.tileRect;
    for (std::int32_t y = jobRect.top; y < jobRect.bottom; ++y) {
        for (std::int32_t x = jobRect.left; x < jobRect.right; ++x) {
            const PixelCell* cell = cells.At(x - jobRect.left + t.left, y - jobRect.top + t.top);
            const float* c = &cell->v[kOutputColour];
            PutPixel(x, y, Colour4{c[0], c[1], c[2], c[3]}, jobRect, &cell->v[kOutputWords]);
        }
    }
}

void SpillOverflow(Colour4& colour) {
    float* c[3] = {&colour.r, &colour.g, &colour.b};
    float excess = 0.0f;
    int over = 0;
    for (float* ch : c) {
        if (*ch > 1.0f) {
            excess += *ch - 1.0f;
            ++over;
        }
    }
    const float s = excess * 60.0f / 256.0f;
    if (over == 1) {
        float* others[2];
        int n = 0;
        for (float* ch : c)
            if (!(*ch > 1.0f)) others[n++] = ch;
        float& p = *others[0];
        float& q = *others[1];
        p += s / 2.0f;
        q += s / 2.0f;
        if (p > 1.0f) q += p - 1.0f;
        if (q > 1.0f) p += q - 1.0f;
    } else if (over == 2) {
        for (float* ch : c)
            if (!(*ch > 1.0f)) *ch += s;
    }
}

void ModeColourFix(Colour4& colour, const Colour4& source, std::int32_t mode, const float coverage[4],
                   bool editableTransparency) {
    float k[3] = {std::round(colour.r * 32768.0f), std::round(colour.g * 32768.0f), std::round(colour.b * 32768.0f)};
    if (mode == 2) {
        if (editableTransparency) {
            colour.a = std::clamp(coverage[0], 0.0f, 1.0f);
        } else {
            const float keep = 1.0f - coverage[1];
            k[0] = std::round(k[0] + source.r * 32768.0f * keep);
            k[1] = std::round(k[1] + source.g * 32768.0f * keep);
            k[2] = std::round(k[2] + source.b * 32768.0f * keep);
        }
        for (float& v : k) v = std::min(v, 32768.0f);
    } else if (mode >= 3 && mode <= 14 && mode != 12) {
        colour.a = 1.0f;
        for (float& v : k) v = std::clamp(v, 0.0f, 32768.0f);
    }
    colour.r = k[0] / 32768.0f;
    colour.g = k[1] / 32768.0f;
    colour.b = k[2] / 32768.0f;
}

Colour4 ReadPixel(std::int32_t x, std::int32_t y, const Rect32& jobRect) {
    Colour4 c{0.0f, 0.0f, 0.0f, 1.0f};
    const hostapi::FilterRecord* record = CurrentFilterRecord;
    if (x < jobRect.left || x >= jobRect.right || y < jobRect.top || y >= jobRect.bottom || record->inData == nullptr)
        return c;
    const int bytes = SampleBytes();
    const float scale = SampleScale();
    const std::uint8_t* p = static_cast<const std::uint8_t*>(record->inData) +
                            static_cast<std::ptrdiff_t>(x - jobRect.left) * record->planes * bytes +
                            static_cast<std::ptrdiff_t>(y - jobRect.top) * record->inRowBytes;
    if (IsGreyPixel()) {
        c.r = c.g = c.b = LoadSample(p) / scale;
    } else {
        c.r = LoadSample(p) / scale;
        c.g = LoadSample(p + bytes) / scale;
        c.b = LoadSample(p + 2 * bytes) / scale;
    }
    if (HasTransparencySample()) c.a = LoadSample(p + record->inLayerPlanes * bytes) / scale;
    return c;
}

float MaskValue(std::int32_t x, std::int32_t y, const Rect32& jobRect) {
    const hostapi::FilterRecord* record = CurrentFilterRecord;
    if (record->maskData == nullptr) return 1.0f;
    if (x < jobRect.left || x >= jobRect.right || y < jobRect.top || y >= jobRect.bottom) return 0.0f;
    const std::uint8_t* p = static_cast<const std::uint8_t*>(record->maskData) +
                            static_cast<std::ptrdiff_t>(y - jobRect.top) * record->maskRowBytes + (x - jobRect.left);
    return *p * (1.0f / 255.0f);
}

void WritePixel(std::int32_t x, std::int32_t y, const Colour4& colour, const Rect32& jobRect) {
    if (Settings->RenderTarget == kTargetExport) return;  // export images take their pixels elsewhere
    if (Settings->RenderTarget == kTargetPreview) {
        InstanceRecord& instance = *Instance;
        if (instance.PreviewImage == nullptr || x < 0 || y < 0 || x >= instance.PreviewWidth ||
            y >= instance.PreviewHeight)
            return;
        const std::size_t plane = static_cast<std::size_t>(instance.PreviewWidth) * static_cast<std::size_t>(instance.PreviewHeight);
        std::uint8_t* base = instance.PreviewImage + static_cast<std::size_t>(x) +
                             static_cast<std::size_t>(y) * static_cast<std::size_t>(instance.PreviewWidth);
        const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f)); };
        if (instance.PreviewPlanes < 3) {
            base[0] = byte(colour.g);
        } else {
            base[0] = byte(colour.r);
            base[plane] = byte(colour.g);
            base[2 * plane] = byte(colour.b);
        }
        return;
    }
    const hostapi::FilterRecord* record = CurrentFilterRecord;
    const Rect32 out = GetOutRect();
    if (record->outData == nullptr || x < out.left || x >= out.right || y < out.top || y >= out.bottom ||
        x < jobRect.left || x >= jobRect.right || y < jobRect.top || y >= jobRect.bottom)
        return;
    const int bytes = SampleBytes();
    const float scale = SampleScale();
    std::uint8_t* p = static_cast<std::uint8_t*>(record->outData) +
                      static_cast<std::ptrdiff_t>(x - jobRect.left) * record->planes * bytes +
                      static_cast<std::ptrdiff_t>(y - jobRect.top) * record->outRowBytes;
    if (IsGreyPixel()) {
        StoreSample(p, colour.g * scale);
    } else {
        StoreSample(p, colour.r * scale);
        StoreSample(p + bytes, colour.g * scale);
        StoreSample(p + 2 * bytes, colour.b * scale);
    }
    if (HasTransparencySample()) StoreSample(p + record->inLayerPlanes * bytes, colour.a * scale);
}

void PutPixel(std::int32_t x, std::int32_t y, Colour4 colour, const Rect32& jobRect, const float coverage[4]) {
    const bool isFloat = IsFloat();
    if (!isFloat) colour.a *= 1.007f;
    colour.a = std::clamp(colour.a, 0.0f, 1.0f);
    colour.r = std::max(0.0f, colour.r);
    colour.g = std::max(0.0f, colour.g);
    colour.b = std::max(0.0f, colour.b);
    if (!isFloat) SpillOverflow(colour);
    if (IsGreyPixel()) colour.r = colour.g = colour.b = 0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b;
    const std::int32_t target = Settings->RenderTarget;
    Colour4 source = target == kTargetExport ? Colour4{0, 0, 0, 0} : ReadPixel(x, y, jobRect);
    if (!isFloat) {
        ModeColourFix(colour, source, Settings->OutputMode, coverage, HasEditableTransparency());
        colour.r = std::min(colour.r, 1.0f);
        colour.g = std::min(colour.g, 1.0f);
        colour.b = std::min(colour.b, 1.0f);
    } else {
        colour.r = std::min(colour.r, 65535.0f);
        colour.g = std::min(colour.g, 65535.0f);
        colour.b = std::min(colour.b, 65535.0f);
    }
    if (target == kTargetPreview) {
        const float background = ((x ^ y) & 8) == 0 ? 1.0f : 0.8f;
        const float a = colour.a;
        colour = {background + (colour.r - background) * a, background + (colour.g - background) * a,
                  background + (colour.b - background) * a, 1.0f};
        source = {background, background, background, 1.0f};
    }
    const float m = MaskValue(x, y, jobRect);
    if (m < 1.0f) {
        colour = {source.r + m * (colour.r - source.r), source.g + m * (colour.g - source.g),
                  source.b + m * (colour.b - source.b), source.a + m * (colour.a - source.a)};
    }
    WritePixel(x, y, colour, jobRect);
}

void FetchSourceForPreview() {
    InstanceRecord& instance = *Instance;
    hostapi::FilterRecord* record = CurrentFilterRecord;
    if (instance.PreviewImage == nullptr || record->advanceState == nullptr) return;
    RequestRegion(0, 0, instance.PreviewHeight, instance.PreviewWidth);
    const std::size_t plane = static_cast<std::size_t>(instance.PreviewWidth) * static_cast<std::size_t>(instance.PreviewHeight);
    const int bytes = SampleBytes();
    for (std::int16_t p = 0; p < record->planes && p < instance.PreviewPlanes; ++p) {
        record->inLoPlane = record->inHiPlane = p;
        if (FetchRegion() != 0) return;
        const auto* in = static_cast<const std::uint8_t*>(record->inData);
        if (in == nullptr) return;
        for (std::int32_t y = 0; y < instance.PreviewHeight; ++y) {
            for (std::int32_t x = 0; x < instance.PreviewWidth; ++x) {
                const float v = LoadSample(in + static_cast<std::ptrdiff_t>(y) * record->inRowBytes + x * bytes);
                std::uint8_t b;
                if (bytes == 1)
                    b = static_cast<std::uint8_t>(v);
                else if (bytes == 2)
                    b = static_cast<std::uint8_t>(std::min(255.0f, std::floor(2.0f * v / 257.0f)));
                else
                    b = static_cast<std::uint8_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f));
                instance.PreviewImage[static_cast<std::size_t>(p) * plane + static_cast<std::size_t>(y) *
                                      static_cast<std::size_t>(instance.PreviewWidth) + static_cast<std::size_t>(x)] = b;
            }
        }
    }
}

}  // namespace output

void RenderToTarget(std::int32_t target) {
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
    RenderContext& context = *instance.render;
    const std::int32_t savedPan[2] = {settings.PanOffset[0], settings.PanOffset[1]};
    const std::int32_t savedZoom = settings.PreviewZoom;
    PlanetSettings snapshot;
    CopySettings(settings, snapshot, false);

    Rect32 area;
    if (target == kTargetHostImage) {
        area = GetFilterRect();
        settings.PreviewZoom = 1;
    } else if (target == kTargetPreview) {
        area = instance.PreviewRect;
    } else {
        area = instance.FilterRect;
    }
    context.filterRect = area;
    context.hostBitsPerChannel = Is8Bit() ? 8 : (Is16Bit() ? 16 : 32);
    context.editableTransparency = HasEditableTransparency();
    context.outputAbandoned.store(false);
    context.resultCode = 0;

    SetUpRender(context, settings);
    if (context.resultCode != 0) SetResult(context.resultCode);
    output::RenderRun run;
    run.target = target;
    JobRequest request;
    request.jobCode = JOB_RENDER;
    request.context = &context;
    request.settings = &settings;
    request.hooks.shadeTile = output::Shade;
    request.hooks.finishTile = output::FinishTile;
    request.hooks.progress = output::Progress;
    request.hooks.user = &run;
    request.reportProgress = target == kTargetHostImage;
    const std::int32_t dispatched = RunJobs(request);
    if (dispatched != 0 && Result() == 0) SetResult(static_cast<std::int16_t>(dispatched));

    settings.PanOffset[0] = savedPan[0];
    settings.PanOffset[1] = savedPan[1];
    settings.PreviewZoom = savedZoom;
    settings.RenderTarget = target;
    CopySettings(settings, snapshot, true);
}

}  // namespace orbivane
