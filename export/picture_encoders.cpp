// The Linux encoders: libgd's GIF and JPEG writers.
#include "export/picture_encoders.h"

#include <gd.h>

namespace orbivane {
namespace {

// Takes over the buffer libgd allocated: copies it and releases it with gdFree, which must match
// libgd's own allocator. Null bytes, libgd's sign of failure, and a size of 0 or less both give
// false.
bool TakeEncoded(void* bytes, int size, std::vector<std::uint8_t>& encoded) {
    if (bytes == nullptr) return false;
    const auto* begin = static_cast<const std::uint8_t*>(bytes);
    encoded.assign(begin, begin + (size > 0 ? size : 0));
    gdFree(bytes);
    return !encoded.empty();
}

}  // namespace

bool EncodeGifPicture(const IndexedPicture& picture, std::vector<std::uint8_t>& encoded, std::string& error) {
    encoded.clear();
    // A negative side counts as 0 here, so it cannot turn into a huge unsigned number and is
    // refused below with the empty pictures.
    const std::size_t pixels = static_cast<std::size_t>(picture.width > 0 ? picture.width : 0) *
                               static_cast<std::size_t>(picture.height > 0 ? picture.height : 0);
    // More indices than pixels are accepted and the surplus is ignored; fewer would make the pixel
    // loop read past the vector.
    if (pixels == 0 || picture.indices.size() < pixels || picture.palette.empty() || picture.palette.size() > 256)
        return error = "not a palette picture", false;
    gdImagePtr image = gdImageCreate(picture.width, picture.height);
    if (image == nullptr) return error = "cannot make the picture", false;
    // A fresh image's entries are taken in order: entry i is palette[i].
    for (const std::uint32_t rgb : picture.palette)
        gdImageColorAllocate(image, static_cast<int>((rgb >> 16) & 0xFFu), static_cast<int>((rgb >> 8) & 0xFFu),
                             static_cast<int>(rgb & 0xFFu));
    // Set after the colours are allocated, because the number names one of those entries.
    if (picture.transparent >= 0) gdImageColorTransparent(image, picture.transparent);
    // In a picture 4 wide, the pixel at x 1, y 2 is index 2 * 4 + 1 = 9.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            gdImageSetPixel(image, x, y,
                            picture.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                            static_cast<std::size_t>(x)]);
    int size = 0;
    void* bytes = gdImageGifPtr(image, &size);
    // The encoded bytes are a separate buffer, so the image can go before they are looked at, on
    // success and failure alike.
    gdImageDestroy(image);
    if (!TakeEncoded(bytes, size, encoded)) return error = "cannot encode the GIF picture", false;
    return true;
}

bool EncodeJpegPicture(const std::uint8_t* rgb, std::int32_t width, std::int32_t height, int quality,
                       std::vector<std::uint8_t>& encoded, std::string& error) {
    encoded.clear();
    if (rgb == nullptr || width <= 0 || height <= 0) return error = "no picture", false;
    gdImagePtr image = gdImageCreateTrueColor(width, height);
    if (image == nullptr) return error = "cannot make the picture", false;
    // The pointer moves 3 bytes a pixel and skips nothing between rows, so the samples must be
    // tightly packed.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, rgb += 3) gdImageSetPixel(image, x, y, gdTrueColor(rgb[0], rgb[1], rgb[2]));
    int size = 0;
    void* bytes = gdImageJpegPtr(image, &size, quality);
    gdImageDestroy(image);
    if (!TakeEncoded(bytes, size, encoded)) return error = "cannot encode the JPEG picture", false;
    return true;
}

}  // namespace orbivane
