/*
 * Paints plain placeholder pictures in memory. SizeOf gives a picture's size at scale 1, Make
 * fills that size times the scale with simple shapes, and WindowsArtwork keeps each result in a
 * map under its id and scale, so a picture is painted once.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "editor/control_ids.h"
#include "editor/control_table.h"
#include "editor/windows/artwork_stub_windows.h"

namespace orbivane::editor {
namespace {

struct Size {
    int w, h;
};

Size SizeOf(int id) {
    switch (id) {
        case kPanel: return {kClientWidth, kClientHeight};
        case kBlueTrack:
        case kOrangeTrack: return {135, 12};
        case kSliderThumb: return {12, 10};
        case kBallFace: return {85, 85};
        case kBallMarker: return {5, 5};
        case kDotPreviewFrame: return {96, 96};
        case kAboutArtwork: return {32, 32};
        case 240:
        case 241:
        case 225:
        case 237:
        case 186:
        case 242:
        case 179:
        case 232:
        case 236:
        case 235:
        case 243:
        case 5: return {20, 20};
        // WindowsArtwork takes a zero width to mean that the id has no picture, so an id drawn in
        // Make must have a size here too.
        default: return {0, 0};
    }
}

// With full alpha the premultiplied colour equals the plain one: (8, 11, 24) gives 0xFF080B18.
// Each channel must be 0 to 255, or it spills into its neighbour.
std::uint32_t Opaque(int r, int g, int b) { return 0xFF000000u | static_cast<std::uint32_t>(r << 16 | g << 8 | b); }

// The right and bottom edges are exclusive, and the rectangle is clipped to the picture.
void Fill(ArtworkPixels& a, int left, int top, int right, int bottom, std::uint32_t colour) {
    for (int y = std::max(0, top); y < std::min(a.height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(a.width, right); ++x)
            a.pixels[static_cast<std::size_t>(y * a.width + x)] = colour;
}

// Tests pixel centres against a circle as wide as the picture, which is taken to be square. At 32
// x 32 the corner pixel lies about 21.9 from the centre, beyond the radius of 16, and stays
// transparent.
void Disc(ArtworkPixels& a, std::uint32_t colour) {
    const double r = a.width / 2.0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (std::hypot(x + 0.5 - r, y + 0.5 - r) <= r) a.pixels[static_cast<std::size_t>(y * a.width + x)] = colour;
}

ArtworkPixels Make(int id, int scale) {
    const Size size = SizeOf(id);
    ArtworkPixels a;
    a.width = size.w * scale;
    a.height = size.h * scale;
    a.pixels.assign(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height), 0);
    const auto s = [scale](int v) { return v * scale; };
    switch (id) {
        case kPanel: {
            Fill(a, 0, 0, a.width, a.height, Opaque(8, 11, 24));
            // Left, top, right and bottom of each plate at scale 1.
            constexpr int plates[][4] = {{10, 8, 433, 188},    {10, 192, 433, 296},  {10, 306, 340, 384},
                                         {10, 398, 340, 548},  {10, 556, 340, 634},  {660, 464, 953, 588},
                                         {582, 398, 953, 458}, {444, 398, 574, 596}, {444, 0, 956, 392}};
            for (const auto& p : plates) Fill(a, s(p[0]), s(p[1]), s(p[2]), s(p[3]), Opaque(210, 217, 230));
            break;
        }
        case kBlueTrack: Fill(a, 0, s(3), a.width, s(9), Opaque(60, 110, 200)); break;
        case kOrangeTrack: Fill(a, 0, s(3), a.width, s(9), Opaque(220, 140, 60)); break;
        case kSliderThumb: Fill(a, 0, 0, a.width, a.height, Opaque(235, 235, 235)); break;
        case kBallFace: Disc(a, Opaque(50, 90, 170)); break;
        case kBallMarker: Fill(a, 0, 0, a.width, a.height, Opaque(255, 255, 0)); break;
        case kDotPreviewFrame: Fill(a, 0, 0, a.width, a.height, Opaque(20, 30, 60)); break;
        case kAboutArtwork: Disc(a, Opaque(70, 120, 210)); break;
        // Leaves a border of 4 units: a 20 x 20 picture gets a 12 x 12 square in its middle.
        default: Fill(a, s(4), s(4), a.width - s(4), a.height - s(4), Opaque(60, 70, 90)); break;
    }
    return a;
}

}  // namespace

const ArtworkPixels* WindowsArtwork(int id, int scale) {
    if (SizeOf(id).w == 0 || (scale != 1 && scale != 2)) return nullptr;
    static std::map<std::pair<int, int>, ArtworkPixels> made;
    // Map entries do not move when others are added, so pointers already handed out stay valid.
    auto [it, added] = made.try_emplace({id, scale});
    if (added) it->second = Make(id, scale);
    return &it->second;
}

}  // namespace orbivane::editor
