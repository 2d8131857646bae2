// The Windows encoders: the Windows Imaging Component's GIF and JPEG encoders.
#include "export/picture_encoders.h"
#include "procgen/wic_picture.h"

namespace orbivane {

bool EncodeGifPicture(const IndexedPicture& picture, std::vector<std::uint8_t>& encoded, std::string& error) {
    encoded.clear();
    // Sides of 0 or less give 0 pixels and are refused, by the same rule as in the libgd encoder.
    const std::size_t pixels = static_cast<std::size_t>(picture.width > 0 ? picture.width : 0) *
                               static_cast<std::size_t>(picture.height > 0 ? picture.height : 0);
    if (pixels == 0 || picture.indices.size() < pixels || picture.palette.empty() || picture.palette.size() > 256)
        return error = "not a palette picture", false;
    WicPalette palette;
    palette.count = static_cast<int>(picture.palette.size());
    // The top byte is filled in for each entry: 0x102030 becomes 0xFF102030. Transparency is not
    // marked here but handed on as an entry number, -1 for none.
    for (std::size_t i = 0; i < picture.palette.size(); ++i) palette.colours[i] = 0xFF000000u | picture.palette[i];
    return EncodeWicGif(picture.indices.data(), picture.width, picture.height, palette, picture.transparent, encoded,
                        error);
}

bool EncodeJpegPicture(const std::uint8_t* rgb, std::int32_t width, std::int32_t height, int quality,
                       std::vector<std::uint8_t>& encoded, std::string& error) {
    encoded.clear();
    // Nothing is checked at this level: the arguments go on as they came, and the result and
    // message are those of EncodeWicJpeg.
    return EncodeWicJpeg(rgb, width, height, quality, encoded, error);
}

}  // namespace orbivane
