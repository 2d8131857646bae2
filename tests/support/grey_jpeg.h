// Test fixture: a one-component JPEG made with the library's own memory destination.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace orbivane::testing {

// sample(x, y) gives each pixel's grey value.
template <class Sample>
std::vector<std::uint8_t> GreyJpeg(int w, int h, Sample sample) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_compress, which already reports
    // problems through cinfo.err.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    // A null buffer and zero size make jpeg_mem_dest allocate the output itself with malloc and
    // grow it as needed, hence std::free below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    // The defaults are derived from in_color_space, so that field must be set first.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(w));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = static_cast<JSAMPLE>(sample(x, y));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The buffer pointer and size are final only after jpeg_finish_compress.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// A grey gradient.
inline std::vector<std::uint8_t> GreyJpeg(int w, int h) {
    // At w = 64, x = 32, y = 10 gives 127 + 10 = 137; sums above 255 wrap in the cast to JSAMPLE.
    return GreyJpeg(w, h, [w](int x, int y) { return (x * 255) / w + y; });
}

}  // namespace orbivane::testing
