// The per-instance record the host keeps in its data slot for the life of the
// plug-in in the host process (at most 20520 bytes).
#pragma once

#include <cstdint>

#include "settings/frame_parameters.h"
#include "settings/planet_settings.h"

namespace orbivane {

struct RenderContext;

constexpr std::size_t kInstanceRecordSize = 20520;

struct InstanceRecord {
    std::uint8_t ShowDialog;       // the next start shows the editor
    std::uint8_t FreshInvocation;  // the parameters selector ran since the last start
    std::uint8_t mapsPrepared;     // the editor has set up the renderer's images for this run
    std::uint8_t reserved0;
    Rect32 PreviewRect;
    float InputScale;
    std::uint8_t* PreviewImage;  // 8-bit planar preview, one plane per channel, red first
    std::int32_t PreviewWidth;
    std::int32_t PreviewHeight;
    std::int32_t PreviewPixelCount;
    std::int32_t PreviewPlanes;
    Rect32 FilterRect;            // the host's filter rectangle, copied at prepare
    RenderContext* render;        // the renderer's working memory, from start to the end of the run
    std::int32_t runGuard;        // set while a run owns the renderer's memory
    std::int32_t memoryDots[25];  // the memory dots' state words
    // The run's frame parameters, as its descriptor names them: an animation
    // frame's angles, a cube face, a map's projection and graticule (all 0 for
    // a run that names none; the angles and the face 0 through the editor).
    FrameValues frame;
    // The map set the run draws in one pass, as its descriptor names it (0: the settings' mode alone).
    std::uint32_t mapSet;
};

static_assert(sizeof(InstanceRecord) <= kInstanceRecordSize);

// Resets the fields a fresh record starts with.
void InitInstance(InstanceRecord& instance);

}  // namespace orbivane
