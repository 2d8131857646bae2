// OpenEXR output: an image's samples as 32-bit float channels (Y for grey,
// R, G, B, and A where it has transparency), 0..1 as the other formats' full
// range; 8 and 16-bit images are widened.
#pragma once

#include <string>

#include "hosts/common/host_image.h"

namespace orbivane::cli {

// Writes the file at `path` (the caller renames it into place); false with the
// reason in `error`. The writer lives in OrbivaneExr.so beside the program,
// opened on first use.
bool SaveExr(const std::string& path, const host::HostImage& image, std::string& error);

constexpr const char* kExrLibraryName = "OrbivaneExr.so";
constexpr const char* kWriteExrSymbol = "OrbivaneWriteExr";
using WriteExrEntry = bool (*)(const std::string& path, const host::HostImage& image, std::string& error);

}  // namespace orbivane::cli
