#include "render/output/export_image.h"

#include <algorithm>
#include <new>

#include "base/rgba_bytes.h"
#include "base/status.h"

namespace orbivane {

ExportImage ExportImageOver(std::uint8_t* data, std::int32_t width, std::int32_t height, int bitsPerChannel) {
    ExportImage image;
    image.width = width;
    image.height = height;
    image.layout = MakeSampleLayout(bitsPerChannel, 4, false, true, 3);
    image.data = data;
    return image;
}

std::size_t ExportImageBytes(std::int32_t width, std::int32_t height, int bitsPerChannel) {
    return RgbaImageBytes(width, height, bitsPerChannel);
}

bool MakeExportImage(ExportImage& image, std::vector<std::uint8_t>& storage, std::int32_t width, std::int32_t height,
                     int bitsPerChannel) {
    const std::size_t bytes = ExportImageBytes(width, height, bitsPerChannel);
    if (bytes == 0) return false;
    try {
        storage.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        storage.clear();
        return false;
    }
    image = ExportImageOver(storage.data(), width, height, bitsPerChannel);
    return true;
}

ExportSink::ExportSink(const ExportImage& image, const Rect32& area, OutputMode mode, ExportProgress progress)
    : image_(image), area_(area), progress_(std::move(progress)) {
    style_.isFloat = image.layout.IsFloat();
    style_.grey = false;
    style_.editableTransparency = true;
    style_.treatment = TraitsOf(mode).treatment;
}

Status ExportSink::TakeTile(const FinishedTile& tile) {
    if (!tile.finishedOnWorker) WriteTile(tile);
    if (!progress_) return Status::Ok;
    const Rect32& r = tile.imageRect;
    written_ += static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
    const double total = static_cast<double>(image_.width) * image_.height;
    return progress_(std::min(1.0, static_cast<double>(written_) / total)) ? Status::Ok : Status::UserCancelled;
}

bool ExportSink::FinishOnWorker(const FinishedTile& tile, std::vector<std::uint8_t>&) const {
    // Tiles cover disjoint pixels of the image.
    WriteTile(tile);
    return true;
}

void ExportSink::FinishRow(const FinishedTile& tile, std::int32_t y, std::vector<std::uint8_t>&) const {
    const Colour4 transparent{0.0f, 0.0f, 0.0f, 0.0f};
    const Rect32& r = tile.imageRect;
    const std::int32_t row = y - area_.top;
    if (row < 0 || row >= image_.height) return;
    for (std::int32_t x = r.left; x < r.right; ++x) {
        const std::int32_t column = x - area_.left;
        if (column < 0 || column >= image_.width) continue;
        const OutputCell& cell = tile.At(x, y);
        WriteBufferPixel(image_.Pixel(column, row), OutputColour(cell, transparent, style_), image_.layout);
    }
}

void ExportSink::WriteTile(const FinishedTile& tile) const {
    std::vector<std::uint8_t> none;
    for (std::int32_t y = tile.imageRect.top; y < tile.imageRect.bottom; ++y) FinishRow(tile, y, none);
}

}  // namespace orbivane
