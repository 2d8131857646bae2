/*
 * Turns image files into HostImage buffers and back. Loading looks at the first eight bytes, finds
 * the matching row of kImageFormats and lets that row's loader check the size, allocate the image
 * and decode straight into it or through an RGBA raster. Saving picks the row by the path's
 * extension instead: formats with a start function pass through ImageFileWriter row by row, the
 * others are saved whole. Either way the bytes go to a temporary file that takes the target's
 * place only at Commit. A writer is used in the order Start, Take for the rows, then Commit;
 * failures come back as false with a message.
 */
#include "hosts/cli/image_files.h"

#include "hosts/cli/band_threads.h"
#include "hosts/cli/exr_file.h"
#include "hosts/cli/png_bands.h"
#include "hosts/cli/tiff_strips.h"
#include "parallel/worker_pool.h"

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "settings/sixteen_bit_units.h"

#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace orbivane::cli {
namespace {

std::string Lower(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for the negative values that bytes
    // above 127 have where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Gives the lower-case text after the last dot, or an empty string if that dot belongs to a
// folder: "scan.TIFF" gives "tiff", while "out.d/scan" has its dot at 3 and its slash at 5 and
// gives "".
std::string Extension(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return Lower(path.substr(dot + 1));
}

// ---- PNG ---------------------------------------------------------------------

struct PngReadGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs on every return from LoadPng, including the one after a jump, because the guard is made
    // before the jump point. The info pointer is passed only if it was created.
    ~PngReadGuard() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// libpng requires its error handler not to return, so this leaves by jumping to the setjmp in
// LoadPng. The text is first copied to the string LoadPng registered as the error pointer, which
// outlives the jump.
void PngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text) *text = message;
    png_longjmp(png, 1);
}
// An empty handler keeps libpng from printing its warnings to stderr; a warning does not fail the
// load.
void PngWarning(png_structp, png_const_charp) {}

