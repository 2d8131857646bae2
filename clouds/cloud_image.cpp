/*
 * Turns the bytes of a GIF or JPEG satellite picture into an 8-bit grey mask and packs it, with
 * its pyramid and the disk's bounds, into a CloudImage. ConvertCloudPicture picks the path from
 * the leading bytes. Both paths check the size before they allocate the mask, fill it through a
 * 256-entry table built with Leveled, and hand it to Finish; only the GIF path acts on the
 * source's Flags. Finish alone writes the caller's image, as its last step, so a conversion that
 * fails leaves it untouched. CloudInputOf then describes a finished image to a render by pointer,
 * without copying pixels.
 */
#include "clouds/cloud_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "clouds/gif_picture.h"
#include "procgen/build_pyramid.h"
#include "procgen/filter_kernel.h"
#include "procgen/jpeg_codec.h"

namespace orbivane {
namespace {

// A cloud mask being made: row-major bytes with the picture's size.
struct Mask {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> values;
    // No range check: values must already hold width x height bytes, and callers keep x and y
    // inside.
    std::uint8_t& at(std::int32_t x, std::int32_t y) {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// A level 0..255 through the source's low and high levels, clamped and rounded.
std::uint8_t Leveled(int level, const CloudSource& source) {
    // With levels 0.2 and 0.8, level 51 gives 0, 128 gives 128 and 204 gives 255. A low level
    // above the high one makes the range negative and so inverts the mask.
    float range = source.LevelHigh - source.LevelLow;
    // Equal levels would divide by zero; a range of 1 leaves a plain shift by LevelLow.
    if (range == 0.0f) range = 1.0f;
    const float v = std::clamp((static_cast<float>(level) / 255.0f - source.LevelLow) / range, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

// The sides come in as 64-bit values so that their product cannot overflow for any size a picture
// header can declare.
bool SizeAllowed(std::int64_t width, std::int64_t height, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "the picture has no pixels";
        return false;
    }
    // Both limits matter: 8192 x 4096 is exactly 2^25 pixels and passes, while 8192 x 8192 has
    // allowed sides but twice the pixels and is refused.
    if (width > kMostCloudSide || height > kMostCloudSide || width * height > kMaxCloudPixels) {
        error = "the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
        return false;
    }
    return true;
}

// The disk's bounding box in whole pixels, inside the picture.
void DiskBox(const float bounds[4], const Mask& mask, std::int32_t& x0, std::int32_t& x1, std::int32_t& y0,
             std::int32_t& y1) {
    // The limit itself is a possible result, since right and bottom are exclusive: a right bound
    // of 473 makes column 472 the last one. Clamping comes before the cast, so a bound far outside
    // the picture still converts.
    auto inside = [](float v, std::int32_t limit) {
        return static_cast<std::int32_t>(std::clamp(std::floor(v), 0.0f, static_cast<float>(limit)));
    };
    x0 = inside(bounds[0], mask.width);
    x1 = inside(bounds[1], mask.width);
    y0 = inside(bounds[2], mask.height);
    y1 = inside(bounds[3], mask.height);
}

// Overlay pixels (coastlines, grid lines drawn in the key colours) take the mean
// of their neighbours that are not overlay; a pixel with only overlay around it
// waits for a later pass. At most four passes.
void RemoveKeyPixels(const PalettePicture& picture, const CloudSource& source, const float bounds[4], Mask& mask) {
    std::int32_t x0, x1, y0, y1;
    DiskBox(bounds, mask, x0, x1, y0, y1);
    // An empty or reversed box has nothing to fill, and a negative w or h would turn into a huge
    // vector size below.
    if (x0 >= x1 || y0 >= y1) return;
    const std::int32_t w = x1 - x0, h = y1 - y0;
    std::vector<std::uint8_t> pending(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x) {
            const int index = picture.Index(x, y);
            // The test needs the palette index, because two entries with the same green look alike
            // in the mask. A key of -1 matches nothing, as indices run from 0 to 255.
            pending[static_cast<std::size_t>(y - y0) * w + (x - x0)] = index == source.KeyA || index == source.KeyB;
        }
    for (int pass = 0; pass < 4; ++pass) {
        // Neighbours are judged by this copy, so a pixel filled in this pass does not feed the
        // next one and the result does not depend on scan order. Each pass eats one pixel from
        // each side of a line, so four passes close a line up to eight pixels wide; what is left
        // keeps its levelled value.
        std::vector<std::uint8_t> before = pending;
        bool changed = false;
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x) {
                if (!before[static_cast<std::size_t>(y - y0) * w + (x - x0)]) continue;
                int sum = 0, count = 0;
                // The neighbourhood is cut at the box, so pixels outside the disk's bounds never
                // bleed into it. The centre pixel is still marked in the copy and drops out by
                // itself.
                for (std::int32_t ny = std::max(y - 1, y0); ny <= std::min(y + 1, y1 - 1); ++ny)
                    for (std::int32_t nx = std::max(x - 1, x0); nx <= std::min(x + 1, x1 - 1); ++nx) {
                        if (before[static_cast<std::size_t>(ny - y0) * w + (nx - x0)]) continue;
                        sum += mask.at(nx, ny);
                        ++count;
                    }
                if (count == 0) continue;
                // Adding half the count rounds to nearest: neighbours 10 and 11 give (21 + 1) / 2
                // = 11.
                mask.at(x, y) = static_cast<std::uint8_t>((sum + count / 2) / count);
                pending[static_cast<std::size_t>(y - y0) * w + (x - x0)] = 0;
                changed = true;
            }
        if (!changed) break;
    }
}

// The disk measured from the picture: from each edge inward, the first column
// (row) with at least 5 pixels below the threshold. Bounds stay as they were
// when no column or row has that many.
void MeasureDisk(const Mask& mask, float threshold, float bounds[4]) {
    // The threshold is put on the mask's own 0..255 scale, after levelling: 0.5 becomes 127.5,
    // rounds to 128, and values up to 127 count.
    const int level = static_cast<int>(std::lround(threshold * 255.0f));
    std::vector<std::int32_t> columns(static_cast<std::size_t>(mask.width)),
        rows(static_cast<std::size_t>(mask.height));
    for (std::int32_t y = 0; y < mask.height; ++y)
        for (std::int32_t x = 0; x < mask.width; ++x)
            if (mask.values[static_cast<std::size_t>(y) * mask.width + x] < level) {
                ++columns[static_cast<std::size_t>(x)];
                ++rows[static_cast<std::size_t>(y)];
            }
    auto first = [](const std::vector<std::int32_t>& counts) {
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i] >= 5) return static_cast<std::int32_t>(i);
        return std::int32_t{-1};
    };
    auto last = [](const std::vector<std::int32_t>& counts) {
        for (std::size_t i = counts.size(); i-- > 0;)
            if (counts[i] >= 5) return static_cast<std::int32_t>(i);
        return std::int32_t{-1};
    };
    const std::int32_t left = first(columns), top = first(rows);
    // Both directions must succeed before a bound is written. Five dark pixels in a single column
    // qualify that column but no row, so the bounds stay. Once first has found an entry, last
    // finds one too and needs no test.
    if (left < 0 || top < 0) return;
    bounds[0] = static_cast<float>(left);
    // One past the last qualifying column, to keep the right bound exclusive; the bottom follows
    // the same rule.
    bounds[1] = static_cast<float>(last(columns) + 1);
    bounds[2] = static_cast<float>(top);
    bounds[3] = static_cast<float>(last(rows) + 1);
}

// Level 0 from the mask, the pyramid, and the bounds in both forms.
bool Finish(const Mask& mask, const float bounds[4], CloudImage& clouds, std::string& error) {
    if (!DiskBoundsPlausible(bounds)) {
        error = "the source's disk bounds are out of range";
        return false;
    }
    // Everything is built in a local image, so running out of memory halfway costs the caller
    // nothing.
    CloudImage made;
    if (!CreateImage(made.image, mask.width, mask.height, kGrey8, kClamp)) {
        error = "no memory for a " + std::to_string(mask.width) + " x " + std::to_string(mask.height) + " cloud image";
        return false;
    }
    for (std::int32_t y = 0; y < mask.height; ++y)
        for (std::int32_t x = 0; x < mask.width; ++x)
            *PixelAddress(made.image, x, y, 0) = mask.values[static_cast<std::size_t>(y) * mask.width + x];
    // Level 0 must be filled before this call, since the coarser levels are made from it.
    if (!IsOk(BuildPyramid(made.image, 0))) {
        error = "no memory for the levels of a " + std::to_string(mask.width) + " x " + std::to_string(mask.height) +
                " cloud image";
        return false;
    }
    made.image.kernel = &SharedFilterKernel();
    made.image.loaded = true;
    for (int i = 0; i < 4; ++i) made.bounds[i] = bounds[i];
    made.normalisedBounds[0] = bounds[0] / static_cast<float>(mask.width);
    made.normalisedBounds[1] = bounds[1] / static_cast<float>(mask.width);
    made.normalisedBounds[2] = bounds[2] / static_cast<float>(mask.height);
    made.normalisedBounds[3] = bounds[3] / static_cast<float>(mask.height);
    // The conversion does not know its source's index, so the number already in the caller's image
    // is carried over the replacement.
    made.sourceIndex = clouds.sourceIndex;
    made.loaded = true;
    clouds = std::move(made);
    return true;
}

bool IsGif(const std::uint8_t* data, std::size_t size) {
    // Only the three letters are compared, so both GIF versions pass; the six bytes asked for
    // cover the signature with its version.
    return size >= 6 && std::equal(data, data + 3, reinterpret_cast<const std::uint8_t*>("GIF"));
}
bool IsJpeg(const std::uint8_t* data, std::size_t size) { return size >= 3 && data[0] == 0xFF && data[1] == 0xD8; }

}  // namespace

bool ConvertGifClouds(const std::uint8_t* data, std::size_t size, const CloudSource& source, CloudImage& clouds,
                      std::string& error) {
    // Ten bytes are the least that hold the screen size read below, two little-endian 16-bit
    // numbers at offsets 6 and 8.
    if (!IsGif(data, size) || size < 10 || size > static_cast<std::size_t>(INT32_MAX)) {
        error = "not a GIF picture";
        return false;
    }
    // The logical screen's size, checked before libgd allocates anything.
    if (!SizeAllowed(data[6] | data[7] << 8, data[8] | data[9] << 8, error)) return false;
    if (!GifImageComplete(data, size)) {
        error = "the GIF picture is truncated or corrupt";
        return false;
    }
    PalettePicture picture;
    if (!DecodeGifPicture(data, size, picture, error)) return false;
    Mask mask;
    mask.width = picture.width;
    mask.height = picture.height;
    // The mask is allocated from the decoded size, so that size has to pass the limits as well as
    // the one in the header.
    if (!SizeAllowed(mask.width, mask.height, error)) return false;
    mask.values.resize(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height));
    std::uint8_t levels[256];
    // Levelling is done once per palette entry, which leaves a single lookup per pixel.
    for (int i = 0; i < 256; ++i) levels[i] = Leveled(picture.green[i], source);
    for (std::int32_t y = 0; y < mask.height; ++y)
        for (std::int32_t x = 0; x < mask.width; ++x) mask.at(x, y) = levels[picture.Index(x, y)];

