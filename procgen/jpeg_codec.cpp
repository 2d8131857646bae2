/*
 * Moves pictures between JPEG streams in memory and level 0 of a TiledImage, through libjpeg. The
 * decoding functions share DecodeRows and differ in the row callback they hand it, while
 * EncodeJpeg settles size and quality before Encode runs the compressor. The library's hooks are
 * plain callbacks that find their state through pointers in cinfo. Fatal errors leave the library
 * by longjmp to the setjmp in DecodeRows or Encode, so that has to be armed before the first
 * library call.
 */
#include "procgen/jpeg_codec.h"
#include "procgen/jpeg_rows.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace orbivane {
namespace {

// ---- error manager -------------------------------------------------------

struct ErrorManager {
    // Must stay the first member: ErrorExit casts the library's jpeg_error_mgr pointer back to an
    // ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// The library requires that error_exit does not return, and its own version ends the process. This
// one resumes at the setjmp of the running DecodeRows or Encode. Frames in between are dropped, so
// they must hold nothing that needs a destructor.
void ErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(manager->jump, 1);
}
// Warnings (level -1) are counted as the library's own handler counts them.
void DiscardMessage(j_common_ptr cinfo, int level) {
    if (level < 0) ++cinfo->err->num_warnings;
}
void DiscardOutput(j_common_ptr) {}

void InstallErrorManager(ErrorManager& manager) {
    jpeg_std_error(&manager.base);
    manager.base.error_exit = ErrorExit;
    manager.base.emit_message = DiscardMessage;
    manager.base.output_message = DiscardOutput;
    manager.base.num_warnings = 0;
}

// ---- memory source -------------------------------------------------------

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    // Past the end of the block: the library's usual answer is an end-of-image marker.
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}
// With 1000 bytes left, a skip of 1000 empties the buffer and the next read calls FillInputBuffer;
// a skip of 5000 puts the end-of-image marker in place at once. Without the test the unsigned
// bytes_in_buffer would wrap round.
void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    if (static_cast<std::size_t>(count) > src->bytes_in_buffer) {
        FillInputBuffer(cinfo);
        return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<std::size_t>(count);
}
void TermSource(j_decompress_ptr) {}

// Points the library at the caller's block without copying it, so data and source must both
// outlive the decode.
void AttachMemorySource(jpeg_decompress_struct& cinfo, jpeg_source_mgr& source, const std::uint8_t* data,
                        std::size_t length) {
    source.init_source = InitSource;
    source.fill_input_buffer = FillInputBuffer;
    source.skip_input_data = SkipInputData;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = TermSource;
    source.next_input_byte = data;
    source.bytes_in_buffer = length;
    cinfo.src = &source;
}

// ---- memory destination --------------------------------------------------

constexpr std::size_t kDestinationStep = 4096;

// Collects compressed bytes in a small buffer that Append empties into the caller's output. base
// must stay first, since the callbacks cast cinfo->dest back to this type.
struct MemoryDestination {
    jpeg_destination_mgr base;
    JOCTET* buffer;
    std::uint8_t* output;
    std::size_t capacity;
    std::size_t written;
};

// With a capacity of 10000, two full steps bring written to 8192; a third would need 12288 and
// fails, while a last part of 1000 still fits. error_exit does not return, so a failure never
// reaches the copy.
void Append(j_compress_ptr cinfo, std::size_t count) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    if (dest->written + count > dest->capacity) {
        // Checked before copying, so the caller's buffer is never overrun.
        cinfo->err->msg_code = kJpegBufferFull;
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    std::memcpy(dest->output + dest->written, dest->buffer, count);
    dest->written += count;
}

void InitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    // Comes from the image pool, so the library frees it with the image, after an error too.
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kDestinationStep));
    dest->base.next_output_byte = dest->buffer;
    dest->base.free_in_buffer = kDestinationStep;
}
// The library expects the whole buffer to be written here, whatever free_in_buffer says, hence the
// full step.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    Append(cinfo, kDestinationStep);
    dest->base.next_output_byte = dest->buffer;
    dest->base.free_in_buffer = kDestinationStep;
    return TRUE;
}
// Called by jpeg_finish_compress for the partly filled last buffer: with 3000 bytes free, 4096 -
// 3000 = 1096 are appended.
void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    Append(cinfo, kDestinationStep - dest->base.free_in_buffer);
}

}  // namespace