bool LoadPng(std::FILE* file, const std::string& path, HostImage& image, std::string& error) {
    std::string message;
    std::vector<png_bytep> rows;  // made before the jump point, so a read error cannot skip its release
    PngReadGuard g;
    g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, PngError, PngWarning);
    if (!g.png) return error = "cannot read " + path, false;
    g.info = png_create_info_struct(g.png);
    // Zero on the first pass; control comes back here with 1 when PngError jumps, from whichever
    // libpng call below failed.
    if (setjmp(png_jmpbuf(g.png))) {
        error = path + ": broken PNG file (" + (message.empty() ? "read error" : message) + ")";
        return false;
    }
    png_init_io(g.png, file);
    png_read_info(g.png, g.info);
    const png_uint_32 w = png_get_image_width(g.png, g.info);
    const png_uint_32 h = png_get_image_height(g.png, g.info);
    const int bitDepth = png_get_bit_depth(g.png, g.info);
    const int colourType = png_get_color_type(g.png, g.info);
    if (!ImageSizeSupported(w, h, error)) return error = path + ": " + error, false;
    // Deflate cannot expand data more than 1032 times: a file too short for the
    // image its header claims is refused before the image is allocated.
    struct stat st {};
    // Each row carries one filter byte before its samples. An 8-bit RGB image of 1000x1000 needs
    // 3001 * 1000 = 3001000 bytes; a 2000-byte file is allowed 2000 * 1032 + 65536 = 2129536 and
    // is refused, a 3000-byte one is allowed 3161536 and goes on. The row size must be asked
    // before the transforms below change it.
    const std::uint64_t filtered = (static_cast<std::uint64_t>(png_get_rowbytes(g.png, g.info)) + 1) * h;
    if (fstat(fileno(file), &st) == 0 && filtered > static_cast<std::uint64_t>(st.st_size) * 1032 + 65536) {
        error = path + ": broken PNG file (" + std::to_string(st.st_size) + " bytes cannot hold a " +
                std::to_string(w) + "x" + std::to_string(h) + " image)";
        return false;
    }
    // These transforms leave just four layouts: grey, grey with alpha, RGB and RGBA, at 8 or 16
    // bits. A transparency chunk becomes a full alpha channel, so a palette image that has one
    // ends up with four channels.
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(g.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(g.png);
    if (png_get_valid(g.png, g.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(g.png);
    // PNG stores 16-bit samples high byte first; swapping them lets the loop at the end read them
    // as little-endian uint16_t values.
    if (bitDepth == 16) png_set_swap(g.png);
    // Has to follow every transform request and precede the channel query, which from here on
    // reports the layout after conversion.
    png_read_update_info(g.png, g.info);
    const int channels = png_get_channels(g.png, g.info);
    image.width = static_cast<std::int32_t>(std::min<png_uint_32>(w, 0x7FFFFFFF));
    image.height = static_cast<std::int32_t>(std::min<png_uint_32>(h, 0x7FFFFFFF));
    image.depth = bitDepth == 16 ? 16 : 8;
    // One or two channels mean grey, three or four mean colour; an even count has alpha as its
    // last channel.
    image.colourChannels = channels >= 3 ? 3 : 1;
    image.hasAlpha = channels == 2 || channels == 4;
    if (!AllocateImage(image, error)) {
        error = path + ": " + error;
        return false;
    }
    rows.resize(static_cast<std::size_t>(image.height));
    // The row pointers lead into the image's own buffer, so they can be taken only after
    // AllocateImage. libpng gets them all at once because an interlaced file revisits rows over
    // several passes.
    for (std::int32_t y = 0; y < image.height; ++y) rows[static_cast<std::size_t>(y)] = image.Sample(0, y, 0);
    png_read_image(g.png, rows.data());
    // Reads on to the end chunk, so damage after the pixel data also fails the load.
    png_read_end(g.png, nullptr);
    if (image.depth == 16) {
        // Converts in place from the file's 0..65535 range, alpha samples included; the buffer
        // holds two bytes a sample, hence half its size as the count.
        auto* p = reinterpret_cast<std::uint16_t*>(image.data.data());
        for (std::size_t i = 0; i < image.data.size() / 2; ++i) p[i] = From65535(p[i]);
    }
    return true;
}

// ---- TIFF --------------------------------------------------------------------

void TiffSilent(const char*, const char*, va_list) {}

// Used for error messages only; values outside the list come out as "unknown", so the result can
// always be joined to a string.
const char* PhotometricName(std::uint16_t photometric) {
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE: return "min-is-white grey";
        case PHOTOMETRIC_MINISBLACK: return "grey";
        case PHOTOMETRIC_RGB: return "RGB";
        case PHOTOMETRIC_PALETTE: return "palette";
        case PHOTOMETRIC_MASK: return "transparency mask";
        case PHOTOMETRIC_SEPARATED: return "CMYK";
        case PHOTOMETRIC_YCBCR: return "YCbCr";
        case PHOTOMETRIC_CIELAB: return "CIE Lab";
        case PHOTOMETRIC_ICCLAB: return "ICC Lab";
        case PHOTOMETRIC_ITULAB: return "ITU Lab";
        case PHOTOMETRIC_LOGL: return "LogL";
        case PHOTOMETRIC_LOGLUV: return "LogLuv";
        default: return "unknown";
    }
}

// Whether the file's strips (or tiles) can hold the image its header claims,
// before anything the size of the image is allocated: every block lies inside
// the file, and no block decompresses to more than a generous ratio of its size.
bool TiffDataCoversImage(TIFF* tif, std::uint64_t fileSize, std::uint64_t imageBytes, std::string& why) {
    std::uint16_t compression = COMPRESSION_NONE;
    // A file without the tag yields libtiff's default, no compression, which gets the strict
    // comparison at the end.
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const std::uint32_t blocks = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    std::uint64_t stored = 0;
    for (std::uint32_t i = 0; i < blocks; ++i) {
        int failed = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &failed);
        const std::uint64_t count = TIFFGetStrileByteCountWithErr(tif, i, &failed);
        // The offset is compared first so that the subtraction cannot wrap, and the sum of offset
        // and count, which could overflow, is never formed. In a 1000-byte file a block at 900 may
        // hold 100 bytes; one of 200 is refused.
        if (failed || offset > fileSize || count > fileSize - offset) {
            why = "its data lies beyond the end of the file";
            return false;
        }
        stored += count;
    }
    constexpr std::uint64_t kMostRatio = 4096;  // far beyond what deflate, LZW or PackBits reach
    // Uncompressed data must cover the image byte for byte. For an image of 30000 bytes that means
    // 30000 stored bytes; compressed, 8 are enough (8 * 4096 = 32768) and 7 are not (28672).
    const std::uint64_t most = compression == COMPRESSION_NONE ? stored : stored * kMostRatio;
    if (most < imageBytes) {
        why = "the file holds " + std::to_string(stored) + " bytes of data, too few for the image its header claims";
        return false;
    }
    return true;
}

