// TIFF files deflated in strips on several threads at once, as the rows
// arrive, and the strips written in order as the raw strips they are (the
// zlib streams TIFF's deflate compression holds).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/cli/row_encoder.h"
#include "hosts/common/host_image.h"

struct tiff;

namespace orbivane::cli {

class TiffStream final : public RowEncoder {
public:
    // For an image of the shape (8-bit, 16-bit in the host's 0..32768 units
    // or 32-bit float samples), on `threads` threads.
    TiffStream(const host::HostImage& shape, int threads);
    ~TiffStream() override;

    // Creates the file at the path and writes its fields; false with the reason.
    bool Start(const std::string& path, std::string& error);

    struct Band;

private:
    void Submit(std::vector<RowRef> rows, std::int32_t top) override;
    bool ReadBack(host::HostImage& image, std::int32_t rows) override;
    // The last strips, the directory, and the file closed.
    void End() override;
    void Encode(Band& band) const;
    void Deliver(Band& band);

    struct tiff* tif_ = nullptr;
    std::uint32_t rowsPerStrip_ = 1;
};

}  // namespace orbivane::cli
