// Writing a render into its target: the host image, the editor's preview
// buffer or an export image. Everything here runs on the host's thread.
#pragma once

#include <cstdint>

#include "render/export_image.h"
#include "render/output_pixel.h"
#include "settings/planet_settings.h"

namespace orbivane {

constexpr std::int32_t kTargetHostImage = 0;
constexpr std::int32_t kTargetPreview = 1;
constexpr std::int32_t kTargetExport = 2;

// Runs one complete render to the target; failures go to ResultSlot. The
// export target renders into exportImage (without one, nothing is written):
// at the selection's size the selection itself, at any other size the whole
// planet as a selection of that size would hold it; progress is told as
// tiles arrive and may stop the render.
void RenderToTarget(std::int32_t target, const ExportImage* exportImage = nullptr,
                    const ExportProgress& progress = {});

namespace output {

// The host image's samples and the output mode's style, from the filter record.
SampleLayout HostSampleLayout();
OutputStyle HostOutputStyle(std::int32_t outputMode);

// Sets the host's input, output and mask rectangles (and rates, planes,
// padding) for a tile at the current zoom.
void RequestRegion(std::int32_t top, std::int32_t left, std::int32_t bottom, std::int32_t right);
// advanceState; a non-zero result is stored in ResultSlot and returned.
std::int16_t FetchRegion();

// Copies the host's pixels into the instance's 8-bit planar preview image.
void FetchSourceForPreview();

}  // namespace output
}  // namespace orbivane