// Kinds the plain reader does not take (palette, CMYK, Lab, YCbCr, min-is-white,
// tiles) come through libtiff's RGBA interface as 8-bit RGB or RGBA.
bool LoadTiffThroughRgba(TIFF* tif, const std::string& path, std::uint16_t photometric, bool alpha, HostImage& image,
                         std::string& error) {
    char message[1024] = "";
    // Asks libtiff whether it can convert this layout before anything is allocated; on refusal it
    // writes its reason into the message buffer.
    if (!TIFFRGBAImageOK(tif, message)) {
        error = path + ": unsupported TIFF (" + PhotometricName(photometric) + " image: " + message + ")";
        return false;
    }
    image.depth = 8;
    // Both grey kinds are stored as one channel; everything else arrives converted to RGB.
    image.colourChannels = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ? 1 : 3;
    image.hasAlpha = alpha;
    if (!AllocateImage(image, error)) return error = path + ": " + error, false;
    std::vector<std::uint32_t> raster;
    try {
        // The raster takes four bytes a pixel on top of the image itself, so running out of memory
        // here is turned into an ordinary load error instead of an exception leaving the loader.
        raster.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    } catch (const std::bad_alloc&) {
        return error = path + ": not enough memory for the image", false;
    }
    // libtiff's plain RGBA call puts the bottom row first; asking for a top-left origin gives the
    // row order that the copy below relies on.
    if (!TIFFReadRGBAImageOriented(tif, static_cast<std::uint32_t>(image.width),
                                   static_cast<std::uint32_t>(image.height), raster.data(), ORIENTATION_TOPLEFT, 0)) {
        error = path + ": truncated or broken " + PhotometricName(photometric) + " TIFF data";
        return false;
    }
    const int planes = image.Planes();
    std::uint8_t* out = image.data.data();
    for (const std::uint32_t pixel : raster) {
        const std::uint8_t rgba[4] = {
            static_cast<std::uint8_t>(TIFFGetR(pixel)), static_cast<std::uint8_t>(TIFFGetG(pixel)),
            static_cast<std::uint8_t>(TIFFGetB(pixel)), static_cast<std::uint8_t>(TIFFGetA(pixel))};
        if (image.colourChannels == 3) {
            std::memcpy(out, rgba, 3);
        } else {
            // In a grey pixel libtiff sets red, green and blue alike, so red alone carries the
            // value.
            out[0] = rgba[0];
        }
        // Alpha goes into the pixel's last plane: index 1 beside grey, index 3 beside RGB.
        if (alpha) out[planes - 1] = rgba[3];
        out += planes;
    }
    return true;
}