namespace {

// Decodes a memory block: onRow(cinfo, y, row) is called for every row in turn,
// reads it into row if it wants it, and returns false to stop. A fatal error
// gives kJpegCodecError; *warnings gets the library's count of warnings (corrupt
// or missing data it went on past).
// Asked by the library as it goes: ends the decode (through the error exit)
// past the scan limit or when the caller's keepGoing says no.
struct DecodeMonitor {
    jpeg_progress_mgr base;
    const std::function<bool()>* keepGoing = nullptr;
    std::uint16_t stop = kJpegOk;
};

// Scan 100 still passes and scan 101 stops, without keepGoing being asked. A null pointer and an
// empty function both mean there is nobody to ask. stop is stored before the jump, because
// DecodeRows reads it afterwards to choose its result.
void MonitorDecode(j_common_ptr cinfo) {
    auto* monitor = reinterpret_cast<DecodeMonitor*>(cinfo->progress);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMostJpegScans)
        monitor->stop = kJpegTooManyScans;
    else if (monitor->keepGoing != nullptr && *monitor->keepGoing && !(*monitor->keepGoing)())
        monitor->stop = kJpegCancelled;
    if (monitor->stop != kJpegOk) cinfo->err->error_exit(cinfo);
}

// Each onRow call must read a line or return false: output_scanline advances only through the
// read, so the loop would otherwise not end. A stop by onRow still gives kJpegOk. After an error
// *warnings is left as it was.
template <class OnRow>
std::uint16_t DecodeRows(const std::uint8_t* data, std::size_t length, std::size_t minimumRowBytes, OnRow onRow,
                         long* warnings, const std::function<bool()>* keepGoing = nullptr) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_source_mgr source;
    DecodeMonitor monitor;
    monitor.base.progress_monitor = MonitorDecode;
    monitor.keepGoing = keepGoing;
    cinfo.err = &errors.base;
    InstallErrorManager(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return monitor.stop != kJpegOk ? monitor.stop : kJpegCodecError;
    }
    // Clears cinfo except for err, so err is set before this call, and progress and src after it.
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &monitor.base;
    AttachMemorySource(cinfo, source, data, length);
    jpeg_read_header(&cinfo, TRUE);
    // A progressive stream is read through all its scans here, before the first row, so the
    // monitor must already be in place.
    jpeg_start_decompress(&cinfo);
    // Never less than a full output row, which the library writes whatever the caller asked for:
    // 640 RGB pixels need 1920 bytes, and a minimum of 3000 would win over that.
    const std::size_t rowBytes =
        std::max<std::size_t>(minimumRowBytes, static_cast<std::size_t>(cinfo.output_width) *
                                                   static_cast<std::size_t>(cinfo.output_components));
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(rowBytes), 1);
    while (cinfo.output_scanline < cinfo.output_height)
        if (!onRow(cinfo, static_cast<std::int32_t>(cinfo.output_scanline), row)) break;
    // jpeg_finish_decompress treats unread rows as a fatal error, so an early stop ends with an
    // abort instead.
    if (cinfo.output_scanline < cinfo.output_height)
        jpeg_abort_decompress(&cinfo);
    else
        jpeg_finish_decompress(&cinfo);
    if (warnings) *warnings = errors.base.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    return kJpegOk;
}

}  // namespace

std::uint16_t DecodeJpeg(TiledImage& image, const Rect32& rectangle, const std::uint8_t* data, std::size_t length) {
    if (IsEmpty(image) || data == nullptr) return kJpegNoImage;
    const LevelSize& level0 = image.levels[0];
    const auto putRow = [&](jpeg_decompress_struct& cinfo, std::int32_t y, JSAMPARRAY row) {
        // Tested before the read: a picture of 600 rows in an image 512 high stops at y = 512 and
        // keeps the rows already stored.
        if (y >= level0.height) return false;
        jpeg_read_scanlines(&cinfo, row, 1);
        PutJpegRow(image, y, row[0], static_cast<std::int32_t>(cinfo.output_width), cinfo.output_components);
        return true;
    };
    const std::size_t minimumRowBytes = 3u * static_cast<std::size_t>(std::max(rectangle.right - rectangle.left, 1));
    return DecodeRows(data, length, minimumRowBytes, putRow, nullptr);
}

// The rows share one buffer, so onRow must copy whatever it wants to keep.
std::uint16_t ReadJpegRows(const std::uint8_t* data, std::size_t length, const JpegRowFunction& onRow,
                           const std::function<bool()>& keepGoing, long* warnings) {
    if (data == nullptr || length == 0) return kJpegNoImage;
    const auto readRow = [&](jpeg_decompress_struct& cinfo, std::int32_t y, JSAMPARRAY row) {
        jpeg_read_scanlines(&cinfo, row, 1);
        onRow(y, row[0], static_cast<std::int32_t>(cinfo.output_width), cinfo.output_components);
        return true;
    };
    return DecodeRows(data, length, 0, readRow, warnings, &keepGoing);
}

