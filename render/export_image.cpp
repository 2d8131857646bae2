/*
 * Allocates a zeroed RGBA image and fills it from finished tiles. MakeExportImage must run before
 * an ExportSink is built, because the constructor reads the image's layout for its style. The sink
 * keeps a reference, so the image must outlive it.
 */
#include "render/export_image.h"

#include <new>

namespace orbivane {

bool MakeExportImage(ExportImage& image, std::int32_t width, std::int32_t height, int bitsPerChannel) {
    if (width <= 0 || height <= 0) return false;
    // Set before the allocation, so a failure leaves the new size beside empty data; callers must
    // go by the return value.
    image.width = width;
    image.height = height;
    image.layout = MakeSampleLayout(bitsPerChannel, 4, false, true, 3);
    try {
        image.data.assign(image.RowBytes() * static_cast<std::size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        image.data.clear();
        return false;
    }
    return true;
}

ExportSink::ExportSink(ExportImage& image, const Rect32& area, std::int32_t outputMode) : image_(image), area_(area) {
    style_.isFloat = image.layout.IsFloat();
    style_.grey = false;
    style_.editableTransparency = true;
    style_.mode = outputMode;
}

std::int16_t ExportSink::TakeTile(const FinishedTile& tile) {
    const Colour4 transparent{0.0f, 0.0f, 0.0f, 0.0f};
    const Rect32& r = tile.imageRect;
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const std::int32_t row = y - area_.top;
        // Pixels beyond the image are skipped, not reported. With area_.left at 100, x 356 lands
        // in column 256, which needs a width of at least 257.
        if (row < 0 || row >= image_.height) continue;
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const std::int32_t column = x - area_.left;
            if (column < 0 || column >= image_.width) continue;
            const PixelCell& cell = tile.At(x, y);
            const float* c = &cell.v[kOutputColour];
            const Colour4 colour =
                OutputColour(Colour4{c[0], c[1], c[2], c[3]}, transparent, style_, &cell.v[kOutputWords]);
            WriteBufferPixel(image_.Pixel(column, row), colour, image_.layout);
        }
    }
    return 0;
}

}  // namespace orbivane
