#include "hosts/cli/png_bands.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "hosts/cli/band_threads.h"
#include "settings/sixteen_bit_units.h"

namespace orbivane::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An allocator whose resize leaves new bytes as they come: for buffers whose
// every byte is written before it is read, which need not be zeroed first
// (nor every page of them touched) on one thread.
template <class T>
struct LeftAsTheyCome : std::allocator<T> {
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using WrittenBytes = std::vector<std::uint8_t, LeftAsTheyCome<std::uint8_t>>;

constexpr std::size_t kWindow = 32768;        // deflate's history: a band's dictionary
constexpr std::size_t kChunkBytes = 1 << 20;  // IDAT chunks of at most this much
constexpr int kLevel = 3;  // about half the encoding time of the default level, files a few per cent larger

void Put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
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
void FileRow(const host::HostImage& image, std::int32_t y, std::uint8_t* out) {
    const std::uint8_t* in = image.Sample(0, y, 0);
    const std::size_t bytes = image.RowBytes();
    if (image.depth == 8) {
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

// A filtered byte's size taken as signed: its distance from 0 either way.
inline unsigned Size(std::uint8_t v) { return v < 128 ? v : 256u - v; }

// The prediction of filter (none, sub, up, average) from the byte to the
// left and the one above.
inline std::uint8_t Predicted(int filter, unsigned a, unsigned b) {
    return static_cast<std::uint8_t>(filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) >> 1 : 0);
}

#if defined(__SSE2__)
// Sixteen bytes at once: the bytes to the left and above, their average
// rounded down, and the sizes of filtered bytes summed into two 64-bit halves.
inline __m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Average(__m128i a, __m128i b) {
    const __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), _mm_set1_epi8(0x7F));
    return _mm_add_epi8(_mm_and_si128(a, b), half);
}
inline __m128i Sizes(__m128i v) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero);
}
#endif

// The filtered row (its filter byte first) whose filtered bytes, taken as
// signed, sum smallest among none, sub, up and average (the first of them on
// a tie): the adaptive writer's choice. Paeth, the dearest to try, is left
// out: on planets and their maps the files came out no larger without it.
// `above` is the row above, zeros for the first row.
void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t bpp,
               std::uint8_t* out) {
    std::uint64_t cost[4] = {0, 0, 0, 0};
    const std::size_t edge = std::min(bpp, bytes);  // the bytes with none to their left
    std::size_t i = 0;
    const auto add = [&](std::size_t at) {
        const unsigned a = at >= bpp ? row[at - bpp] : 0, b = above[at];
        for (int filter = 0; filter < 4; ++filter)
            cost[filter] += Size(static_cast<std::uint8_t>(row[at] - Predicted(filter, a, b)));
    };
    for (; i < edge; ++i) add(i);
#if defined(__SSE2__)
    __m128i sums[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    for (; i + 16 <= bytes; i += 16) {
        const __m128i x = Load(row + i), a = Load(row + i - bpp), b = Load(above + i);
        sums[0] = _mm_add_epi64(sums[0], Sizes(x));
        sums[1] = _mm_add_epi64(sums[1], Sizes(_mm_sub_epi8(x, a)));
        sums[2] = _mm_add_epi64(sums[2], Sizes(_mm_sub_epi8(x, b)));
        sums[3] = _mm_add_epi64(sums[3], Sizes(_mm_sub_epi8(x, Average(a, b))));
    }
    for (int filter = 0; filter < 4; ++filter) {
        std::uint64_t halves[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), sums[filter]);
        cost[filter] += halves[0] + halves[1];
    }
#endif
    for (; i < bytes; ++i) add(i);
    int best = 0;
    for (int filter = 1; filter < 4; ++filter)
        if (cost[filter] < cost[best]) best = filter;
    out[0] = static_cast<std::uint8_t>(best);
    std::uint8_t* filtered = out + 1;
    i = 0;
    const auto put = [&](std::size_t at) {
        const unsigned a = at >= bpp ? row[at - bpp] : 0, b = above[at];
        filtered[at] = static_cast<std::uint8_t>(row[at] - Predicted(best, a, b));
    };
    for (; i < edge; ++i) put(i);
#if defined(__SSE2__)
    for (; i + 16 <= bytes; i += 16) {
        const __m128i x = Load(row + i), a = Load(row + i - bpp), b = Load(above + i);
        const __m128i p = best == 1 ? a : best == 2 ? b : best == 3 ? Average(a, b) : _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(filtered + i), _mm_sub_epi8(x, p));
    }
#endif
    for (; i < bytes; ++i) put(i);
}

