// PNG files compressed in bands on several threads at once: every row filtered
// as an adaptive writer filters it, each band deflated as a stream of its own
// that ends on a byte boundary (with the bytes before it as its dictionary),
// and the bands joined as one zlib stream with their checksums combined.
#pragma once

#include <cstdio>
#include <string>

#include "hosts/common/host_image.h"

namespace orbivane::cli {

// Writes the image (8-bit samples, or 16-bit ones in the host's 0..32768
// units) as a PNG file on `threads` threads; false with the reason.
bool WritePngInBands(std::FILE* file, const host::HostImage& image, int threads, std::string& error);

}  // namespace orbivane::cli
