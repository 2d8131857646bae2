// Finished tiles into an export image: each row written straight into the
// image by the worker that shaded it (tiles cover disjoint pixels of it), the
// output colour over a transparent source without a mask; the commit on the
// calling thread tells the progress.
#pragma once

#include <cstdint>
#include <functional>

#include "render/output/export_image.h"
#include "render/output/output_colour.h"
#include "render/output/pixel_sink.h"

namespace orbivane {

// Told the fraction of the image written (0..1) after each tile; false stops the render.
using ExportProgress = std::function<bool(double fraction)>;

// The sink of a render of the area (left, top) .. into the image.
class ExportSink : public PixelSink {
public:
    ExportSink(const ExportImage& image, const Rect32& area, OutputMode mode, ExportProgress progress = {});
    SinkNeeds Needs() const override { return SinkNeeds{}; }
    void ConvertRow(const FinishedTile& tile, std::int32_t y) const override;
    Status Commit(const FinishedTile& tile) override;

private:
    ExportImage image_;
    Rect32 area_;
    OutputStyle style_;
    ExportProgress progress_;
    std::int64_t written_ = 0;
};

}  // namespace orbivane
