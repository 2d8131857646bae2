// Writing a render into its target: the host image, the editor's preview
// buffer or an export image. Everything here runs on the host's thread.
#pragma once

#include <cstdint>

#include "render/output/export_sink.h"
#include "render/output/sample_layout.h"
#include "settings/planet_settings.h"

namespace orbivane {

// Renders the settings into the host image: the filter rectangle at full
// size, whatever view the editor showed, in the settings' output mode.
// Failures go to ResultSlot.
void RenderHostImage();

// Renders the editor's view (the settings' PreviewZoom and PanOffset) over
// the instance's preview image. Failures go to ResultSlot.
void RenderPreviewImage();

// Renders the settings in mode into the image: at the selection's size the
// selection itself, at any other size the whole planet as a selection of that
// size would hold it; progress is told as tiles arrive and may stop the
// render. Ok, or the error that stopped it; ResultSlot is not touched.
Status RenderIntoExportImage(const ExportImage& image, OutputMode mode, const ExportProgress& progress);

namespace output {

// The host image's samples and the output mode's style, from the filter
// record; mapOutside for a map whose projection leaves pixels outside it.
SampleLayout HostSampleLayout();
OutputStyle HostOutputStyle(OutputMode mode, bool mapOutside = false);

// A view of the host image: image pixels per render pixel and the pan in
// image pixels. Final renders use the identity view.
struct View {
    std::int32_t zoom = 1;
    std::int32_t panX = 0, panY = 0;
};

// Sets the host's input, output and mask rectangles (and rates, planes,
// padding) for the render pixels r in the view: every plane, or `planes` of
// them from firstPlane on; without `input`, no input rectangle. False,
// nothing set, when the rectangle the host would be asked for leaves the
// coordinates its fields hold (or the view's rate its fixed-point field).
bool RequestRegion(const Rect32& r, const View& view, std::int16_t firstPlane = 0, std::int16_t planes = -1,
                   bool input = true);
// advanceState; a non-zero result is stored in ResultSlot and returned.
std::int16_t FetchRegion();

// Copies the host's pixels of the view into the instance's 8-bit planar preview image.
void FetchSourceForPreview(const View& view);

// The editor's view as the settings hold it.
View PreviewView(const PlanetSettings& settings);

}  // namespace output
}  // namespace orbivane
