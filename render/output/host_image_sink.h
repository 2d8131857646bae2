// Finished tiles into the host image: each row converted to the host's
// samples on the worker that shaded it (unless the mode reads the source),
// each tile fetched from the host and committed through the mask on the
// calling thread.
#pragma once

#include <cstdint>

#include "render/output/output_colour.h"
#include "render/output/pixel_sink.h"
#include "render/output/region_source.h"
#include "render/output/sample_layout.h"

namespace orbivane {

class HostImageSink : public PixelSink {
public:
    HostImageSink(RegionSource& source, const SampleLayout& layout, const OutputStyle& style)
        : source_(source), layout_(layout), style_(style) {}
    SinkNeeds Needs() const override;
    void ConvertRow(const FinishedTile& tile, std::int32_t y) const override;
    Status Commit(const FinishedTile& tile) override;
    void Progress(std::int32_t done, std::int32_t total) override { source_.Progress(done, total); }

private:
    RegionSource& source_;
    SampleLayout layout_;
    OutputStyle style_;
};

}  // namespace orbivane