// Reads the header tags, checks the claimed size against the file, then takes one of two routes:
// plain strips of grey or RGB are read row by row at their own depth, other kinds go through
// LoadTiffThroughRgba or are refused.
bool LoadTiff(const std::string& path, HostImage& image, std::string& error) {
    // libtiff keeps these handlers for the whole process, so this silences its messages for any
    // other use of it too. Failures are noticed through return values instead.
    TIFFSetErrorHandler(TiffSilent);
    TIFFSetWarningHandler(TiffSilent);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return error = path + ": " + std::strerror(errno), false;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return error = path + ": broken TIFF file", false;
    // Closes the file on every return below, including those through LoadTiffThroughRgba, which
    // therefore must not close it itself.
    std::unique_ptr<TIFF, void (*)(TIFF*)> guard(tif, TIFFClose);
    std::uint32_t w = 0, h = 0;
    std::uint16_t samples = 1, bits = 8, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG, extra = 0;
    std::uint16_t photometric = 0xFFFF;
    std::uint16_t* extraTypes = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    // libtiff has no default for this tag, so a file without it is judged by its sample count:
    // three or more are taken as RGB, fewer as grey.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    image.width = static_cast<std::int32_t>(std::min<std::uint32_t>(w, 0x7FFFFFFF));
    image.height = static_cast<std::int32_t>(std::min<std::uint32_t>(h, 0x7FFFFFFF));
    if (!ImageSizeSupported(w, h, error)) return error = path + ": " + error, false;
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(w) * h * samples * ((bits + 7u) / 8u);
    std::string why;
    if (!TiffDataCoversImage(tif, static_cast<std::uint64_t>(st.st_size), imageBytes, why))
        return error = path + ": broken TIFF file (" + why + ")", false;

    const bool colour = photometric == PHOTOMETRIC_RGB && samples >= 3;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK && samples <= 2;
    // The layouts that scanline reads deliver exactly as HostImage stores them: strips, samples
    // interleaved, and at most one sample beyond the colour. RGB with separate planes or with five
    // samples is not plain.
    const bool plain = (colour || grey) && !TIFFIsTiled(tif) && planar == PLANARCONFIG_CONTIG && samples <= 4 &&
                       ((bits == 8 && format == SAMPLEFORMAT_UINT) || (bits == 16 && format == SAMPLEFORMAT_UINT) ||
                        (bits == 32 && format == SAMPLEFORMAT_IEEEFP));
    const bool alpha = extra > 0;
    if (!plain) {
        if (photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_MINISBLACK ||
            photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_PALETTE ||
            photometric == PHOTOMETRIC_SEPARATED || photometric == PHOTOMETRIC_YCBCR ||
            photometric == PHOTOMETRIC_CIELAB) {
            // The RGBA route yields 8 bits, so grey or RGB strips deeper than that are refused
            // here instead of losing precision: 16-bit RGB in separate planes gets the message
            // below. Tiled files and the other colour kinds are accepted at any depth libtiff can
            // convert.
            if (bits <= 8 || (photometric != PHOTOMETRIC_RGB && photometric != PHOTOMETRIC_MINISBLACK) ||
                TIFFIsTiled(tif))
                return LoadTiffThroughRgba(tif, path, photometric, alpha, image, error);
        }
        error = path + ": unsupported TIFF layout (" + PhotometricName(photometric) + ", " + std::to_string(samples) +
                " samples of " + std::to_string(bits) + " bits" + (TIFFIsTiled(tif) ? ", tiled" : "") +
                "); use grey or RGB, 8/16-bit integer or 32-bit float";
        return false;
    }
    image.depth = bits;
    image.colourChannels = colour ? 3 : 1;
    // On this route alpha follows from the sample count: a fourth sample beside RGB, or a second
    // beside grey.
    image.hasAlpha = (colour && samples == 4) || (grey && samples == 2);
    if (!AllocateImage(image, error)) {
        error = path + ": " + error;
        return false;
    }
    // Each scanline read writes this many bytes at the start of a row, so a size other than the
    // image's own would run into the next row or leave part of it unset. The check must stay ahead
    // of the loop.
    if (static_cast<std::size_t>(TIFFScanlineSize(tif)) != image.RowBytes())
        return error = path + ": unexpected TIFF row size", false;
    for (std::int32_t y = 0; y < image.height; ++y) {
        // Rows are asked for from the top down, since compressed strips can only be decoded in
        // sequence.
        if (TIFFReadScanline(tif, image.Sample(0, y, 0), static_cast<std::uint32_t>(y)) < 0) {
            error = path + ": truncated or broken TIFF data at row " + std::to_string(y);
            return false;
        }
    }
    // libtiff has already put the samples in the machine's byte order; only their range is
    // converted. Float and 8-bit samples stay as read.
    if (image.depth == 16) {
        auto* p = reinterpret_cast<std::uint16_t*>(image.data.data());
        for (std::size_t i = 0; i < image.data.size() / 2; ++i) p[i] = From65535(p[i]);
    }
    return true;
}

// ---- JPEG --------------------------------------------------------------------

struct JpegErrors {
    // Must remain the first member: libjpeg hands back a pointer to it, and JpegExit casts that to
    // the whole struct to reach the jump buffer and message.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg expects this handler not to return. It formats the text while the decoder still exists,
// then jumps to LoadJpeg, which destroys the decoder and reports the text.
void JpegExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}
// Warnings (corrupt or missing data) are counted, as the library's own handler does.
void JpegCountWarnings(j_common_ptr cinfo, int level) {
    // Negative levels are warnings; zero and above are trace messages, which are dropped. LoadJpeg
    // reads the count once the rows are decoded.
    if (level < 0) ++cinfo->err->num_warnings;
}

