/*
 * Decodes a GIF held in memory with libgd and copies out its palette indices and green values.
 * libgd reports trouble through a process-wide handler, so the handler stores the text per thread
 * and DecodeGifPicture adds it to its own error.
 */
#include "clouds/gif_picture.h"

#include <gd.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace orbivane {
namespace {

// libgd's own messages, kept for our error line instead of printed beside it.
thread_local std::string gdMessage;
void KeepGdMessage(int, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    gdMessage = text;
    while (!gdMessage.empty() && (gdMessage.back() == '\n' || gdMessage.back() == ' ')) gdMessage.pop_back();
}

struct GdImageFree {
    void operator()(gdImagePtr p) const { gdImageDestroy(p); }
};

}  // namespace

bool DecodeGifPicture(const std::uint8_t* data, std::size_t size, PalettePicture& picture, std::string& error) {
    // The static installs the handler once, before the first decode.
    static const bool quiet = [] {
        gdSetErrorMethod(KeepGdMessage);
        return true;
    }();
    (void)quiet;
    // Text left by an earlier decode on this thread must not show up in this error.
    gdMessage.clear();
    std::unique_ptr<gdImage, GdImageFree> gif(
        gdImageCreateFromGifPtr(static_cast<int>(size), const_cast<std::uint8_t*>(data)));
    if (!gif || gdImageTrueColor(gif.get())) {
        error = "the GIF picture could not be decoded" + (gdMessage.empty() ? "" : " (" + gdMessage + ")");
        return false;
    }
    picture.width = gdImageSX(gif.get());
    picture.height = gdImageSY(gif.get());
    picture.indices.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int i = 0; i < 256; ++i) picture.green[i] = static_cast<std::uint8_t>(gif->green[i]);
    // at runs row by row, so pixel (x, y) lands at y * width + x, where PalettePicture::Index
    // looks for it.
    std::size_t at = 0;
    for (std::int32_t y = 0; y < picture.height; ++y)
        for (std::int32_t x = 0; x < picture.width; ++x)
            picture.indices[at++] = static_cast<std::uint8_t>(gdImagePalettePixel(gif.get(), x, y));
    return true;
}

}  // namespace orbivane
