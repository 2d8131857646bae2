/*
 * Maps a 24-bit colour to a palette index, adding new colours until there are 256 and then
 * settling for the nearest by squared RGB distance.
 */
#include "export/picture_encoders.h"

namespace orbivane {

std::uint8_t IndexedPicture::Resolve(std::uint32_t rgb) {
    rgb &= 0xFFFFFFu;
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == rgb) return static_cast<std::uint8_t>(i);
    if (palette.size() < 256) {
        palette.push_back(rgb);
        return static_cast<std::uint8_t>(palette.size() - 1);
    }
    const auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFFu); };
    std::size_t nearest = 0;
    // -1 means nothing compared yet; the strict comparison below keeps the lowest index on a tie.
    long best = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        long distance = 0;
        for (const int shift : {16, 8, 0}) {
            const long d = channel(palette[i], shift) - channel(rgb, shift);
            distance += d * d;
        }
        if (best < 0 || distance < best) best = distance, nearest = i;
    }
    return static_cast<std::uint8_t>(nearest);
}

}  // namespace orbivane