    float bounds[4] = {source.DiskLeft, source.DiskRight, source.DiskTop, source.DiskBottom};
    // The order matters: overlay pixels are filled first, so MeasureDisk counts the filled values
    // and not the lines. The fill works inside the source's own bounds, and the re-measured ones
    // reach only Finish.
    if (source.Flags & 1) RemoveKeyPixels(picture, source, bounds, mask);
    if (source.Flags & 2) MeasureDisk(mask, source.Threshold, bounds);
    return Finish(mask, bounds, clouds, error);
}

bool ConvertJpegClouds(const std::uint8_t* data, std::size_t size, const CloudSource& source, CloudImage& clouds,
                       std::string& error, const std::function<bool()>& keepGoing) {
    const JpegProbe probe = ProbeJpegData(data, size);
    if (probe.status != kJpegProbeOk || probe.width == 0 || probe.height == 0) {
        error = "not a JPEG picture";
        return false;
    }
    // The probe reads the size without decoding, so an oversized picture is refused before the
    // mask is allocated.
    if (!SizeAllowed(probe.width, probe.height, error)) return false;
    if (probe.components != 1 && probe.components != 3) {
        error = "the JPEG picture is neither grey nor colour (" + std::to_string(probe.components) + " components)";
        return false;
    }
    Mask mask;
    mask.width = probe.width;
    mask.height = probe.height;
    mask.values.resize(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height));
    std::uint8_t levels[256];
    for (int i = 0; i < 256; ++i) levels[i] = Leveled(i, source);
    // One decode: each row straight into the mask, grey taken as the three equal channels it stands for.
    const auto takeRow = [&](std::int32_t y, const std::uint8_t* p, std::int32_t width, int components) {
        // The mask has the probed size; rows and columns beyond it are dropped so that nothing is
        // written outside.
        if (y >= mask.height) return;
        width = std::min(width, mask.width);
        for (std::int32_t x = 0; x < width; ++x, p += components) {
            const int r = p[0], g = components == 3 ? p[1] : r, b = components == 3 ? p[2] : r;
            // The weights add up to 255, so the largest sum, 65025, shifts down to 254 and the
            // index stays inside the table.
            mask.at(x, y) = levels[(77 * r + 150 * g + 28 * b) >> 8];
        }
    };
    long warnings = 0;
    switch (ReadJpegRows(data, size, takeRow, keepGoing, &warnings)) {
        case kJpegOk:
            // A decode that finished with warnings falls through to the error below and is refused
            // like a corrupt one.
            if (warnings == 0) break;
            [[fallthrough]];
        default: error = "the JPEG picture is truncated or corrupt"; return false;
        case kJpegTooManyScans:
            error = "the JPEG picture has more than " + std::to_string(kMostJpegScans) + " scans";
            return false;
        case kJpegCancelled: error = "cancelled while converting the picture"; return false;
    }
    const float bounds[4] = {source.DiskLeft, source.DiskRight, source.DiskTop, source.DiskBottom};
    return Finish(mask, bounds, clouds, error);
}

