// The command-line host's image files: PNG, TIFF and JPEG in, PNG and TIFF out,
// and the selection mask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Whether the folder that would hold the path exists and the extension is one we write.
bool CheckOutputPath(const std::string& path, int depth, std::string& error);

}  // namespace orbivane::cli