bool LoadJpeg(std::FILE* file, const std::string& path, HostImage& image, std::string& error) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    // Fills in the whole handler table, so it has to run before the two replacements below or it
    // would overwrite them.
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegExit;
    errors.base.emit_message = JpegCountWarnings;
    errors.message[0] = '\0';
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        error = path + ": broken JPEG file (" + errors.message + ")";
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        // No guard object owns the decoder here, so every early return must destroy it first; a
        // new one has to do the same.
        jpeg_destroy_decompress(&cinfo);
        error = path + ": CMYK JPEG images are not supported; save it as RGB or grey";
        return false;
    }
    if (!ImageSizeSupported(cinfo.image_width, cinfo.image_height, error)) {
        jpeg_destroy_decompress(&cinfo);
        error = path + ": " + error;
        return false;
    }
    // Must be settled before the output size is computed and decoding starts. Grey files keep one
    // channel, the remaining colour spaces are converted to RGB.
    if (cinfo.jpeg_color_space != JCS_GRAYSCALE) cinfo.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&cinfo);
    image.width = static_cast<std::int32_t>(cinfo.output_width);
    image.height = static_cast<std::int32_t>(cinfo.output_height);
    image.depth = 8;
    image.colourChannels = cinfo.out_color_space == JCS_GRAYSCALE ? 1 : 3;
    image.hasAlpha = false;
    if (!AllocateImage(image, error)) {
        jpeg_destroy_decompress(&cinfo);
        error = path + ": " + error;
        return false;
    }
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each row is decoded straight into the image; the library advances output_scanline
        // itself, which ends the loop.
        JSAMPROW row = image.Sample(0, static_cast<std::int32_t>(cinfo.output_scanline), 0);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // libjpeg fills in missing data and merely warns, so a cut-off file would otherwise load as a
    // complete image. Any warning counted so far fails the load.
    const bool truncated = errors.base.num_warnings > 0;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (truncated) {
        error = path + ": truncated or corrupt JPEG data";
        return false;
    }
    return true;
}

// PNG through a stream on a copy of the temporary file's descriptor, its bands compressed in parallel.
std::unique_ptr<RowEncoder> StartPng(TemporaryFile& file, std::FILE*& stream, const HostImage& shape, int threads,
                                     std::string& error) {
    // The stream is handed out through the reference as soon as it is open, so the caller has it
    // to close even if the encoder then fails to start.
    stream = file.OpenStream();
    if (stream == nullptr) return error = std::strerror(errno), nullptr;
    auto png = std::make_unique<PngStream>(stream, shape, threads);
    if (!png->Start(error)) return nullptr;
    return png;
}

// TIFF through libtiff's own file handling, by the temporary file's path.
std::unique_ptr<RowEncoder> StartTiff(TemporaryFile& file, std::FILE*&, const HostImage& shape, int threads,
                                      std::string& error) {
    // The stream parameter is left untouched, so for TIFF the writer's stream_ stays null and it
    // has nothing to close.
    auto tiff = std::make_unique<TiffStream>(shape, threads);
    if (!tiff->Start(file.Path(), error)) return nullptr;
    return tiff;
}

bool SaveExrFile(TemporaryFile& file, const HostImage& image, std::string& error) {
    return SaveExr(file.Path(), image, error);
}

// TIFF is read through libtiff's own file handling, by its path.
bool LoadTiffFile(std::FILE*, const std::string& path, HostImage& image, std::string& error) {
    return LoadTiff(path, image, error);
}

// The length test comes first, so a file shorter than the signature is never compared against the
// zero padding of the buffer.
bool IsPng(const unsigned char* magic, std::size_t n) { return n >= 8 && png_sig_cmp(magic, 0, 8) == 0; }
bool IsJpeg(const unsigned char* magic, std::size_t n) {
    return n >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF;
}
bool IsTiff(const unsigned char* magic, std::size_t n) {
    // Only the byte-order mark is examined, "II" or "MM"; whether the rest is a real TIFF is left
    // to TIFFOpen in LoadTiff.
    return n >= 4 && ((magic[0] == 'I' && magic[1] == 'I') || (magic[0] == 'M' && magic[1] == 'M'));
}