bool ConvertCloudPicture(const std::uint8_t* data, std::size_t size, const CloudSource& source, CloudImage& clouds,
                         std::string& error, const std::function<bool()>& keepGoing) {
    // The bytes decide, not the source's SourceClass, so a server that changes its format is still
    // read.
    if (IsGif(data, size)) return ConvertGifClouds(data, size, source, clouds, error);
    if (IsJpeg(data, size)) return ConvertJpegClouds(data, size, source, clouds, error, keepGoing);
    error = "neither a GIF nor a JPEG picture";
    return false;
}

bool DiskBoundsPlausible(const float bounds[4]) {
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(bounds[i]) <= kMostDiskBound)) return false;  // false for not-a-number too
    return true;
}

namespace {

// How many pixels an image's LZW codes give (up to `wanted`), from its
// minimum code size and its data sub-blocks' bytes; -1 when a code is one no
// decoder could have made. Only the lengths of the table's strings are kept.
std::int64_t LzwPixelCount(int minimumCodeSize, const std::vector<std::uint8_t>& bytes, std::int64_t wanted) {
    // Codes start one bit wider than this and may not exceed 12 bits, hence the upper end of 11.
    if (minimumCodeSize < 2 || minimumCodeSize > 11) return -1;
    const int clear = 1 << minimumCodeSize, end = clear + 1;
    // Pixel codes stand for one pixel each and keep that length. Entries left from before a clear
    // are not read again, because a code above next is refused and the lower ones have been
    // rewritten by then.
    std::vector<std::uint32_t> length(4096, 1);
    int size = minimumCodeSize + 1, next = clear + 2, previous = -1;
    std::int64_t pixels = 0;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const std::uint8_t byte : bytes) {
        // Codes are packed lowest bit first. At most 11 bits are left over from the codes before,
        // so 19 is the most the buffer holds.
        buffer |= static_cast<std::uint32_t>(byte) << bits;
        bits += 8;
        while (bits >= size) {
            const int code = static_cast<int>(buffer & ((1u << size) - 1));
            buffer >>= size;
            bits -= size;
            if (code == clear) {
                size = minimumCodeSize + 1;
                next = clear + 2;
                previous = -1;
                continue;
            }
            if (code == end) return pixels;
            if (previous < 0) {
                if (code >= clear) return -1;  // the first code after a clear is a pixel
                pixels += 1;
            } else {
                if (code > next) return -1;
                const std::uint32_t added = length[static_cast<std::size_t>(previous)] + 1;
                // A code equal to next names the entry being made right now: the previous string
                // plus its own first pixel. With a minimum size of 2, codes 4, 1, 6, 6 clear the
                // table, then give 1, 2 and 2 pixels, 5 in all.
                pixels += code == next ? added : length[static_cast<std::size_t>(code)];
                // A full table stops growing and codes stay 12 bits wide until a clear. In the
                // example above, next reaches 8 after the last code, so the following one is read
                // with 4 bits.
                if (next < 4096) {
                    length[static_cast<std::size_t>(next)] = added;
                    ++next;
                    if (next == (1 << size) && size < 12) ++size;
                }
            }
            previous = code;
            // Enough pixels settle the question, so anything after them is not examined.
            if (pixels >= wanted) return pixels;
        }
    }
    // A missing end code is no error here; the caller compares the count.
    return pixels;
}

}  // namespace