// Deflates `size` bytes as raw deflate; the bytes before `data` (up to a
// window of them) are the stream's dictionary, as they are the decoder's history.
bool DeflateBand(const std::uint8_t* data, std::size_t size, std::size_t history, bool last, WrittenBytes& out) {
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

bool WriteBands(std::FILE* file, const host::HostImage& image, int threads, std::string& error) {
    const std::size_t rowBytes = image.RowBytes();
    const auto height = static_cast<std::size_t>(image.height);
    const std::size_t bpp = static_cast<std::size_t>(image.Planes() * image.SampleBytes());
    const std::size_t stride = rowBytes + 1;
    if (image.width <= 0 || image.height <= 0 || rowBytes > (std::size_t{1} << 31) / 2)
        return error = "PNG write failed (an image of no size or too wide)", false;
    WrittenBytes filtered;
    try {
        filtered.resize(stride * height);
    } catch (const std::bad_alloc&) {
        return error = "PNG write failed (out of memory)", false;
    }
    // Bands of whole rows, a few per thread so that uneven ones even out.
    threads = std::max(1, threads);
    const std::size_t bands =
        std::clamp<std::size_t>(static_cast<std::size_t>(threads) * 3, 1, std::max<std::size_t>(1, height / 8));
    std::vector<WrittenBytes> compressed(bands);
    std::vector<uLong> adler(bands, 1);
    std::vector<char> ok(bands, 1);
    const auto first = [&](std::size_t band) { return height * band / bands; };
    // Filtering first (each row needs the unfiltered row above), then deflate,
    // each band with the filtered bytes before it as its dictionary.
    const bool filteredAll = RunBands(bands, threads, [&](std::size_t band) {
        Bytes row(rowBytes), above(rowBytes);  // the first row's above is zeros
        const std::size_t top = first(band);
        if (top > 0) FileRow(image, static_cast<std::int32_t>(top - 1), above.data());
        for (std::size_t y = top; y < first(band + 1); ++y) {
            FileRow(image, static_cast<std::int32_t>(y), row.data());
            FilterRow(row.data(), above.data(), rowBytes, bpp, &filtered[y * stride]);
            std::swap(row, above);
        }
    });
    if (!filteredAll) return error = "PNG write failed (out of memory)", false;
    const bool deflatedAll = RunBands(bands, threads, [&](std::size_t band) {
        const std::size_t begin = first(band) * stride, size = first(band + 1) * stride - begin;
        ok[band] = DeflateBand(filtered.data() + begin, size, begin, band + 1 == bands, compressed[band]);
        adler[band] = adler32(1L, filtered.data() + begin, static_cast<uInt>(size));
    });
    if (!deflatedAll) return error = "PNG write failed (out of memory)", false;
    WrittenBytes().swap(filtered);  // the compressed bands hold it all now
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return error = "PNG write failed (deflate failed)", false;

    Bytes stream{0x78, 0x5E};  // zlib: deflate with a 32 KB window, a fast level
    uLong checksum = adler[0];
    for (std::size_t band = 0; band < bands; ++band) {
        stream.insert(stream.end(), compressed[band].begin(), compressed[band].end());
        WrittenBytes().swap(compressed[band]);
        if (band > 0) {
            const std::size_t size = (first(band + 1) - first(band)) * stride;
            checksum = adler32_combine(checksum, adler[band], static_cast<z_off_t>(size));
        }
    }
    Put32(stream, static_cast<std::uint32_t>(checksum));

    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32(header, static_cast<std::uint32_t>(image.width));
    Put32(header, static_cast<std::uint32_t>(image.height));
    const int type = image.colourChannels == 3 ? (image.hasAlpha ? 6 : 2) : (image.hasAlpha ? 4 : 0);
    header.insert(header.end(), {static_cast<std::uint8_t>(image.depth), static_cast<std::uint8_t>(type), 0, 0, 0});
    PutChunk(out, "IHDR", header.data(), header.size());
    const auto write = [&](const Bytes& bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) return true;
        error = std::string("PNG write failed (") + std::strerror(errno) + ")";
        return false;
    };
    if (!write(out)) return false;
    for (std::size_t at = 0; at < stream.size(); at += kChunkBytes) {
        out.clear();
        PutChunk(out, "IDAT", stream.data() + at, std::min(kChunkBytes, stream.size() - at));
        if (!write(out)) return false;
    }
    out.clear();
    PutChunk(out, "IEND", nullptr, 0);
    return write(out);
}

}  // namespace

bool WritePngInBands(std::FILE* file, const host::HostImage& image, int threads, std::string& error) {
    try {
        return WriteBands(file, image, threads, error);
    } catch (const std::bad_alloc&) {
        return error = "PNG write failed (out of memory)", false;
    }
}

}  // namespace orbivane::cli
