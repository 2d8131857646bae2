/*
 * Describes RGBA pixels over memory that the image does not own. MakeExportImage sizes a caller's
 * vector and passes it to ExportImageOver, which can also be used directly on an existing buffer.
 */
#include "render/output/export_image.h"

#include <algorithm>
#include <new>

#include "base/rgba_bytes.h"

namespace orbivane {

ExportImage ExportImageOver(std::uint8_t* data, std::int32_t width, std::int32_t height, int bitsPerChannel) {
    ExportImage image;
    image.width = width;
    image.height = height;
    image.layout = MakeSampleLayout(bitsPerChannel, 4, false, true, 3);
    image.data = data;
    return image;
}

std::size_t ExportImageBytes(std::int32_t width, std::int32_t height, int bitsPerChannel) {
    return RgbaImageBytes(width, height, bitsPerChannel);
}

bool MakeExportImage(ExportImage& image, std::vector<std::uint8_t>& storage, std::int32_t width, std::int32_t height,
                     int bitsPerChannel) {
    const std::size_t bytes = ExportImageBytes(width, height, bitsPerChannel);
    if (bytes == 0) return false;
    try {
        storage.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        storage.clear();
        return false;
    }
    // Assigned only on success, so a failure leaves image as it was. Its data points into storage,
    // which must outlive it and not be reallocated meanwhile.
    image = ExportImageOver(storage.data(), width, height, bitsPerChannel);
    return true;
}

}  // namespace orbivane
