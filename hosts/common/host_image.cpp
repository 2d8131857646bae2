#include "hosts/common/host_image.h"

#include <new>

namespace orbivane::host {

bool AllocateImage(HostImage& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        static_cast<std::int64_t>(image.width) * image.height > kMaxImagePixels) {
        error = "image size " + std::to_string(image.width) + "x" + std::to_string(image.height) + " is not supported";
        return false;
    }
    try {
        image.data.assign(image.RowBytes() * static_cast<std::size_t>(image.height), 0);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the image";
        return false;
    }
    return true;
}

bool MakeCanvas(HostImage& image, std::int32_t width, std::int32_t height, int depth, bool grey, bool transparent,
                std::string& error) {
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.colourChannels = grey ? 1 : 3;
    image.hasAlpha = transparent;
    return AllocateImage(image, error);
}

}  // namespace orbivane::host
