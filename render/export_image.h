// An export image: the render of a whole area in memory, RGBA at 8, 16 or 32
// bits per channel, for the layered export and the gallery pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "render/output_pixel.h"
#include "render/pixel_sink.h"

namespace orbivane {

struct ExportImage {
    std::int32_t width = 0, height = 0;
    SampleLayout layout;             // four planes, transparency last
    std::vector<std::uint8_t> data;  // rows of width x 4 samples

    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * layout.PixelBytes(); }
    std::uint8_t* Pixel(std::int32_t x, std::int32_t y) {
        return data.data() + static_cast<std::size_t>(y) * RowBytes() +
               static_cast<std::size_t>(x) * layout.PixelBytes();
    }
    const std::uint8_t* Pixel(std::int32_t x, std::int32_t y) const {
        return const_cast<ExportImage*>(this)->Pixel(x, y);
    }
};

// Sizes the image for bitsPerChannel 8, 16 or 32 (float), all transparent.
// False when the size is not positive or the memory cannot be had.
bool MakeExportImage(ExportImage& image, std::int32_t width, std::int32_t height, int bitsPerChannel);

// Writes finished tiles of a render of the area (left, top) .. into the image:
// the output colour over a transparent source, no mask.
class ExportSink : public PixelSink {
public:
    ExportSink(ExportImage& image, const Rect32& area, std::int32_t outputMode);
    std::int16_t TakeTile(const FinishedTile& tile) override;

private:
    ExportImage& image_;
    Rect32 area_;
    OutputStyle style_;
};

}  // namespace orbivane
