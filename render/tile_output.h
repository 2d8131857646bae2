// Writes finished tiles over the host's pixels: into the host's output
// buffer, or into the editor's 8-bit planar preview over a checkerboard.
// Formats are resolved by the caller once per render.
#pragma once

#include <cstdint>

#include "render/output_pixel.h"
#include "render/pixel_sink.h"

namespace orbivane {

// The host's buffers for one tile, each starting at the tile's first pixel.
struct HostRegion {
    const std::uint8_t* in = nullptr;  // the source pixels (null: black, opaque)
    std::int32_t inRowBytes = 0;
    std::uint8_t* out = nullptr;
    std::int32_t outRowBytes = 0;
    Rect32 outRect{};                    // where the host's out buffer may be written, image coordinates
    const std::uint8_t* mask = nullptr;  // 8-bit selection mask (null: everything selected)
    std::int32_t maskRowBytes = 0;
};

// The editor's preview image: 8-bit planes (one for grey, red, green and blue
// otherwise), each width x height.
struct PreviewBuffer {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0, height = 0;
    std::int32_t planes = 3;
};

// Every pixel of the tile through OutputColour and the mask into region.out.
void WriteTileToHost(const FinishedTile& tile, const HostRegion& region, const SampleLayout& layout,
                     const OutputStyle& style);

// Every pixel of the tile through OutputColour, over the checkerboard and
// through the mask, into the preview (pixels outside it are skipped).
void WriteTileToPreview(const FinishedTile& tile, const HostRegion& region, const SampleLayout& layout,
                        const OutputStyle& style, const PreviewBuffer& preview);

}  // namespace orbivane
