// Finished tiles over the host's pixels into the editor's preview image: each
// row converted over the checkerboard into the preview's planes on the worker
// that shaded it (unless the mode reads the source), each tile fetched from
// the host and committed through the mask on the calling thread.
#pragma once

#include <cstdint>

#include "render/output/output_colour.h"
#include "render/output/pixel_sink.h"
#include "render/output/preview_planes.h"
#include "render/output/region_source.h"
#include "render/output/sample_layout.h"

namespace orbivane {

class PreviewSink : public PixelSink {
public:
    // layout: the host's samples, read for a mode that reads the source.
    PreviewSink(RegionSource& source, const SampleLayout& layout, const OutputStyle& style,
                const PreviewBuffer& preview)
        : source_(source), layout_(layout), style_(style), preview_(preview) {}
    SinkNeeds Needs() const override;
    void ConvertRow(const FinishedTile& tile, std::int32_t y) const override;
    Status Commit(const FinishedTile& tile) override;

private:
    // Whether rows are converted on the workers: the preview is there and the mode does not read the source.
    bool Converts() const { return preview_.pixels != nullptr && !style_.ReadsSource(); }

    RegionSource& source_;
    SampleLayout layout_;
    OutputStyle style_;
    PreviewBuffer preview_;
};

}  // namespace orbivane
