#include "render/output/export_sink.h"

#include <algorithm>
#include <utility>

#include "render/output/sample_layout.h"

namespace orbivane {

ExportSink::ExportSink(const ExportImage& image, const Rect32& area, OutputMode mode, ExportProgress progress)
    : image_(image), area_(area), progress_(std::move(progress)) {
    style_.isFloat = image.layout.IsFloat();
    style_.grey = false;
    style_.editableTransparency = true;
    style_.treatment = TraitsOf(mode).treatment;
}

void ExportSink::ConvertRow(const FinishedTile& tile, std::int32_t y) const {
    const Colour4 transparent{0.0f, 0.0f, 0.0f, 0.0f};
    const Rect32& r = tile.imageRect;
    const std::int32_t row = y - area_.top;
    if (row < 0 || row >= image_.height) return;
    for (std::int32_t x = r.left; x < r.right; ++x) {
        const std::int32_t column = x - area_.left;
        if (column < 0 || column >= image_.width) continue;
        WriteBufferPixel(image_.Pixel(column, row), OutputColour(tile.At(x, y), transparent, style_), image_.layout);
    }
}

Status ExportSink::Commit(const FinishedTile& tile) {
    if (!progress_) return Status::Ok;
    written_ += static_cast<std::int64_t>(tile.Width()) * tile.Height();
    const double total = static_cast<double>(image_.width) * image_.height;
    return progress_(std::min(1.0, static_cast<double>(written_) / total)) ? Status::Ok : Status::UserCancelled;
}

}  // namespace orbivane
