// The editor's artwork as the build drew it (tools/gen_artwork.cpp writes the
// source that defines EmbeddedArtworks): each picture at scale 1 and 2 as a
// PNG whose RGBA samples are the premultiplied ones, stored as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orbivane::editor {

struct EmbeddedArtwork {
    std::int32_t id = 0, scale = 1;
    std::int32_t width = 0, height = 0;
    const std::uint8_t* png = nullptr;
    std::size_t size = 0;
};

// Every picture, by ascending id, scale 1 before 2.
std::span<const EmbeddedArtwork> EmbeddedArtworks();

}  // namespace orbivane::editor
