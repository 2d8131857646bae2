#include "render/output/host_image_sink.h"

#include "render/output/row_conversion.h"
#include "render/output/tile_commit.h"

namespace orbivane {

SinkNeeds HostImageSink::Needs() const {
    // A mode that reads the source is finished whole on the calling thread;
    // a mask asks for the finished pixels where it selects in part.
    if (style_.ReadsSource()) return SinkNeeds{0, true};
    return SinkNeeds{layout_.PixelBytes(), source_.MayGiveMask()};
}

void HostImageSink::ConvertRow(const FinishedTile& tile, std::int32_t y) const {
    if (style_.ReadsSource()) return;
    const Rect32& r = tile.imageRect;
    const std::size_t rowBytes = static_cast<std::size_t>(tile.Width()) * layout_.PixelBytes();
    ConvertSampleRow(&tile.At(r.left, y), tile.Width(), layout_, style_,
                     tile.converted + static_cast<std::size_t>(y - r.top) * rowBytes);
}

Status HostImageSink::Commit(const FinishedTile& tile) {
    HostRegion region;
    // The host's buffers are not valid after a refusal: neither this tile nor any later one is written.
    if (const Status result = source_.Fetch(tile.imageRect, region); !IsOk(result)) return result;
    CommitHostTile(tile, style_.ReadsSource() ? nullptr : tile.converted, region, layout_, style_);
    return Status::Ok;
}

}  // namespace orbivane
