#include "hosts/cli/png_bands.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "settings/sixteen_bit_units.h"

namespace orbivane::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kWindow = 32768;          // deflate's history: a band's dictionary
constexpr std::size_t kChunkBytes = 1 << 20;    // IDAT chunks of at most this much
constexpr std::size_t kBandBytes = 256 << 10;   // a band's rows hold about this much: a few per thread
constexpr std::size_t kQueuedBytes = 32 << 20;  // rows waiting for the encoder, at most about
constexpr int kLevel = 3;  // about half the encoding time of the default level, files a few per cent larger

void Put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void PutChunk(Bytes& out, const char type[4], const std::uint8_t* data, std::size_t size) {
    Put32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(size + 4));
    Put32(out, static_cast<std::uint32_t>(crc));
}

// A row's bytes as the file holds them: 16-bit samples in 0..65535, big-endian.
void FileRow(const std::uint8_t* in, std::size_t bytes, int depth, std::uint8_t* out) {
    if (depth == 8) {
        std::memcpy(out, in, bytes);
        return;
    }
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight samples at once: To65535 of v (at most 32768) is 2v, less 1 above 16384.
    const __m128i most = _mm_set1_epi16(static_cast<short>(32768)), past = _mm_set1_epi16(16383);
    for (; i + 16 <= bytes; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        v = _mm_sub_epi16(v, _mm_subs_epu16(v, most));  // at most 32768
        const __m128i w = _mm_sub_epi16(_mm_slli_epi16(v, 1), _mm_srli_epi16(_mm_add_epi16(v, past), 15));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8)));
    }
#endif
    for (; i < bytes; i += 2) {
        std::uint16_t v = 0;
        std::memcpy(&v, in + i, 2);
        const std::uint16_t w = To65535(v);
        out[i] = static_cast<std::uint8_t>(w >> 8);
        out[i + 1] = static_cast<std::uint8_t>(w & 0xFF);
    }
}

// And back: the file's row in the host's units.
void HostRow(const std::uint8_t* in, std::size_t bytes, int depth, std::uint8_t* out) {
    if (depth == 8) {
        std::memcpy(out, in, bytes);
        return;
    }
    for (std::size_t i = 0; i < bytes; i += 2) {
        const std::uint16_t v = From65535(static_cast<std::uint32_t>(in[i]) << 8 | in[i + 1]);
        std::memcpy(out + i, &v, 2);
    }
}

// A filtered byte's cost, taken as signed: its size.
inline unsigned Cost(std::uint8_t v) { return v < 128 ? v : 256u - v; }

// The byte a filter predicts from the byte to the left (a) and the one above (b).
inline unsigned Predicted(int filter, unsigned a, unsigned b) {
    switch (filter) {
        case 1: return a;
        case 2: return b;
        case 3: return (a + b) >> 1;
        default: return 0;
    }
}

#if defined(__SSE2__)
// Sixteen bytes filtered four ways at once: none, sub, up, average.
struct Filtered16 {
    __m128i v[4];
};
inline Filtered16 Filter16(const std::uint8_t* row, const std::uint8_t* above, std::size_t i, std::size_t bpp) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - bpp));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
    // (a + b) >> 1 from the rounded-up average.
    const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
    return Filtered16{{x, _mm_sub_epi8(x, a), _mm_sub_epi8(x, b), _mm_sub_epi8(x, average)}};
}
#endif

// The sums of the filtered bytes' costs for none, sub, up and average.
void FilterCosts(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t bpp,
                 std::uint64_t cost[4]) {
    std::size_t i = 0;
    const auto scalar = [&](std::size_t end) {
        for (; i < end; ++i) {
            const unsigned a = i >= bpp ? row[i - bpp] : 0, b = above[i];
            for (int f = 0; f < 4; ++f) cost[f] += Cost(static_cast<std::uint8_t>(row[i] - Predicted(f, a, b)));
        }
    };
    scalar(std::min(bpp, bytes));
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i sums[4] = {zero, zero, zero, zero};
    for (; i + 16 <= bytes; i += 16) {
        const Filtered16 d = Filter16(row, above, i, bpp);
        for (int f = 0; f < 4; ++f) {
            const __m128i size = _mm_min_epu8(d.v[f], _mm_sub_epi8(zero, d.v[f]));
            sums[f] = _mm_add_epi64(sums[f], _mm_sad_epu8(size, zero));
        }
    }
    for (int f = 0; f < 4; ++f) {
        std::uint64_t lanes[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums[f]);
        cost[f] += lanes[0] + lanes[1];
    }
#endif
    scalar(bytes);
}

// The row filtered by `filter`, its filter byte first.
void ApplyFilter(int filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t bpp,
                 std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(filter);
    ++out;
    std::size_t i = 0;
    const auto scalar = [&](std::size_t end) {
        for (; i < end; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - Predicted(filter, i >= bpp ? row[i - bpp] : 0, above[i]));
    };
    scalar(std::min(bpp, bytes));
#if defined(__SSE2__)
    for (; i + 16 <= bytes; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Filter16(row, above, i, bpp).v[filter]);
#endif
    scalar(bytes);
}