// The image formats, once: how each is recognised and read (by content), and
// written (by the output's extension).
struct ImageFormat {
    const char* name;
    const char* extensions[2];  // written under these names; none: never written
    bool holdsFloat;            // 32-bit float samples
    // Null for a format that is never read; LoadImage passes over such a row and so never calls
    // its load.
    bool (*recognise)(const unsigned char* magic, std::size_t n);
    bool (*load)(std::FILE* file, const std::string& path, HostImage& image, std::string& error);
    // Written row by row (into the file, or a stream on it that the caller closes) on `threads`, or whole.
    std::unique_ptr<RowEncoder> (*start)(TemporaryFile& file, std::FILE*& stream, const HostImage& shape, int threads,
                                         std::string& error);
    // A row with an extension needs either start or this: SaveImage calls it without a null check
    // whenever start is null.
    bool (*save)(TemporaryFile& file, const HostImage& image, std::string& error);
};

// The first row that recognises a file wins, and the order here is also the order of names in
// error messages.
constexpr ImageFormat kImageFormats[] = {
    {"PNG", {"png", nullptr}, false, IsPng, LoadPng, StartPng, nullptr},
    {"TIFF", {"tif", "tiff"}, true, IsTiff, LoadTiffFile, StartTiff, nullptr},
    {"JPEG", {nullptr, nullptr}, false, IsJpeg, LoadJpeg, nullptr, nullptr},
    {"OpenEXR", {"exr", nullptr}, true, nullptr, nullptr, nullptr, SaveExrFile},
};

// The format written under a path's extension, or nullptr.
const ImageFormat* FormatForOutput(const std::string& path) {
    const std::string ext = Extension(path);
    // The extension arrives in lower case, so the table's names must be lower case to match.
    for (const ImageFormat& format : kImageFormats)
        for (const char* name : format.extensions)
            if (name != nullptr && ext == name) return &format;
    return nullptr;
}

// "A, B or C" of the formats' names (read: those recognised) or of their extensions (written: ".a, .b or .c").
std::string ListOfFormats(bool written) {
    std::vector<std::string> items;
    for (const ImageFormat& format : kImageFormats) {
        if (written) {
            for (const char* name : format.extensions)
                if (name != nullptr) items.push_back(std::string(".") + name);
        } else if (format.recognise != nullptr) {
            items.push_back(format.name);
        }
    }
    std::string list;
    // Three items join as "PNG", then ", TIFF", then " or JPEG". The first item is tested before
    // the last, so a single one gets no " or ".
    for (std::size_t i = 0; i < items.size(); ++i)
        list += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return list;
}

}  // namespace

bool LoadImage(const std::string& path, HostImage& image, std::string& error) {
    std::FILE* file = OpenRegularFile(path, error);
    if (!file) return false;
    unsigned char magic[8] = {};
    const std::size_t n = std::fread(magic, 1, sizeof magic, file);
    // The loaders that use the stream expect it at the first byte, signature included.
    std::rewind(file);
    bool ok = false;
    // Set in advance for the case that no row matches, and cleared once one does so that the
    // loader's own reason stands alone.
    error = path + ": not a " + ListOfFormats(false) + " image";
    for (const ImageFormat& format : kImageFormats) {
        if (format.recognise == nullptr || !format.recognise(magic, n)) continue;
        error.clear();
        ok = format.load(file, path, image, error);
        // No second format is tried after a failed load; the content already decided which one it
        // is.
        break;
    }
    std::fclose(file);
    return ok;
}

