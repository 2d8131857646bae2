// PNG files compressed in bands on several threads at once, as the rows
// arrive: every row filtered as an adaptive writer filters it, each band
// deflated as a stream of its own that ends on a byte boundary (with the
// bytes before it as its dictionary), and the bands written in order as one
// zlib stream with their checksums combined.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/cli/row_encoder.h"
#include "hosts/common/host_image.h"

namespace orbivane::cli {

class PngStream final : public RowEncoder {
public:
    // For an image of the shape (8-bit samples, or 16-bit ones in the host's
    // 0..32768 units) into `file` (which GiveBack reads back), on `threads` threads.
    PngStream(std::FILE* file, const host::HostImage& shape, int threads);
    ~PngStream() override { StopJobs(); }

    // Writes the signature and the header; false with the reason.
    bool Start(std::string& error);

    struct Band;

private:
    void Submit(std::vector<RowRef> rows, std::int32_t top) override;
    bool ReadBack(host::HostImage& image, std::int32_t rows) override;
    void End() override;
    void Stopped() override { history_.clear(); }
    void Encode(Band& band) const;
    void Deliver(Band& band);
    bool Write(const std::vector<std::uint8_t>& bytes);

    std::FILE* file_;
    const std::size_t stride_, bpp_, historyRows_;
    std::vector<RowRef> history_;  // the last rows before the next band: its dictionary's
    unsigned long checksum_ = 1;   // of the bands written (one deliver at a time)
};

// Writes the image as a PNG file on `threads` threads; false with the reason.
bool WritePngInBands(std::FILE* file, const host::HostImage& image, int threads, std::string& error);

}  // namespace orbivane::cli