// The row filtered (its filter byte first) by whichever of none, sub, up and
// average gives the smallest sum of filtered bytes taken as signed: the
// adaptive writer's choice. Paeth, the dearest to try, is left out: on
// planets and their maps the files came out no larger without it. The first
// row's `above` is a row of zeros.
void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t bpp,
               std::uint8_t* out) {
    std::uint64_t cost[4] = {0, 0, 0, 0};
    FilterCosts(row, above, bytes, bpp, cost);
    int best = 0;
    for (int f = 1; f < 4; ++f)
        if (cost[f] < cost[best]) best = f;
    ApplyFilter(best, row, above, bytes, bpp, out);
}

// Undoes a row's filter (any of the five) in place, given the row above as it was.
bool Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t bpp) {
    if (filter > 4) return false;
    for (std::size_t i = 0; i < bytes; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
        int predicted = filter == 4 ? 0 : static_cast<int>(Predicted(filter, static_cast<unsigned>(a), b));
        if (filter == 4) {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            predicted = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
        }
        row[i] = static_cast<std::uint8_t>(row[i] + predicted);
    }
    return true;
}

// Deflates `size` bytes as raw deflate; the bytes before `data` (up to a
// window of them) are the stream's dictionary, as they are the decoder's history.
bool DeflateBand(const std::uint8_t* data, std::size_t size, std::size_t history, bool last, Bytes& out) {
    out.resize(compressBound(static_cast<uLong>(size)) + 64);  // before the stream holds memory
    z_stream z{};
    const int started = deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_FILTERED);
    if (started == Z_MEM_ERROR) throw std::bad_alloc();
    if (started != Z_OK) return false;
    const std::size_t dictionary = std::min(history, kWindow);
    if (dictionary > 0 && deflateSetDictionary(&z, data - dictionary, static_cast<uInt>(dictionary)) != Z_OK) {
        deflateEnd(&z);
        return false;
    }
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // A band that is not the last ends with a sync flush: whole bytes, the stream still open.
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return ok;
}

}  // namespace

// A band of rows as a job: the rows before it that its dictionary comes
// from (and the one above those), its own rows, and what they became.
struct PngStream::Band {
    std::vector<RowRef> rows;
    std::size_t history = 0;  // rows before the band's own
    std::int32_t top = 0;     // the band's first row
    bool last = false;
    Bytes compressed;
    uLong adler = 1;
    std::size_t size = 0;  // its filtered bytes
    bool ok = false;
};

PngStream::PngStream(std::FILE* file, const host::HostImage& shape, int threads)
    : RowEncoder("PNG", shape, threads),
      file_(file),
      stride_(rowBytes_ + 1),
      bpp_(static_cast<std::size_t>(shape.Planes() * shape.SampleBytes())),
      historyRows_((kWindow + stride_ - 1) / stride_) {
    SetBandRows((kBandBytes + stride_ - 1) / stride_);
}

bool PngStream::Start(std::string& error) {
    if (shape_.width <= 0 || shape_.height <= 0 || rowBytes_ > (std::size_t{1} << 31) / 2)
        return error = "PNG write failed (an image of no size or too wide)", false;
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32(header, static_cast<std::uint32_t>(shape_.width));
    Put32(header, static_cast<std::uint32_t>(shape_.height));
    const int type = shape_.colourChannels == 3 ? (shape_.hasAlpha ? 6 : 2) : (shape_.hasAlpha ? 4 : 0);
    header.insert(header.end(), {static_cast<std::uint8_t>(shape_.depth), static_cast<std::uint8_t>(type), 0, 0, 0});
    PutChunk(out, "IHDR", header.data(), header.size());
    if (!Write(out)) return error = Error(), false;
    return true;
}

bool PngStream::Write(const Bytes& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return true;
    Fail(std::strerror(errno));
    return false;
}

void PngStream::Submit(std::vector<RowRef> rows, std::int32_t top) {
    auto band = std::make_shared<Band>();
    band->history = history_.size();
    band->top = top;
    band->last = top + static_cast<std::int32_t>(rows.size()) == shape_.height;
    const std::size_t bytes = rows.size() * rowBytes_;
    band->rows.reserve(history_.size() + rows.size());
    band->rows.insert(band->rows.end(), history_.begin(), history_.end());
    band->rows.insert(band->rows.end(), rows.begin(), rows.end());
    // The next band's dictionary: the last rows of this one (and one above them to filter the first).
    const std::size_t keep = std::min(band->rows.size(), historyRows_ + 1);
    history_.assign(band->rows.end() - static_cast<std::ptrdiff_t>(keep), band->rows.end());
    jobs_.Add([this, band] { Encode(*band); }, [this, band] { Deliver(*band); }, bytes);
}

