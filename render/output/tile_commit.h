// The calling thread's half of the host image's and the preview's output: a
// tile's converted rows into the buffers the host handed over for it, through
// the selection mask. A pixel the mask selects wholly is its converted form.
// Any other, and every pixel when there are no converted rows (a style that
// reads the source, which only this thread can read), is finished here, the
// same way for both images: its colour for the mode over what lies under it
// (the source pixel; in the preview the checkerboard), blended with that by
// the mask. The colour comes from the tile's finished pixels, or where they
// were not kept (a source that said it gives no mask and gave one) from the
// pixel's converted form.
#pragma once

#include <cstdint>

#include "render/output/output_colour.h"
#include "render/output/pixel_sink.h"
#include "render/output/preview_planes.h"
#include "render/output/region_source.h"
#include "render/output/sample_layout.h"

namespace orbivane {

// Into region.out, inside region.outRect. converted: the tile's rows of
// packed samples of the layout, or null.
void CommitHostTile(const FinishedTile& tile, const std::uint8_t* converted, const HostRegion& region,
                    const SampleLayout& layout, const OutputStyle& style);

// Into the preview (pixels outside it are skipped); region.in is read only
// for a style that reads the source. converted: the tile's preview planes
// (each width x height of the tile, PreviewPlanes of them), or null.
void CommitPreviewTile(const FinishedTile& tile, const std::uint8_t* converted, const HostRegion& region,
                       const SampleLayout& layout, const OutputStyle& style, const PreviewBuffer& preview);

}  // namespace orbivane
