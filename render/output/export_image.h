// An export image: the render of a whole area in memory, RGBA at 8, 16 or 32
// bits per channel, for the layered export and the gallery pictures. The
// memory is the caller's, so a render can go straight into a buffer handed
// across the editor boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "render/output/output_pixel.h"
#include "render/output/pixel_sink.h"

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

// Told the fraction of the image written (0..1) after each tile; false stops the render.
using ExportProgress = std::function<bool(double fraction)>;

// Writes finished tiles of a render of the area (left, top) .. into the image:
// the output colour over a transparent source, no mask.
class ExportSink : public PixelSink {
public:
    ExportSink(const ExportImage& image, const Rect32& area, OutputMode mode, ExportProgress progress = {});
    Status TakeTile(const FinishedTile& tile) override;
    // The tile's pixels straight into the image, on the worker.
    bool FinishOnWorker(const FinishedTile& tile, std::vector<std::uint8_t>& samples) const override;
    // Every row straight into the image, as it is shaded.
    bool FinishesRows() const override { return true; }
    void FinishRow(const FinishedTile& tile, std::int32_t y, std::vector<std::uint8_t>& samples) const override;

private:
    void WriteTile(const FinishedTile& tile) const;

    ExportImage image_;
    Rect32 area_;
    OutputStyle style_;
    ExportProgress progress_;
    std::int64_t written_ = 0;
};

}  // namespace orbivane