bool GifImageComplete(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 13;  // header and logical screen descriptor
    if (size < at) return false;
    // The low three bits give the table's size: 0 means 2 colours in 6 bytes, 7 means 256 in 768.
    // A table that runs past the data ends the loop below at once.
    if (data[10] & 0x80) at += 3u * (2u << (data[10] & 7));  // global colour table
    // Data sub-blocks from `at` to their zero-length terminator, their bytes
    // kept when asked; false when cut off.
    const auto readBlocks = [&](std::vector<std::uint8_t>* kept) {
        while (at < size) {
            const std::size_t length = data[at++];
            if (length == 0) return true;
            // A block that is cut off is not copied; at then passes the end and the loop returns
            // false.
            if (kept != nullptr && at + length <= size) kept->insert(kept->end(), data + at, data + at + length);
            at += length;
        }
        return false;
    };
    while (at < size) {
        const std::uint8_t kind = data[at++];
        if (kind == 0x21) {  // an extension: its label, then sub-blocks
            if (++at > size || !readBlocks(nullptr)) return false;
        } else if (kind == 0x2C) {  // the image: descriptor, local colour table, code size, sub-blocks
            if (at + 9 > size) return false;
            // The product is taken in 64 bits, as 65535 x 65535 does not fit an int.
            const std::int64_t pixels =
                static_cast<std::int64_t>(data[at + 4] | data[at + 5] << 8) * (data[at + 6] | data[at + 7] << 8);
            const std::uint8_t flags = data[at + 8];
            at += 9;
            if (flags & 0x80) at += 3u * (2u << (flags & 7));
            if (at >= size) return false;
            const int codeSize = data[at++];
            std::vector<std::uint8_t> codes;
            // Every pixel of the image must come out of its codes: data that stops short is no picture.
            return readBlocks(&codes) && LzwPixelCount(codeSize, codes, pixels) >= pixels;
        } else {
            return false;  // the trailer or anything else before an image: no image
        }
    }
    return false;
}

CloudImageInput CloudInputOf(const CloudImage& clouds) {
    CloudImageInput input;
    if (!clouds.loaded) return input;
    // The pointer is borrowed: clouds must outlive the input and not be replaced while it is in
    // use.
    input.image = &clouds.image;
    input.levels = clouds.image.coarsestLevel;
    input.discSize = clouds.bounds[1] - clouds.bounds[0];
    // Offset and scale are the disk's near edge and extent as fractions of the picture: bounds 1
    // to 473 in a width of 512 give 0.002 and 0.922.
    input.offsetX = clouds.normalisedBounds[0];
    input.scaleX = clouds.normalisedBounds[1] - clouds.normalisedBounds[0];
    input.offsetY = clouds.normalisedBounds[2];
    input.scaleY = clouds.normalisedBounds[3] - clouds.normalisedBounds[2];
    return input;
}

}  // namespace orbivane
