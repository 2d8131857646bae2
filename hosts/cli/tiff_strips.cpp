/*
 * Deflates the image band by band on the job threads and writes the results into one TIFF file as
 * raw strips. Start must come first: it opens the file and fixes the strip and band sizes that
 * Submit, Encode, Deliver and ReadBack count by. Submit then queues each band as a job, Encode
 * packs its strips without touching the file, and Deliver writes them. ReadBack undoes the packing
 * for rows already written, and End flushes and closes the file.
 */
#include "hosts/cli/tiff_strips.h"

#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

#include "settings/sixteen_bit_units.h"

namespace orbivane::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kBandBytes = 256 << 10;  // a band's strips hold about this much: a few per thread

void TiffSilent(const char*, const char*, va_list) {}

}  // namespace

// The strips of a band of rows as a job, and what they became.
struct TiffStream::Band {
    // Encode lets go of the rows once they are packed, and Deliver needs only the packed strips.
    std::vector<RowRef> rows;
    std::uint32_t firstStrip = 0;
    std::vector<Bytes> packed;
    bool ok = false;
};

TiffStream::TiffStream(const host::HostImage& shape, int threads) : RowEncoder("TIFF", shape, threads) {}

TiffStream::~TiffStream() {
    // Queued jobs hold this object and write through tif_, so they must stop before the file is
    // closed.
    StopJobs();
    if (tif_ != nullptr) TIFFClose(tif_);
}

bool TiffStream::Start(const std::string& path, std::string& error) {
    // The handlers are libtiff's global ones, so this silences it for the whole process; failures
    // are told through return values instead.
    TIFFSetErrorHandler(TiffSilent);
    TIFFSetWarningHandler(TiffSilent);
    // Mode "w" also lets ReadBack read the file, and it gives the file this machine's byte order,
    // which raw strips need because libtiff does not swap their samples.
    tif_ = TIFFOpen(path.c_str(), "w");
    if (!tif_) return error = "cannot create " + path, false;
    const host::HostImage& image = shape_;
    TIFF* tif = tif_;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(image.Planes()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(image.depth));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, image.depth == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, image.colourChannels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (image.hasAlpha) {
        const std::uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    // The default size depends on the width, samples and depth, so those fields are set before it
    // is asked for.
    rowsPerStrip_ = std::max<std::uint32_t>(1, TIFFDefaultStripSize(tif, 0));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip_);
    const std::size_t stripBytes = std::max<std::size_t>(1, rowsPerStrip_ * rowBytes_);
    // A band is a whole number of strips, so only the image's last strip can be short. With strips
    // of 2 rows of 3000 bytes, 262144 / 6000 gives 43 strips, a band of 86 rows.
    SetBandRows(rowsPerStrip_ * std::max<std::size_t>(1, kBandBytes / stripBytes));
    return true;
}

void TiffStream::Submit(std::vector<RowRef> rows, std::int32_t top) {
    auto band = std::make_shared<Band>();
    band->rows = std::move(rows);
    band->firstStrip = static_cast<std::uint32_t>(top) / rowsPerStrip_;
    const std::size_t bytes = band->rows.size() * rowBytes_;
    // Both steps share the band through the pointer, which keeps it alive until the later one is
    // done with it.
    jobs_.Add([this, band] { Encode(*band); }, [this, band] { Deliver(*band); }, bytes);
}

