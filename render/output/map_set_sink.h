// A map set's finished tiles, one sink per mode of the set: plane k of a
// tile's finished pixels goes to part k, each part converting its rows into a
// slice of the tile's converted form and committing them as a render of its
// mode alone would.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/output/pixel_sink.h"
#include "settings/output_modes.h"

namespace orbivane {

class MapSetSink : public PixelSink {
public:
    // parts[k] takes plane k, for count parts (1..kOutputModeCount); they
    // outlive the sink and tell their needs now.
    MapSetSink(PixelSink* const* parts, int count);
    SinkNeeds Needs() const override { return needs_; }
    void ConvertRow(const FinishedTile& tile, std::int32_t y) const override;
    // The parts in turn; the first refusal stops the others.
    Status Commit(const FinishedTile& tile) override;
    void Progress(std::int32_t done, std::int32_t total) override { parts_[0]->Progress(done, total); }

private:
    // The tile as part k sees it: its plane, its slice of the converted form.
    FinishedTile Part(const FinishedTile& tile, int k) const;

    PixelSink* parts_[kOutputModeCount] = {};
    std::size_t before_[kOutputModeCount] = {};  // converted bytes of a pixel before part k's
    int count_ = 0;
    SinkNeeds needs_{};
};

}  // namespace orbivane