bool JpegDataIsSound(const std::uint8_t* data, std::size_t length) {
    if (data == nullptr || length == 0) return false;
    long warnings = 0;
    const auto readRow = [](jpeg_decompress_struct& cinfo, std::int32_t, JSAMPARRAY row) {
        jpeg_read_scanlines(&cinfo, row, 1);
        return true;
    };
    // warnings stays 0 after a fatal error, so the result has to be tested as well.
    return DecodeRows(data, length, 0, readRow, &warnings) == kJpegOk && warnings == 0;
}

namespace {
std::uint16_t Encode(const TiledImage& image, std::int32_t width, std::int32_t height, std::uint8_t* output,
                     std::size_t capacity, int quality, bool libraryQuality, std::size_t* written,
                     const JpegMarkers& markers);
}  // namespace

std::uint16_t EncodeJpeg(const TiledImage& image, const Rect32& rectangle, std::uint8_t* output, std::size_t capacity,
                         int quality, bool libraryQuality, std::size_t* written, const JpegMarkers& markers) {
    if (written) *written = 0;
    if (IsEmpty(image) || output == nullptr) return kJpegNoImage;
    const std::int32_t width = std::max(16, rectangle.right - rectangle.left);
    const std::int32_t height = std::max(16, rectangle.bottom - rectangle.top);
    // Keeps quality / 10 within the ten deciles: 150 becomes 99, which is decile 9.
    const int clampedQuality = std::clamp(quality, 0, 99);
    return Encode(image, width, height, output, capacity, clampedQuality, libraryQuality, written, markers);
}

namespace {

std::uint16_t Encode(const TiledImage& image, std::int32_t width, std::int32_t height, std::uint8_t* output,
                     std::size_t capacity, int quality, bool libraryQuality, std::size_t* written,
                     const JpegMarkers& markers) {
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    MemoryDestination destination{};
    cinfo.err = &errors.base;
    InstallErrorManager(errors);
    if (setjmp(errors.jump)) {
        const int code = errors.base.msg_code;
        jpeg_destroy_compress(&cinfo);
        return code == kJpegBufferFull ? kJpegBufferFull : kJpegCodecError;
    }
    jpeg_create_compress(&cinfo);
    destination.base.init_destination = InitDestination;
    destination.base.empty_output_buffer = EmptyOutputBuffer;
    destination.base.term_destination = TermDestination;
    destination.output = output;
    destination.capacity = capacity;
    cinfo.dest = &destination.base;
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Picks its defaults from in_color_space, so that is set first. Tables, sampling factors and
    // densities follow, because this call would overwrite them.
    jpeg_set_defaults(&cinfo);
    if (libraryQuality) {
        jpeg_set_quality(&cinfo, quality, TRUE);
    } else {
        const int decile = quality / 10;
        unsigned int lum[64];
        unsigned int chr[64];
        for (int i = 0; i < 64; ++i) {
            lum[i] = JpegLuminanceTable(decile)[i];
            chr[i] = JpegChrominanceTable(decile)[i];
        }
        // A scale of 100 percent takes the entries as they are; MakeQuantTables has already held
        // them to 1..255.
        jpeg_add_quant_table(&cinfo, 0, lum, 100, FALSE);
        jpeg_add_quant_table(&cinfo, 1, chr, 100, FALSE);
        // Quality 49 is decile 4 and gets 2 x 2, which stores colour at half size both ways;
        // quality 50 is decile 5 and keeps it at full size.
        const int factor = decile <= 4 ? 2 : 1;
        cinfo.comp_info[0].h_samp_factor = factor;
        cinfo.comp_info[0].v_samp_factor = factor;
        for (int i = 1; i < cinfo.num_components; ++i) {
            cinfo.comp_info[i].h_samp_factor = 1;
            cinfo.comp_info[i].v_samp_factor = 1;
        }
    }
    cinfo.density_unit = static_cast<UINT8>(markers.densityUnit);
    cinfo.X_density = static_cast<UINT16>(markers.xDensity);
    cinfo.Y_density = static_cast<UINT16>(markers.yDensity);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(3 * width), 1);
    for (std::int32_t y = 0; y < height; ++y) {
        JSAMPLE* p = row[0];
        for (std::int32_t x = 0; x < width; ++x) {
            float c[4];
            GetPixelNormalised(image, x, y, 0, c);
            // The cast truncates, so 0.5 becomes 127. Clamping first keeps the product within a
            // byte; alpha is dropped.
            for (int i = 0; i < 3; ++i) *p++ = static_cast<JSAMPLE>(std::clamp(c[i], 0.0f, 1.0f) * 255.0f);
        }
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    // Runs TermDestination, which can still find the output full; destination.written is complete
    // only after it.
    jpeg_finish_compress(&cinfo);
    if (written) *written = destination.written;
    jpeg_destroy_compress(&cinfo);
    return kJpegOk;
}

}  // namespace

}  // namespace orbivane
