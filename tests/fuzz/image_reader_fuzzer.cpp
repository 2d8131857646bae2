// libFuzzer target: any bytes as the host's input image (PNG, TIFF or JPEG by
// content), and the same bytes as a selection mask.
#include <cstddef>
#include <cstdint>

#include "hosts/cli/image_files.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = orbivane::fuzz::WriteInput(data, size, ".img");
    orbivane::cli::HostImage image;
    std::string error;
    if (orbivane::cli::LoadImage(path, image, error)) {
        // What loads is whole: every row of samples is there.
        if (image.data.size() != image.RowBytes() * static_cast<std::size_t>(image.height)) __builtin_trap();
    } else if (error.find(path) == std::string::npos) {
        __builtin_trap();  // every refusal names the file
    }
    std::vector<std::uint8_t> mask;
    orbivane::cli::LoadMask(path, 16, 16, mask, error);
    return 0;
}
