#include "hosts/cli/tiff_strips.h"

#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "hosts/cli/ordered_jobs.h"
#include "settings/sixteen_bit_units.h"

namespace orbivane::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using RowRef = std::shared_ptr<const std::uint8_t[]>;

constexpr std::size_t kBandBytes = 256 << 10;   // a band's strips hold about this much: a few per thread
constexpr std::size_t kQueuedBytes = 32 << 20;  // rows waiting for the encoder, at most about

void TiffSilent(const char*, const char*, va_list) {}

// The strips of a band of rows as a job, and what they became.
struct Band {
    std::vector<RowRef> rows;
    std::uint32_t firstStrip = 0;
    std::vector<Bytes> packed;
    bool ok = false;
};

}  // namespace

struct TiffStream::State {
    host::HostImage shape;
    std::size_t rowBytes;
    TIFF* tif = nullptr;
    std::uint32_t rowsPerStrip = 1;
    std::size_t bandRows = 1;
    OrderedJobs jobs;
    std::vector<RowRef> pending;  // rows taken and not yet in a band
    std::int32_t top = 0;         // the first pending row
    std::int32_t taken = 0;
    bool stopped = false;
    std::atomic<bool> failed{false};
    mutable std::mutex errorLock;
    std::string error;

    State(const host::HostImage& s, int threads)
        : shape(host::ShapeOf(s)), rowBytes(s.RowBytes()), jobs(threads, kQueuedBytes) {}
    ~State() {
        if (tif != nullptr) TIFFClose(tif);
    }

    void Fail(const std::string& why) {
        const std::lock_guard<std::mutex> lock(errorLock);
        if (!failed) error = "TIFF write failed" + why;
        failed = true;
    }
    void Submit();
    void Encode(Band& band) const;
    void Deliver(Band& band);
    bool ReadBack(host::HostImage& image, std::int32_t rows);
};

void TiffStream::State::Submit() {
    if (pending.empty()) return;
    auto band = std::make_shared<Band>();
    band->rows.swap(pending);
    band->firstStrip = static_cast<std::uint32_t>(top) / rowsPerStrip;
    const std::size_t bytes = band->rows.size() * rowBytes;
    top += static_cast<std::int32_t>(band->rows.size());
    jobs.Add([this, band] { Encode(*band); }, [this, band] { Deliver(*band); }, bytes);
}

void TiffStream::State::Encode(Band& band) const {
    const std::size_t strips = (band.rows.size() + rowsPerStrip - 1) / rowsPerStrip;
    band.packed.resize(strips);
    band.ok = true;
    Bytes raw;
    for (std::size_t strip = 0; strip < strips; ++strip) {
        const std::size_t first = strip * rowsPerStrip;
        const std::size_t rows = std::min<std::size_t>(rowsPerStrip, band.rows.size() - first);
        raw.resize(rows * rowBytes);
        for (std::size_t r = 0; r < rows; ++r)
            std::memcpy(raw.data() + r * rowBytes, band.rows[first + r].get(), rowBytes);
        if (shape.depth == 16) {
            auto* p = reinterpret_cast<std::uint16_t*>(raw.data());
            for (std::size_t i = 0; i < raw.size() / 2; ++i) p[i] = To65535(p[i]);
        }
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        band.packed[strip].resize(size);
        const int result = compress2(band.packed[strip].data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                                     Z_DEFAULT_COMPRESSION);
        if (result == Z_MEM_ERROR) throw std::bad_alloc();
        band.packed[strip].resize(size);
        band.ok = band.ok && result == Z_OK;
    }
    std::vector<RowRef>().swap(band.rows);
}

void TiffStream::State::Deliver(Band& band) {
    if (failed) return;
    if (!band.ok) return Fail(" (deflate failed)");
    for (std::size_t i = 0; i < band.packed.size(); ++i) {
        const auto strip = static_cast<std::uint32_t>(band.firstStrip + i);
        errno = 0;
        if (TIFFWriteRawStrip(tif, strip, band.packed[i].data(), static_cast<tmsize_t>(band.packed[i].size())) < 0) {
            return Fail(" at row " + std::to_string(std::uint64_t{strip} * rowsPerStrip) + " (" +
                        (errno ? std::strerror(errno) : "write error") + ")");
        }
        Bytes().swap(band.packed[i]);
    }
}

