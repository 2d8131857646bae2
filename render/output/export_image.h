// An export image: the render of a whole area in memory, RGBA at 8, 16 or 32
// bits per channel, for the layered export and the gallery pictures. The
// memory is the caller's, so a render can go straight into a buffer handed
// across the editor boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/output/sample_layout.h"

namespace orbivane {

struct ExportImage {
    std::int32_t width = 0, height = 0;
    SampleLayout layout;           // four planes, transparency last
    std::uint8_t* data = nullptr;  // rows of width x 4 samples

    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * layout.PixelBytes(); }
    std::uint8_t* Pixel(std::int32_t x, std::int32_t y) const {
        return data + static_cast<std::size_t>(y) * RowBytes() + static_cast<std::size_t>(x) * layout.PixelBytes();
    }
};

// Describes width x height pixels at bitsPerChannel 8, 16 or 32 (float) over
// the caller's memory, which must hold ExportImageBytes of them.
ExportImage ExportImageOver(std::uint8_t* data, std::int32_t width, std::int32_t height, int bitsPerChannel);
std::size_t ExportImageBytes(std::int32_t width, std::int32_t height, int bitsPerChannel);

// Sizes storage for the image, all transparent. False when the size is not
// positive or the memory cannot be had.
bool MakeExportImage(ExportImage& image, std::vector<std::uint8_t>& storage, std::int32_t width, std::int32_t height,
                     int bitsPerChannel);

}  // namespace orbivane
