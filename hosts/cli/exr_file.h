// OpenEXR output: an image's samples as 32-bit float channels (Y for grey,
// R, G, B, and A where it has transparency), 0..1 as the other formats' full
// range; 8 and 16-bit images are widened.
#pragma once

#include <string>

#include "hosts/common/host_image.h"

namespace orbivane::cli {

// Writes the file at `path` (the caller renames it into place); false with the
// reason in `error`.
bool SaveExr(const std::string& path, const host::HostImage& image, std::string& error);

}  // namespace orbivane::cli
