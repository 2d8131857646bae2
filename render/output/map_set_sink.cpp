/*
 * Presents several sinks as one by handing each a view of the same tile with its own plane and its
 * own stretch of the converted buffer. The constructor fixes those stretches from the parts'
 * needs.
 */
#include "render/output/map_set_sink.h"

#include <algorithm>

namespace orbivane {

MapSetSink::MapSetSink(PixelSink* const* parts, int count) : count_(std::clamp(count, 1, kOutputModeCount)) {
    for (int k = 0; k < count_; ++k) {
        parts_[k] = parts[k];
        const SinkNeeds part = parts_[k]->Needs();
        // A running sum: parts needing 4 and 8 bytes get offsets 0 and 4, 12 in total.
        before_[k] = needs_.convertedPixelBytes;
        needs_.convertedPixelBytes += part.convertedPixelBytes;
        needs_.finishedPixels = needs_.finishedPixels || part.finishedPixels;
    }
}

FinishedTile MapSetSink::Part(const FinishedTile& tile, int k) const {
    FinishedTile part = tile;
    part.plane = k;
    const std::size_t pixels = static_cast<std::size_t>(tile.Width()) * static_cast<std::size_t>(tile.Height());
    // With 4 bytes before part 1, its slice of a 100-pixel tile starts at byte 400.
    if (tile.converted != nullptr) part.converted = tile.converted + before_[k] * pixels;
    return part;
}

void MapSetSink::ConvertRow(const FinishedTile& tile, std::int32_t y) const {
    for (int k = 0; k < count_; ++k) parts_[k]->ConvertRow(Part(tile, k), y);
}

Status MapSetSink::Commit(const FinishedTile& tile) {
    for (int k = 0; k < count_; ++k)
        if (const Status result = parts_[k]->Commit(Part(tile, k)); !IsOk(result)) return result;
    return Status::Ok;
}

}  // namespace orbivane