bool LoadMask(const std::string& path, std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& mask,
              std::string& error) {
    HostImage m;
    if (!LoadImage(path, m, error)) return false;
    if (m.width != width || m.height != height) {
        error = path + ": mask is " + std::to_string(m.width) + "x" + std::to_string(m.height) + ", the image is " +
                std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    if (m.colourChannels != 1 || m.hasAlpha || m.depth != 8) {
        error = path + ": the mask must be an 8-bit grey image";
        return false;
    }
    // Reached only after every check, so the caller's mask is left as it was on failure.
    mask = m.data;
    return true;
}

bool CheckOutputPath(const std::string& path, int depth, std::string& error) {
    const ImageFormat* format = FormatForOutput(path);
    if (format == nullptr) {
        error = path + ": output must end in " + ListOfFormats(true);
        return false;
    }
    // Only float images are restricted: 8 and 16-bit ones pass for every written format.
    if (depth == 32 && !format->holdsFloat) {
        error = path + ": " + format->name + " cannot hold 32-bit float samples; write a .tif";
        return false;
    }
    return CanWriteFileAt(path, error);
}

// Checks the path first, so the lookups by extension below cannot come back null. Formats written
// by rows share the ImageFileWriter path with callers that deliver rows while rendering.
bool SaveImage(const std::string& path, const HostImage& image, std::string& error) {
    if (!CheckOutputPath(path, image.depth, error)) return false;
    if (ImageFileWriter::WritesRows(path)) {
        ImageFileWriter writer;
        if (!writer.Start(path, image, error)) return false;
        // Stops feeding rows once the encoder has failed; Commit then returns false with the
        // reason.
        for (std::int32_t y = 0; y < image.height && !writer.Failed(); ++y)
            writer.Take(y, BorrowedRow(image.Sample(0, y, 0)));
        return writer.Commit(error);
    }
    TemporaryFile file;
    if (!file.CreateBeside(path, error)) return false;
    if (!FormatForOutput(path)->save(file, image, error)) {
        if (error.find(path) == std::string::npos) error = path + ": " + error;
        return false;
    }
    return file.Commit(path, error);
}

ImageFileWriter::ImageFileWriter() = default;

ImageFileWriter::~ImageFileWriter() {
    // The encoder goes before the stream it may still be writing to. The temporary file is a
    // member, so it is destroyed after both.
    encoder_.reset();
    if (stream_ != nullptr) std::fclose(stream_);
}

bool ImageFileWriter::WritesRows(const std::string& path) {
    const ImageFormat* format = FormatForOutput(path);
    return format != nullptr && format->start != nullptr;
}

// Any thread count of zero or below leaves the choice to WorkerCount.
bool ImageFileWriter::Start(const std::string& path, const HostImage& shape, std::string& error, int threads) {
    const ImageFormat* format = FormatForOutput(path);
    if (format == nullptr || format->start == nullptr) return error = path + ": not written row by row", false;
    path_ = path;
    if (!file_.CreateBeside(path, error)) return false;
    encoder_ = format->start(file_, stream_, shape, threads > 0 ? threads : WorkerCount(1 << 20, 0), error);
    // With no encoder the writer counts as failed: Take ignores rows and Commit refuses. A stream
    // that was already opened is closed by the destructor.
    if (encoder_ == nullptr) {
        if (error.find(path) == std::string::npos) error = path + ": " + error;
        return false;
    }
    return true;
}

void ImageFileWriter::Take(std::int32_t y, std::shared_ptr<const std::uint8_t[]> row) {
    if (encoder_ != nullptr) encoder_->Take(y, std::move(row));
}

bool ImageFileWriter::Failed() const { return encoder_ == nullptr || encoder_->Failed(); }

// The encoder is abandoned whether or not it could give the rows back, so no file can be expected
// from this writer afterwards; the answer is kept from before that.
bool ImageFileWriter::GiveBack(HostImage& image, std::int32_t rows) {
    const bool given = encoder_ != nullptr && encoder_->GiveBack(image, rows);
    Abandon();
    return given;
}

void ImageFileWriter::Abandon() {
    // Stops the encoder only; the stream and the temporary file stay until the writer is
    // destroyed.
    if (encoder_ != nullptr) encoder_->Abandon();
}

std::string ImageFileWriter::Error() const {
    const std::string why = encoder_ != nullptr ? encoder_->Error() : "not started";
    // The path is put in front only when the reason does not already contain it, so messages do
    // not name the file twice.
    return why.find(path_) == std::string::npos ? path_ + ": " + why : why;
}

// Finishes the encoder, destroys it, closes the stream and only then moves the file into place, so
// the target is never replaced by data still sitting in a buffer. The encoder is gone afterwards,
// so a second call reports "not started".
bool ImageFileWriter::Commit(std::string& error) {
    if (encoder_ == nullptr) return error = path_ + ": not started", false;
    std::string why;
    bool ok = encoder_->Finish(why);
    encoder_.reset();
    // A stream's last bytes go now: a full disk may say so here first.
    if (stream_ != nullptr) {
        const bool closed = std::fclose(stream_) == 0;
        // Cleared even when closing failed, since the stream is invalid either way and the
        // destructor would close it again.
        stream_ = nullptr;
        // An earlier encoder failure keeps its own reason; the close error is used only if
        // everything before it went well.
        if (!closed && ok) why = std::strerror(errno), ok = false;
    }
    if (!ok) {
        error = why.find(path_) == std::string::npos ? path_ + ": " + why : why;
        file_.Discard();
        return false;
    }
    return file_.Commit(path_, error);
}

}  // namespace orbivane::cli
