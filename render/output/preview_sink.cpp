/*
 * Needs settles what memory each tile carries, ConvertRow fills the tile's own planes on the
 * workers, and Commit fetches the host's buffers before it writes the tile into the preview.
 */
#include "render/output/preview_sink.h"

#include "render/output/row_conversion.h"
#include "render/output/tile_commit.h"

namespace orbivane {

SinkNeeds PreviewSink::Needs() const {
    if (preview_.pixels == nullptr) return SinkNeeds{};  // tiles are still fetched, nothing is written
    // With nothing converted on the workers, the commit finishes each pixel itself and needs every
    // row's cells kept.
    if (!Converts()) return SinkNeeds{0, true};
    return SinkNeeds{static_cast<std::size_t>(PreviewPlanes(preview_)), source_.MayGiveMask()};
}

void PreviewSink::ConvertRow(const FinishedTile& tile, std::int32_t y) const {
    if (!Converts()) return;
    const Rect32& r = tile.imageRect;
    const auto width = static_cast<std::size_t>(tile.Width());
    // In a 64 x 32 tile the planes lie 2048 bytes apart, and row 2 starts at byte 128 of each.
    ConvertPreviewRow(&tile.At(r.left, y), tile.Width(), r.left, y, style_, PreviewPlanes(preview_),
                      width * static_cast<std::size_t>(tile.Height()),
                      tile.converted + static_cast<std::size_t>(y - r.top) * width);
}

Status PreviewSink::Commit(const FinishedTile& tile) {
    HostRegion region;
    if (const Status result = source_.Fetch(tile.imageRect, region); !IsOk(result)) return result;
    CommitPreviewTile(tile, Converts() ? tile.converted : nullptr, region, layout_, style_, preview_);
    return Status::Ok;
}

}  // namespace orbivane