// The rows of the strips written, read back from the file.
bool TiffStream::State::ReadBack(host::HostImage& image, std::int32_t rows) {
    const int fd = TIFFFileno(tif);
    Bytes packed, raw;
    for (std::uint32_t strip = 0; static_cast<std::int64_t>(strip) * rowsPerStrip < rows; ++strip) {
        int bad = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, strip, &bad);
        const std::uint64_t count = TIFFGetStrileByteCountWithErr(tif, strip, &bad);
        if (bad || count == 0) return false;
        packed.resize(static_cast<std::size_t>(count));
        if (pread(fd, packed.data(), packed.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(count))
            return false;
        const std::int32_t first = static_cast<std::int32_t>(strip * rowsPerStrip);
        const std::int32_t n = std::min<std::int32_t>(static_cast<std::int32_t>(rowsPerStrip), shape.height - first);
        raw.resize(static_cast<std::size_t>(n) * rowBytes);
        uLongf size = static_cast<uLongf>(raw.size());
        if (uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
            size != raw.size())
            return false;
        if (shape.depth == 16) {
            auto* p = reinterpret_cast<std::uint16_t*>(raw.data());
            for (std::size_t i = 0; i < raw.size() / 2; ++i) p[i] = From65535(p[i]);
        }
        for (std::int32_t r = 0; r < n && first + r < rows; ++r)
            std::memcpy(image.Sample(0, first + r, 0), raw.data() + static_cast<std::size_t>(r) * rowBytes, rowBytes);
    }
    return true;
}

TiffStream::TiffStream(const host::HostImage& shape, int threads) : state_(std::make_unique<State>(shape, threads)) {}

TiffStream::~TiffStream() { state_->jobs.Stop(); }

bool TiffStream::Start(const std::string& path, std::string& error) {
    State& s = *state_;
    TIFFSetErrorHandler(TiffSilent);
    TIFFSetWarningHandler(TiffSilent);
    s.tif = TIFFOpen(path.c_str(), "w");
    if (!s.tif) return error = "cannot create " + path, false;
    const host::HostImage& image = s.shape;
    TIFF* tif = s.tif;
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
    s.rowsPerStrip = std::max<std::uint32_t>(1, TIFFDefaultStripSize(tif, 0));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
    const std::size_t stripBytes = std::max<std::size_t>(1, s.rowsPerStrip * s.rowBytes);
    s.bandRows = s.rowsPerStrip * std::max<std::size_t>(1, kBandBytes / stripBytes);
    return true;
}

void TiffStream::Take(std::int32_t y, std::shared_ptr<const std::uint8_t[]> row) {
    State& s = *state_;
    if (s.stopped || s.failed || s.tif == nullptr) return;
    if (y != s.taken) return s.Fail(" (row " + std::to_string(y) + " came out of order)");
    ++s.taken;
    try {
        s.pending.push_back(std::move(row));
        if (s.pending.size() >= s.bandRows || s.taken == s.shape.height) s.Submit();
    } catch (const std::bad_alloc&) {
        s.Fail(" (out of memory)");
    }
    if (s.jobs.Failed()) s.Fail(" (out of memory)");
}

bool TiffStream::Failed() const { return state_->failed; }

std::string TiffStream::Error() const {
    const std::lock_guard<std::mutex> lock(state_->errorLock);
    return state_->error;
}

bool TiffStream::GiveBack(host::HostImage& image, std::int32_t rows) {
    State& s = *state_;
    s.jobs.Wait();
    s.stopped = true;
    if (s.failed || s.jobs.Failed() || rows > s.taken || s.tif == nullptr) return false;
    for (std::int32_t y = s.top; y < rows; ++y)
        std::memcpy(image.Sample(0, y, 0), s.pending[static_cast<std::size_t>(y - s.top)].get(), s.rowBytes);
    s.pending.clear();
    bool read = false;
    try {
        read = s.ReadBack(image, std::min(rows, s.top));
    } catch (const std::bad_alloc&) {
    }
    if (!read) s.Fail(" (the rows written could not be read back)");
    return read;
}

void TiffStream::Abandon() {
    State& s = *state_;
    s.jobs.Stop();
    s.stopped = true;
    s.pending.clear();
}

bool TiffStream::Finish(std::string& error) {
    State& s = *state_;
    if (!s.failed && !s.stopped && s.taken != s.shape.height) s.Fail(" (not every row arrived)");
    s.jobs.Wait();
    if (s.jobs.Failed()) s.Fail(" (out of memory)");
    // The last strips and the directory are written here; a full disk shows now or not at all.
    errno = 0;
    if (!s.failed && !TIFFFlush(s.tif))
        s.Fail(std::string(" (") + (errno ? std::strerror(errno) : "write error") + ")");
    if (s.failed) return error = Error(), false;
    TIFF* tif = s.tif;
    s.tif = nullptr;
    TIFFClose(tif);
    return true;
}

}  // namespace orbivane::cli
