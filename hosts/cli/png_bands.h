// PNG files compressed in bands on several threads at once, as the rows
// arrive: every row filtered as an adaptive writer filters it, each band
// deflated as a stream of its own that ends on a byte boundary (with the
// bytes before it as its dictionary), and the bands written in order as one
// zlib stream with their checksums combined.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "hosts/cli/row_encoder.h"
#include "hosts/common/host_image.h"

namespace orbivane::cli {

class PngStream final : public RowEncoder {
public:
    // For an image of the shape (8-bit samples, or 16-bit ones in the host's
    // 0..32768 units) into `file`, on `threads` threads.
    PngStream(std::FILE* file, const host::HostImage& shape, int threads);
    ~PngStream() override;

    // Writes the signature and the header; false with the reason.
    bool Start(std::string& error);
    void Take(std::int32_t y, std::shared_ptr<const std::uint8_t[]> row) override;
    bool Failed() const override;
    // Reads the rows written back from the file (which must be readable).
    bool GiveBack(host::HostImage& image, std::int32_t rows) override;
    void Abandon() override;
    bool Finish(std::string& error) override;
    std::string Error() const override;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Writes the image as a PNG file on `threads` threads; false with the reason.
bool WritePngInBands(std::FILE* file, const host::HostImage& image, int threads, std::string& error);

}  // namespace orbivane::cli
