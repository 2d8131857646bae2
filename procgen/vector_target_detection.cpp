/*
 * Turns raw CPUID output into the set of Highway targets that may run. ReadProcessorWords does the
 * hardware access and fills a ProcessorWords; VectorTargetsFor is plain arithmetic on such words
 * and touches no hardware. It folds the scattered CPUID bits into one feature mask, compares that
 * mask with what each target needs, and last removes the targets whose registers the system does
 * not save.
 */
#include "procgen/vector_target_detection.h"

#include <hwy/detect_targets.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace orbivane {
namespace {

// Processor features, one bit each.
enum Feature : std::uint32_t {
    kSSE = 1u << 0,
    kSSE2 = 1u << 1,
    kSSE3 = 1u << 2,
    kSSSE3 = 1u << 3,
    kSSE41 = 1u << 4,
    kSSE42 = 1u << 5,
    kCLMUL = 1u << 6,
    kAES = 1u << 7,
    kAVX = 1u << 8,
    kAVX2 = 1u << 9,
    kF16C = 1u << 10,
    kFMA = 1u << 11,
    kLZCNT = 1u << 12,
    kBMI = 1u << 13,
    kBMI2 = 1u << 14,
    kAVX512F = 1u << 15,
    kAVX512VL = 1u << 16,
    kAVX512DQ = 1u << 17,
    kAVX512BW = 1u << 18,
    kVNNI = 1u << 19,
    kVPCLMULQDQ = 1u << 20,
    kVBMI = 1u << 21,
    kVBMI2 = 1u << 22,
    kVAES = 1u << 23,
    kPOPCNTDQ = 1u << 24,
    kBITALG = 1u << 25,
};

// What each instruction set needs, every set needing what the one below it does.
constexpr std::uint32_t kNeedsSSSE3 = kSSE | kSSE2 | kSSE3 | kSSSE3;
// Because the masks nest, a missing feature removes its own set and the wider ones too: without
// kAES there is no SSE4, AVX2 or AVX3, whatever else the processor reports.
constexpr std::uint32_t kNeedsSSE4 = kNeedsSSSE3 | kSSE41 | kSSE42 | kCLMUL | kAES;
constexpr std::uint32_t kNeedsAVX2 = kNeedsSSE4 | kAVX | kAVX2 | kF16C | kFMA | kLZCNT | kBMI | kBMI2;
constexpr std::uint32_t kNeedsAVX3 = kNeedsAVX2 | kAVX512F | kAVX512VL | kAVX512DQ | kAVX512BW;
constexpr std::uint32_t kNeedsAVX3_DL = kNeedsAVX3 | kVNNI | kVPCLMULQDQ | kVBMI | kVBMI2 | kVAES | kPOPCNTDQ | kBITALG;

// Gives the feature when the bit is set and 0 otherwise, so results can be joined with |: a word
// of 0x20 gives kLZCNT for bit 5 and 0 for bit 4.
std::uint32_t If(std::uint32_t word, int bit, Feature feature) { return ((word >> bit) & 1u) != 0 ? feature : 0u; }
constexpr int kOsxsaveBit = 27;  // of leaf 1's ECX

#if defined(__x86_64__) || defined(__i386__)
struct Registers {
    unsigned a = 0, b = 0, c = 0, d = 0;
};
Registers Cpuid(unsigned leaf) {
    Registers r;
    __cpuid_count(leaf, 0, r.a, r.b, r.c, r.d);
    return r;
}
#endif

}  // namespace

