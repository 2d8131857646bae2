// A host's in-memory image: interleaved samples in the host's units
// (8-bit 0..255, 16-bit 0..32768, 32-bit float 0..1), grey or RGB, with or
// without a transparency sample.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orbivane::host {

struct HostImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int colourChannels = 3;  // 1 grey, 3 RGB
    bool hasAlpha = false;
    int depth = 8;  // bits per sample: 8, 16 or 32 (float)
    std::vector<std::uint8_t> data;
    // A host that reads its pixels only when the filter asks for them sets
    // this: it fills rows top..bottom-1 of `data`. Rows are read once, on
    // first use (EnsureRows).
    std::function<void(std::int32_t top, std::int32_t bottom)> readRows;
    std::vector<bool> rowsRead;  // per row, kept by EnsureRows and MarkRowsWritten

    int Planes() const { return colourChannels + (hasAlpha ? 1 : 0); }
    int SampleBytes() const { return depth / 8; }
    std::size_t RowBytes() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(Planes()) *
               static_cast<std::size_t>(SampleBytes());
    }
    std::uint8_t* Sample(std::int32_t x, std::int32_t y, int plane) {
        return data.data() + static_cast<std::size_t>(y) * RowBytes() +
               (static_cast<std::size_t>(x) * static_cast<std::size_t>(Planes()) + static_cast<std::size_t>(plane)) *
                   static_cast<std::size_t>(SampleBytes());
    }
    const std::uint8_t* Sample(std::int32_t x, std::int32_t y, int plane) const {
        return const_cast<HostImage*>(this)->Sample(x, y, plane);
    }

    // Reads the rows from `top` up to `bottom` (clamped to the image) that are
    // not read yet, in runs of at least `band` rows where the image allows
    // (a host reads whole tiles at a time).
    void EnsureRows(std::int32_t top, std::int32_t bottom, std::int32_t band = 1);
    // Rows the filter overwrote entirely: nothing of the host's is read for them.
    void MarkRowsWritten(std::int32_t top, std::int32_t bottom);
};

// Largest canvas or input the host accepts, in pixels.
constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 28;

// Whether the host takes an image of this size; false with a message that says why.
bool ImageSizeSupported(std::int64_t width, std::int64_t height, std::string& error);
// A black canvas (alpha 0 when transparent). False with a message for an absurd size.
bool MakeCanvas(HostImage& image, std::int32_t width, std::int32_t height, int depth, bool grey, bool transparent,
                std::string& error);
// The same canvas's shape, its data left empty (a host that streams the canvas).
bool ShapeCanvas(HostImage& image, std::int32_t width, std::int32_t height, int depth, bool grey, bool transparent,
                 std::string& error);

// The image's size, channels and depth, without its samples.
HostImage ShapeOf(const HostImage& image);

// Sizes the image's data for its width, height, channels and depth, all
// zero. False with a message for an absurd size or when memory runs out.
bool AllocateImage(HostImage& image, std::string& error);

}  // namespace orbivane::host