void TiffStream::Encode(Band& band) const {
    // Rounded up for a short last strip: 10 rows in strips of 4 make 3 strips, of 4, 4 and 2 rows.
    const std::size_t strips = (band.rows.size() + rowsPerStrip_ - 1) / rowsPerStrip_;
    band.packed.resize(strips);
    band.ok = true;
    Bytes raw;
    for (std::size_t strip = 0; strip < strips; ++strip) {
        const std::size_t first = strip * rowsPerStrip_;
        const std::size_t rows = std::min<std::size_t>(rowsPerStrip_, band.rows.size() - first);
        raw.resize(rows * rowBytes_);
        for (std::size_t r = 0; r < rows; ++r)
            std::memcpy(raw.data() + r * rowBytes_, band.rows[first + r].get(), rowBytes_);
        // The file's samples use the full 16-bit range; the conversion works on the copy, since
        // the rows themselves are shared and const.
        if (shape_.depth == 16) {
            auto* p = reinterpret_cast<std::uint16_t*>(raw.data());
            for (std::size_t i = 0; i < raw.size() / 2; ++i) p[i] = To65535(p[i]);
        }
        // With room for the worst case, compress2 cannot run out of output; it then sets size to
        // the bytes really used.
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        band.packed[strip].resize(size);
        const int result = compress2(band.packed[strip].data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                                     Z_DEFAULT_COMPRESSION);
        if (result == Z_MEM_ERROR) throw std::bad_alloc();
        band.packed[strip].resize(size);
        band.ok = band.ok && result == Z_OK;
    }
    // Swapping with an empty vector frees the references now, not when the band has been written.
    std::vector<RowRef>().swap(band.rows);
}

void TiffStream::Deliver(Band& band) {
    // After a failure the later bands are dropped, so nothing more is written and the first reason
    // stands.
    if (Failed()) return;
    if (!band.ok) return Fail("deflate failed");
    for (std::size_t i = 0; i < band.packed.size(); ++i) {
        const auto strip = static_cast<std::uint32_t>(band.firstStrip + i);
        // Cleared so that an old errno is not reported as the reason for this write.
        errno = 0;
        if (TIFFWriteRawStrip(tif_, strip, band.packed[i].data(), static_cast<tmsize_t>(band.packed[i].size())) < 0)
            return Fail(errno ? std::strerror(errno) : "write error",
                        " at row " + std::to_string(std::uint64_t{strip} * rowsPerStrip_));
        Bytes().swap(band.packed[i]);
    }
}

// The last strips and the directory are written here; a full disk shows now or not at all.
void TiffStream::End() {
    errno = 0;
    if (!TIFFFlush(tif_)) return Fail(errno ? std::strerror(errno) : "write error");
    TIFF* tif = tif_;
    // Cleared before closing so the destructor does not close the file again; if the flush failed,
    // the destructor still closes it.
    tif_ = nullptr;
    TIFFClose(tif);
}

// The rows of the strips written, read back from the file.
bool TiffStream::ReadBack(host::HostImage& image, std::int32_t rows) {
    const int fd = TIFFFileno(tif_);
    Bytes packed, raw;
    for (std::uint32_t strip = 0; static_cast<std::int64_t>(strip) * rowsPerStrip_ < rows; ++strip) {
        int bad = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif_, strip, &bad);
        const std::uint64_t count = TIFFGetStrileByteCountWithErr(tif_, strip, &bad);
        // A strip with no bytes recorded has not been written, so there is nothing to read back.
        if (bad || count == 0) return false;
        packed.resize(static_cast<std::size_t>(count));
        // pread leaves the file position alone, so libtiff's own writing is not disturbed.
        if (pread(fd, packed.data(), packed.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(count))
            return false;
        const std::int32_t first = static_cast<std::int32_t>(strip * rowsPerStrip_);
        // The last strip holds only what is left of the image: at height 10 with strips of 4,
        // strip 2 starts at row 8 and has 2 rows.
        const std::int32_t n = std::min<std::int32_t>(static_cast<std::int32_t>(rowsPerStrip_), shape_.height - first);
        raw.resize(static_cast<std::size_t>(n) * rowBytes_);
        uLongf size = static_cast<uLongf>(raw.size());
        if (uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
            size != raw.size())
            return false;
        if (shape_.depth == 16) {
            auto* p = reinterpret_cast<std::uint16_t*>(raw.data());
            for (std::size_t i = 0; i < raw.size() / 2; ++i) p[i] = From65535(p[i]);
        }
        // The whole strip had to be inflated, but only rows below the limit asked for are copied.
        for (std::int32_t r = 0; r < n && first + r < rows; ++r)
            std::memcpy(image.Sample(0, first + r, 0), raw.data() + static_cast<std::size_t>(r) * rowBytes_, rowBytes_);
    }
    return true;
}

}  // namespace orbivane::cli