ProcessorWords ReadProcessorWords() {
    ProcessorWords words;
#if defined(__x86_64__) || defined(__i386__)
    words.maxLeaf = Cpuid(0).a;
    const Registers one = Cpuid(1);
    words.leaf1Ecx = one.c, words.leaf1Edx = one.d;
    // Asked for a leaf above its highest, a processor may answer with another leaf's data, which
    // would read as false features.
    if (words.maxLeaf >= 7) {
        const Registers seven = Cpuid(7);
        words.leaf7Ebx = seven.b, words.leaf7Ecx = seven.c;
    }
    // The extended leaves have a maximum of their own, which leaf 0x80000000 returns in EAX.
    if (Cpuid(0x80000000u).a >= 0x80000001u) words.extendedEcx = Cpuid(0x80000001u).c;
    // XGETBV is an invalid instruction unless the system has set OSXSAVE, so the bit must be
    // tested first.
    if (((one.c >> kOsxsaveBit) & 1u) != 0) {
        unsigned low = 0, high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        words.savedState = low;
    }
#endif
    return words;
}

std::int64_t VectorTargetsFor(const ProcessorWords& w) {
    std::uint32_t features = If(w.leaf1Edx, 25, kSSE) | If(w.leaf1Edx, 26, kSSE2) | If(w.leaf1Ecx, 0, kSSE3) |
                             If(w.leaf1Ecx, 1, kCLMUL) | If(w.leaf1Ecx, 9, kSSSE3) | If(w.leaf1Ecx, 12, kFMA) |
                             If(w.leaf1Ecx, 19, kSSE41) | If(w.leaf1Ecx, 20, kSSE42) | If(w.leaf1Ecx, 25, kAES) |
                             If(w.leaf1Ecx, 28, kAVX) | If(w.leaf1Ecx, 29, kF16C) | If(w.extendedEcx, 5, kLZCNT);
    if (w.maxLeaf >= 7) {
        features |= If(w.leaf7Ebx, 3, kBMI) | If(w.leaf7Ebx, 5, kAVX2) | If(w.leaf7Ebx, 8, kBMI2) |
                    If(w.leaf7Ebx, 16, kAVX512F) | If(w.leaf7Ebx, 17, kAVX512DQ) | If(w.leaf7Ebx, 30, kAVX512BW) |
                    If(w.leaf7Ebx, 31, kAVX512VL) | If(w.leaf7Ecx, 1, kVBMI) | If(w.leaf7Ecx, 6, kVBMI2) |
                    If(w.leaf7Ecx, 9, kVAES) | If(w.leaf7Ecx, 10, kVPCLMULQDQ) | If(w.leaf7Ecx, 11, kVNNI) |
                    If(w.leaf7Ecx, 12, kBITALG) | If(w.leaf7Ecx, 14, kPOPCNTDQ);
    }
    const auto has = [features](std::uint32_t needs) { return (features & needs) == needs; };
    std::int64_t targets = HWY_SCALAR | HWY_EMU128;
    if (has(kNeedsSSSE3)) targets |= HWY_SSSE3;
    if (has(kNeedsSSE4)) targets |= HWY_SSE4;
    if (has(kNeedsAVX2)) targets |= HWY_AVX2;
    if (has(kNeedsAVX3)) targets |= HWY_AVX3;
    if (has(kNeedsAVX3_DL)) targets |= HWY_AVX3_DL;

    // The vector registers are only usable if the system saves them: XMM
    // (bit 1), YMM (bit 2), and the AVX-512 mask and upper ZMM state (bits 5-7).
    const std::int64_t avx = HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL, avx512 = HWY_AVX3 | HWY_AVX3_DL;
    // Must come before the savedState tests: without OSXSAVE that word was never read and is zero,
    // and the next test would drop the SSE sets as well.
    if (((w.leaf1Ecx >> kOsxsaveBit) & 1u) == 0) return targets & ~avx;
    if ((w.savedState & 0x2u) == 0) targets &= HWY_SCALAR | HWY_EMU128;
    if ((w.savedState & 0x4u) == 0) targets &= ~avx;
    // All three bits are needed: a state of 0x07 drops the AVX3 sets and keeps AVX2, while 0xE7
    // keeps both.
    if ((w.savedState & 0xE0u) != 0xE0u) targets &= ~avx512;
    return targets;
}

}  // namespace orbivane
