/*
 * Checks, shapes and allocates in-memory images, and tracks which rows of a lazily read one
 * already hold their samples. A canvas is made in two steps, shape and then zeroed data, so a
 * caller can stop after the first. Tracking happens only while readRows is set: rowsRead then has
 * one flag per row, and a set flag keeps EnsureRows from reading that row again.
 */
#include "hosts/common/host_image.h"

#include <algorithm>
#include <new>

namespace orbivane::host {

bool ImageSizeSupported(std::int64_t width, std::int64_t height, std::string& error) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width <= 0 || height <= 0) {
        error = "image size " + size + " is not supported: width and height must be at least 1";
        return false;
    }
    // Each side is tested before the product, so the product is at most 2^56 and cannot overflow.
    if (width > kMaxImagePixels || height > kMaxImagePixels || width * height > kMaxImagePixels) {
        error = "image size " + size + " is not supported: more than " + std::to_string(kMaxImagePixels) +
                " pixels (16384x16384)";
        return false;
    }
    return true;
}

bool AllocateImage(HostImage& image, std::string& error) {
    if (!ImageSizeSupported(image.width, image.height, error)) return false;
    try {
        image.data.assign(image.RowBytes() * static_cast<std::size_t>(image.height), 0);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the image";
        return false;
    }
    return true;
}

// In an unread image 100 rows high, asking for rows 10 to 12 with a band of 64 makes one read of
// 10 to 74. A row already read ends a run early, so its samples are not replaced.
void HostImage::EnsureRows(std::int32_t top, std::int32_t bottom, std::int32_t band) {
    if (!readRows) return;
    if (rowsRead.size() != static_cast<std::size_t>(height)) rowsRead.assign(static_cast<std::size_t>(height), false);
    top = std::max(top, 0);
    bottom = std::min(bottom, height);
    for (std::int32_t y = top; y < bottom; ++y) {
        if (rowsRead[static_cast<std::size_t>(y)]) continue;
        std::int32_t end = y + 1;
        const std::int32_t most = std::min(height, std::max(bottom, y + band));
        while (end < most && !rowsRead[static_cast<std::size_t>(end)]) ++end;
        readRows(y, end);
        for (std::int32_t r = y; r < end; ++r) rowsRead[static_cast<std::size_t>(r)] = true;
        y = end - 1;
    }
}

// Sets the flags without a read, so a later EnsureRows cannot put the host's samples over the
// written ones.
void HostImage::MarkRowsWritten(std::int32_t top, std::int32_t bottom) {
    if (!readRows) return;
    if (rowsRead.size() != static_cast<std::size_t>(height)) rowsRead.assign(static_cast<std::size_t>(height), false);
    for (std::int32_t y = std::max(top, 0); y < std::min(bottom, height); ++y)
        rowsRead[static_cast<std::size_t>(y)] = true;
}

HostImage ShapeOf(const HostImage& image) {
    return HostImage{image.width, image.height, image.colourChannels, image.hasAlpha, image.depth, {}, {}, {}};
}

bool ShapeCanvas(HostImage& image, std::int32_t width, std::int32_t height, int depth, bool grey, bool transparent,
                 std::string& error) {
    // The shape is set before the size is checked: on false the image carries the refused size and
    // no data.
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.colourChannels = grey ? 1 : 3;
    image.hasAlpha = transparent;
    image.data.clear();
    return ImageSizeSupported(width, height, error);
}

bool MakeCanvas(HostImage& image, std::int32_t width, std::int32_t height, int depth, bool grey, bool transparent,
                std::string& error) {
    return ShapeCanvas(image, width, height, depth, grey, transparent, error) && AllocateImage(image, error);
}

}  // namespace orbivane::host
