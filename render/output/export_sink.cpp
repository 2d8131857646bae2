/*
 * Turns shaded tiles into pixels of an export image and reports how far the render is. ConvertRow
 * is const and changes only image pixels; Commit alone advances the running count.
 */
#include "render/output/export_sink.h"

#include <algorithm>
#include <utility>

#include "render/output/row_conversion.h"

namespace orbivane {

ExportSink::ExportSink(const ExportImage& image, const Rect32& area, OutputMode mode, ExportProgress progress)
    : image_(image), area_(area), progress_(std::move(progress)) {
    style_.isFloat = image.layout.IsFloat();
    style_.grey = false;
    style_.editableTransparency = true;
    style_.treatment = TraitsOf(mode).treatment;
}

void ExportSink::ConvertRow(const FinishedTile& tile, std::int32_t y) const {
    // Over a transparent source, which is what ConvertSampleRow converts over.
    const Rect32& r = tile.imageRect;
    const std::int32_t row = y - area_.top;
    // Image column 0 is area_.left: with the area starting at 100 and 40 wide, a tile spanning 90
    // to 154 is cut to 100..140.
    const std::int32_t left = std::max(r.left, area_.left), right = std::min(r.right, area_.left + image_.width);
    if (row < 0 || row >= image_.height || left >= right) return;
    ConvertSampleRow(&tile.At(left, y), right - left, image_.layout, style_, image_.Pixel(left - area_.left, row));
}

Status ExportSink::Commit(const FinishedTile& tile) {
    if (!progress_) return Status::Ok;
    // Whole tiles are counted, even where they overhang the image, so the fraction is capped at 1.
    written_ += static_cast<std::int64_t>(tile.Width()) * tile.Height();
    const double total = static_cast<double>(image_.width) * image_.height;
    return progress_(std::min(1.0, static_cast<double>(written_) / total)) ? Status::Ok : Status::UserCancelled;
}

}  // namespace orbivane
