/*
 * Turns one row of finished pixels into a sink's bytes: packed samples through the vector lanes
 * where they apply, else one pixel at a time, and preview planes one pixel at a time.
 */
#include "render/output/row_conversion.h"

#include "render/output/preview_planes.h"

namespace orbivane {

void ConvertSampleRow(const OutputCell* cells, int count, const SampleLayout& layout, const OutputStyle& style,
                      std::uint8_t* out) {
    // The lanes know nothing of a map's outside, which shows no colour of its own.
    if (SampleRowLanesApply(layout, style) && !style.mapOutside) {
        SampleRowLanes(cells, count, layout, style, out);
        return;
    }
    const std::size_t pixelBytes = layout.PixelBytes();
    for (int i = 0; i < count; ++i, out += pixelBytes) WriteBufferPixel(out, OutputColour(cells[i], {}, style), layout);
}

void ConvertPreviewRow(const OutputCell* cells, int count, std::int32_t x, std::int32_t y, const OutputStyle& style,
                       int planes, std::size_t plane, std::uint8_t* out) {
    // x + i and y are image coordinates, so the checkerboard runs on unbroken across tiles and
    // matches the one the commit blends with.
    for (int i = 0; i < count; ++i)
        StorePreviewBytes(out + i, plane, planes,
                          OverGrey(OutputColour(cells[i], {}, style), CheckerboardAt(x + i, y)));
}

}  // namespace orbivane
