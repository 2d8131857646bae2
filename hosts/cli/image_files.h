// The command-line host's image files: PNG, TIFF and JPEG in, PNG and TIFF out,
// and the selection mask.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "hosts/cli/row_encoder.h"
#include "hosts/common/finished_rows.h"
#include "hosts/common/host_image.h"

namespace orbivane::cli {

using namespace orbivane::host;

// PNG (8/16-bit), TIFF (8/16-bit, 32-bit float) or JPEG, chosen by content.
bool LoadImage(const std::string& path, HostImage& image, std::string& error);

// An 8-bit grey mask of exactly width x height.
bool LoadMask(const std::string& path, std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& mask,
              std::string& error);

// PNG (8/16-bit), TIFF (8/16/32-bit) or OpenEXR (float) by extension. Written to a temporary
// file beside the target and renamed over it, so a failure never leaves a
// half-written file in its place.
bool SaveImage(const std::string& path, const HostImage& image, std::string& error);

// An image file (PNG or TIFF) written as its rows come, while the filter
// still renders: a temporary file beside the target until Commit puts it in
// place; dropped without Commit (a failure, a run that stopped), it is removed.
class ImageFileWriter final : public FinishedRows {
public:
    ImageFileWriter();
    ~ImageFileWriter() override;
    ImageFileWriter(const ImageFileWriter&) = delete;
    ImageFileWriter& operator=(const ImageFileWriter&) = delete;

    // Whether the path's format is written row by row (OpenEXR is written whole).
    static bool WritesRows(const std::string& path);
    // Starts the file for an image of the shape, encoded on `threads` threads
    // (0: one a worker); false with a message naming it.
    bool Start(const std::string& path, const HostImage& shape, std::string& error, int threads = 0);
    void Take(std::int32_t y, std::shared_ptr<const std::uint8_t[]> row) override;
    bool Failed() const override;
    bool GiveBack(HostImage& image, std::int32_t rows) override;
    void Abandon() override;
    // Why it failed, naming the file.
    std::string Error() const;
    // Once every row was taken: the rest of the file, then in place of the
    // target; false with a message naming it.
    bool Commit(std::string& error);

private:
    std::string path_;
    TemporaryFile file_;
    std::FILE* stream_ = nullptr;
    std::unique_ptr<RowEncoder> encoder_;
};

// Whether the folder that would hold the path exists and the extension is one we write.
bool CheckOutputPath(const std::string& path, int depth, std::string& error);

}  // namespace orbivane::cli
