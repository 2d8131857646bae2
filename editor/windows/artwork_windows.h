// Windows only: the editor's artwork for the Win32 view, the pictures
// editor/artwork.cpp draws with Qt on Linux, made at build time
// (tools/gen_artwork.cpp) and decoded here through the Windows Imaging
// Component: the same pixels as the Linux editor's.
#pragma once

#include <cstdint>
#include <vector>

namespace orbivane::editor {

struct ArtworkPixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // premultiplied 0xAARRGGBB, top-down rows
};

// The picture of an artwork id (editor/control_ids.h's ArtworkId, or a button
// icon id) drawn at scale 1 or 2 (other values: the nearest of the two);
// decoded on first use and kept for the life of the process (the first use
// may come from any thread); null for an id without a picture.
const ArtworkPixels* WindowsArtwork(int id, int scale);

}  // namespace orbivane::editor