void PngStream::Encode(Band& band) const {
    // Rows filtered: all but a first row that is only the one above the rest.
    const std::int32_t first = band.top - static_cast<std::int32_t>(band.history);
    const std::size_t start = first == 0 ? 0 : 1;
    Bytes filtered((band.rows.size() - start) * stride_), row(rowBytes_), above(rowBytes_);
    if (start == 1) FileRow(band.rows[0].get(), rowBytes_, shape_.depth, above.data());
    for (std::size_t i = start; i < band.rows.size(); ++i) {
        FileRow(band.rows[i].get(), rowBytes_, shape_.depth, row.data());
        FilterRow(row.data(), above.data(), rowBytes_, bpp_, &filtered[(i - start) * stride_]);
        std::swap(row, above);
    }
    std::vector<RowRef>().swap(band.rows);  // the rows go as soon as they are filtered
    const std::size_t begin = (band.history - start) * stride_;
    band.size = filtered.size() - begin;
    band.ok = DeflateBand(filtered.data() + begin, band.size, begin, band.last, band.compressed);
    band.adler = adler32(1L, filtered.data() + begin, static_cast<uInt>(band.size));
}

void PngStream::Deliver(Band& band) {
    if (Failed()) return;
    if (!band.ok) return Fail("deflate failed");
    Bytes data;
    data.reserve(band.compressed.size() + 6);
    if (band.top == 0) data.insert(data.end(), {0x78, 0x5E});  // zlib: deflate with a 32 KB window, a fast level
    data.insert(data.end(), band.compressed.begin(), band.compressed.end());
    Bytes().swap(band.compressed);
    checksum_ = band.top == 0 ? band.adler : adler32_combine(checksum_, band.adler, static_cast<z_off_t>(band.size));
    if (band.last) Put32(data, static_cast<std::uint32_t>(checksum_));
    Bytes chunk;
    for (std::size_t at = 0; at < data.size(); at += kChunkBytes) {
        chunk.clear();
        PutChunk(chunk, "IDAT", data.data() + at, std::min(kChunkBytes, data.size() - at));
        if (!Write(chunk)) return;
    }
}

void PngStream::End() {
    Bytes end;
    PutChunk(end, "IEND", nullptr, 0);
    Write(end);
}

// The rows of the bands written, decoded from the file.
bool PngStream::ReadBack(host::HostImage& image, std::int32_t rows) {
    if (rows <= 0) return true;
    if (std::fflush(file_) != 0) return false;
    const int fd = fileno(file_);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    Bytes in(kChunkBytes), line(stride_), above(rowBytes_, 0);
    std::size_t filled = 0;
    std::int32_t y = 0;
    bool ok = true;
    off_t at = 8;  // past the signature
    while (ok && y < rows) {
        std::uint8_t head[8];
        if (pread(fd, head, 8, at) != 8) {
            ok = false;
            break;
        }
        const std::uint32_t length = Get32(head);
        const bool data = std::memcmp(head + 4, "IDAT", 4) == 0;
        at += 8;
        for (std::uint32_t done = 0; data && ok && done < length && y < rows;) {
            const std::size_t want = std::min<std::size_t>(in.size(), length - done);
            const ssize_t got = pread(fd, in.data(), want, at + static_cast<off_t>(done));
            if (got <= 0) {
                ok = false;
                break;
            }
            done += static_cast<std::uint32_t>(got);
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(got);
            // Inflated a row at a time, until the input is used up and inflate holds nothing more.
            while (ok && y < rows) {
                z.next_out = line.data() + filled;
                z.avail_out = static_cast<uInt>(stride_ - filled);
                const int result = inflate(&z, Z_NO_FLUSH);
                if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) ok = false;
                filled = stride_ - z.avail_out;
                if (filled == stride_) {
                    ok = ok && Unfilter(line[0], line.data() + 1, above.data(), rowBytes_, bpp_);
                    std::memcpy(above.data(), line.data() + 1, rowBytes_);
                    HostRow(above.data(), rowBytes_, shape_.depth, image.Sample(0, y, 0));
                    filled = 0;
                    ++y;
                    continue;
                }
                if (result == Z_STREAM_END) ok = false;  // the stream ended inside a row
                break;                                   // the input is used up
            }
        }
        at += static_cast<off_t>(length) + 4;  // and its checksum
    }
    inflateEnd(&z);
    return ok && y == rows;
}

bool WritePngInBands(std::FILE* file, const host::HostImage& image, int threads, std::string& error) {
    try {
        PngStream stream(file, image, threads);
        if (!stream.Start(error)) return false;
        for (std::int32_t y = 0; y < image.height; ++y) stream.Take(y, host::BorrowedRow(image.Sample(0, y, 0)));
        return stream.Finish(error);
    } catch (const std::bad_alloc&) {
        return error = "PNG write failed (out of memory)", false;
    }
}

}  // namespace orbivane::cli
