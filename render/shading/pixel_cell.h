// The per-pixel working cell of a tile buffer: 32 floats.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace orbivane {

enum CellChannel : int {
    kTextureRelief = 11,
    kBaseNoise = 12,
    kRelief = 13,
    kSeaRelative = 14,
    kLitHeight = 15,
    kCraterRelief = 16,
    kContourBand = 18,
    kSurfaceHeight = 19,
    kIceSource = 20,
    kContourInk = 21,
    kLatitude = 22,
    kPlaceHash = 23,  // 24 bits that name the place on the planet (city lights), as a float
};

struct PixelCell {
    float v[32];
};
static_assert(sizeof(PixelCell) == 128);

// A finished pixel, as the sinks read it: the output colour (red, green, blue
// in 0..1, then 1.0) and the output words (air opacity, disc coverage, one
// unused, and kOutsideMap for a map pixel outside its projection's map).
struct OutputCell {
    float colour[4];
    float words[4];
};
static_assert(sizeof(OutputCell) == 32);

// The last output word of a pixel that no point of the planet lies under:
// a map pixel outside its projection's map, which shows the source pixel
// (transparency where the layer's transparency is editable).
inline constexpr float kOutsideMap = 1.0f;
inline bool IsOutsideMap(const OutputCell& cell) { return cell.words[3] == kOutsideMap; }

// Asks for the cache lines of the cell `ahead` cells past this one in memory
// (a later cell of the same row), for reading or, with kForWriting, writing.
// A tile's cells outgrow the nearer caches, and a sink reads cells another
// processor wrote. The address is only computed, never read, so the cell past
// the buffer's end is harmless.
template <int kForWriting, class Cell>
inline void PrefetchCellAhead(const Cell& cell, std::uintptr_t ahead) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(&cell) + ahead * sizeof(Cell);
    for (std::uintptr_t line = 0; line < sizeof(Cell); line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(at + line), kForWriting);
}

// Sets every channel of the cell to 0 with whole-vector stores (a call to
// the C library's fill costs more than the stores themselves).
inline void ClearCell(PixelCell& cell) {
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (int i = 0; i < 32; i += 4) _mm_storeu_ps(cell.v + i, zero);
#else
    for (float& v : cell.v) v = 0.0f;
#endif
}

}  // namespace orbivane
