// Seeded byte stream and gradient lattice noise. Every random-looking feature of
// a planet comes from here; nothing reads a clock or a per-thread state, so the
// same seed gives the same values on every thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbivane {

constexpr int kSeedByteCount = 2048;
constexpr int kLatticeSize = 256;
constexpr int kLatticeEntries = kLatticeSize + kLatticeSize + 2;  // 514

struct NoiseTables {
    std::int32_t SeedBytes[kSeedByteCount];    // 0..255
    std::int32_t p[kLatticeEntries];           // permutation of 0..255, then its first 258 entries again
    float g3[kLatticeEntries][3];              // unit gradients, entries 256..513 repeat 0..257
    alignas(16) float g4[kLatticeEntries][4];  // the same gradients padded to four floats, for vector loads
    // The permutation and each byte of each gradient component (least significant
    // first), 256 entries apiece: vector units with byte permutes look these up in
    // registers instead of gathering from p and g4.
    alignas(64) std::uint8_t pBytes[kLatticeSize];
    alignas(64) std::uint8_t gradientBytes[3][4][kLatticeSize];
};

// Fills SeedBytes from the seed; only the low eleven bits of seed + i matter.
void BuildSeedBytes(NoiseTables& tables, std::int32_t seed);

// The signed unit value of a seed byte: even bytes give -1 .. -1/128, odd bytes
// 1/256 .. 255/256; never 0.
float SeedUnitValue(std::int32_t byte);

// Builds the lattice permutation and gradients from SeedBytes.
void InitLatticeNoise(NoiseTables& tables);

// Gradient noise with the cubic ease curve; 0 at every lattice point, |n| < 1.
float Noise3(const NoiseTables& tables, const float point[3]);

// Octave sum. The point is scaled by lacunarity in place once per whole octave;
// first receives the first octave's value and alternating the sum of the
// later octaves with alternating signs.
float FractalNoise3(const NoiseTables& tables, float point[3], float lacunarity, float octaves, float gain,
                    float* first, float* alternating);

// FractalNoise3 of count points at once, each with its own octave count, bit
// for bit what one call per point gives: sum[i], first[i] and alternating[i]
// for the point (x[i], y[i], z[i]).
void FractalNoise3Span(const NoiseTables& tables, const float* x, const float* y, const float* z, const float* octaves,
                       std::size_t count, float lacunarity, float gain, float* sum, float* first, float* alternating);

// The stream byte at a running counter k, as 0..255 or scaled to 0..1.
inline std::int32_t StreamByte(const NoiseTables& tables, std::int32_t k) {
    return tables.SeedBytes[static_cast<std::uint32_t>(k) & (kSeedByteCount - 1)];
}
inline float StreamUnit(const NoiseTables& tables, std::int32_t k) {
    return static_cast<float>(StreamByte(tables, k) * 0.003921568627451);
}

}  // namespace orbivane
