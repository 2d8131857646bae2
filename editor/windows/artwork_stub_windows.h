// Placeholder pictures for the Windows editor until its artwork is decoded in
// the module: solid shapes of each picture's size, so that the layout shows.
#pragma once

#include <cstdint>
#include <vector>

namespace orbivane::editor {

// A picture's pixels: premultiplied 0xAARRGGBB, top-down rows of `width`.
struct ArtworkPixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// The picture of an artwork id at a scale of 1 or 2 (its pixels are the
// picture's size times the scale); null for an id without one.
const ArtworkPixels* WindowsArtwork(int id, int scale);

}  // namespace orbivane::editor
