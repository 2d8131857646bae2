// Writes finished tiles over the host's pixels: into the host's output
// buffer, or into the editor's 8-bit planar preview over a checkerboard.
// Formats are resolved by the caller once per render; the host's pixels come
// through a RegionSource.
#pragma once

#include <cstdint>

#include "render/output/output_pixel.h"
#include "render/output/pixel_sink.h"

namespace orbivane {

// The host's buffers for one tile, each starting at the tile's first pixel.
struct HostRegion {
    const std::uint8_t* in = nullptr;  // the source pixels (null: black, opaque)
    std::int32_t inRowBytes = 0;
    std::uint8_t* out = nullptr;
    std::int32_t outRowBytes = 0;
    Rect32 outRect{};                    // where the host's out buffer may be written, image coordinates
    const std::uint8_t* mask = nullptr;  // 8-bit selection mask (null: everything selected)
    std::int32_t maskRowBytes = 0;
};

// The editor's preview image: 8-bit planes (one for grey, red, green and blue
// otherwise), each width x height.
struct PreviewBuffer {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0, height = 0;
    std::int32_t planes = 3;
};

// Where the host sinks get the host's buffers for a tile: the frame asks the
// host through its filter record; tests and benchmarks hand over memory.
class RegionSource {
public:
    virtual ~RegionSource() = default;
    // The host's buffers for the pixels of rect (render pixels), each starting
    // at rect's first pixel; Ok, or the host's error (the buffers are then not
    // valid, and the render stops).
    virtual Status Fetch(const Rect32& rect, HostRegion& region) = 0;
    // The render's progress, for sources whose host shows it.
    virtual void Progress(std::int32_t /*done*/, std::int32_t /*total*/) {}
    // Whether a fetched region may come with a selection mask (asked once per render).
    virtual bool MayGiveMask() const { return true; }
};

// Finished tiles into the host image.
class HostImageSink : public PixelSink {
public:
    HostImageSink(RegionSource& source, const SampleLayout& layout, const OutputStyle& style)
        : source_(source), layout_(layout), style_(style) {}
    Status TakeTile(const FinishedTile& tile) override;
    // Modes that do not read the source: the tile's samples in the host's format.
    bool FinishOnWorker(const FinishedTile& tile, std::vector<std::uint8_t>& samples) const override;
    // The same a row at a time, where no mask can ask for a blend with the source.
    bool FinishesRows() const override;
    void FinishRow(const FinishedTile& tile, std::int32_t y, std::vector<std::uint8_t>& samples) const override;
    void Progress(std::int32_t done, std::int32_t total) override { source_.Progress(done, total); }

private:
    RegionSource& source_;
    SampleLayout layout_;
    OutputStyle style_;
};

// Finished tiles over the host's pixels into the editor's preview image.
class PreviewSink : public PixelSink {
public:
    PreviewSink(RegionSource& source, const SampleLayout& layout, const OutputStyle& style,
                const PreviewBuffer& preview)
        : source_(source), layout_(layout), style_(style), preview_(preview) {}
    Status TakeTile(const FinishedTile& tile) override;
    // Modes that do not read the source: the tile over the checkerboard in
    // the preview's planes.
    bool FinishOnWorker(const FinishedTile& tile, std::vector<std::uint8_t>& samples) const override;
    // The same a row at a time, where no mask can ask for a blend with the source.
    bool FinishesRows() const override;
    void FinishRow(const FinishedTile& tile, std::int32_t y, std::vector<std::uint8_t>& samples) const override;

private:
    RegionSource& source_;
    SampleLayout layout_;
    OutputStyle style_;
    PreviewBuffer preview_;
};

// Every pixel of the tile through OutputColour and the mask into region.out.
void WriteTileToHost(const FinishedTile& tile, const HostRegion& region, const SampleLayout& layout,
                     const OutputStyle& style);

// The tile's pixels through OutputColour into samples, packed rows of the
// host's format, for a style that does not read the source; false (nothing
// done) for one that does.
bool ConvertTileForHost(const FinishedTile& tile, const SampleLayout& layout, const OutputStyle& style,
                        std::vector<std::uint8_t>& samples);
// Row y of it (image coordinates); the tile's top row sizes samples.
void ConvertRowForHost(const FinishedTile& tile, std::int32_t y, const SampleLayout& layout, const OutputStyle& style,
                       std::vector<std::uint8_t>& samples);

// ConvertTileForHost's samples into region.out, as WriteTileToHost writes
// them: copied where the pixel is wholly selected, blended with the source
// where the mask selects it in part.
void CopyTileToHost(const FinishedTile& tile, const std::vector<std::uint8_t>& samples, const HostRegion& region,
                    const SampleLayout& layout, const OutputStyle& style);

// Every pixel of the tile through OutputColour, over the checkerboard and
// through the mask, into the preview (pixels outside it are skipped).
void WriteTileToPreview(const FinishedTile& tile, const HostRegion& region, const SampleLayout& layout,
                        const OutputStyle& style, const PreviewBuffer& preview);

// The tile's pixels through OutputColour and over the checkerboard into
// samples, a plane at a time of the tile's rows, for a style that does not
// read the source; false (nothing done) for one that does.
bool ConvertTileForPreview(const FinishedTile& tile, const OutputStyle& style, const PreviewBuffer& preview,
                           std::vector<std::uint8_t>& samples);
// Row y of it (image coordinates); the tile's top row sizes samples.
void ConvertRowForPreview(const FinishedTile& tile, std::int32_t y, const OutputStyle& style,
                          const PreviewBuffer& preview, std::vector<std::uint8_t>& samples);

// ConvertTileForPreview's samples into the preview, as WriteTileToPreview
// writes them: copied where the pixel is wholly selected, blended with the
// source where the mask selects it in part (pixels outside it are skipped).
void CopyTileToPreview(const FinishedTile& tile, const std::vector<std::uint8_t>& samples, const HostRegion& region,
                       const SampleLayout& layout, const OutputStyle& style, const PreviewBuffer& preview);

}  // namespace orbivane
