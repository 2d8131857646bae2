// TIFF files deflated in strips on several threads at once, as the rows
// arrive, and the strips written in order as the raw strips they are (the
// zlib streams TIFF's deflate compression holds).
#pragma once

#include <memory>
#include <string>

#include "hosts/cli/row_encoder.h"
#include "hosts/common/host_image.h"

namespace orbivane::cli {

class TiffStream final : public RowEncoder {
public:
    // For an image of the shape (8-bit, 16-bit in the host's 0..32768 units
    // or 32-bit float samples), on `threads` threads.
    TiffStream(const host::HostImage& shape, int threads);
    ~TiffStream() override;

    // Creates the file at the path and writes its fields; false with the reason.
    bool Start(const std::string& path, std::string& error);
    void Take(std::int32_t y, std::shared_ptr<const std::uint8_t[]> row) override;
    bool Failed() const override;
    bool GiveBack(host::HostImage& image, std::int32_t rows) override;
    void Abandon() override;
    // The last strips, the directory, and the file closed.
    bool Finish(std::string& error) override;
    std::string Error() const override;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace orbivane::cli
