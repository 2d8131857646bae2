/*
 * Checks which vector instruction sets are reported for a processor, using made-up CPUID and XCR0
 * words and then the machine running the test. Feature lists are built up generation by
 * generation, trimmed where a case needs a gap, and packed by Words into the form VectorTargetsFor
 * takes. The expected side starts from a single best target, which UpTo widens to a full mask.
 * Both masks pass through Names before they are compared, so a mismatch prints target names
 * instead of bare numbers.
 */
#include "procgen/vector_target_detection.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orbivane {
namespace {

// Where CPUID reports each feature (Intel's manual, CPUID): the word and its bit.
enum Word { kLeaf1Ecx, kLeaf1Edx, kLeaf7Ebx, kLeaf7Ecx, kExtendedEcx };
struct FeatureBit {
    Word word;
    int bit;
    // Without gives std::remove a FeatureBit to match, which needs this equality.
    bool operator==(const FeatureBit&) const = default;
};
constexpr FeatureBit SSE{kLeaf1Edx, 25}, SSE2{kLeaf1Edx, 26}, SSE3{kLeaf1Ecx, 0}, PCLMUL{kLeaf1Ecx, 1},
    SSSE3{kLeaf1Ecx, 9}, FMA{kLeaf1Ecx, 12}, SSE41{kLeaf1Ecx, 19}, SSE42{kLeaf1Ecx, 20}, AES{kLeaf1Ecx, 25},
    OSXSAVE{kLeaf1Ecx, 27}, AVX{kLeaf1Ecx, 28}, F16C{kLeaf1Ecx, 29}, LZCNT{kExtendedEcx, 5}, BMI1{kLeaf7Ebx, 3},
    AVX2{kLeaf7Ebx, 5}, BMI2{kLeaf7Ebx, 8}, AVX512F{kLeaf7Ebx, 16}, AVX512DQ{kLeaf7Ebx, 17}, AVX512CD{kLeaf7Ebx, 28},
    AVX512BW{kLeaf7Ebx, 30}, AVX512VL{kLeaf7Ebx, 31}, VBMI{kLeaf7Ecx, 1}, VBMI2{kLeaf7Ecx, 6}, GFNI{kLeaf7Ecx, 8},
    VAES{kLeaf7Ecx, 9}, VPCLMULQDQ{kLeaf7Ecx, 10}, VNNI{kLeaf7Ecx, 11}, BITALG{kLeaf7Ecx, 12}, POPCNTDQ{kLeaf7Ecx, 14};

using Features = std::vector<FeatureBit>;
// Taking base by value leaves the shared constant passed in unchanged.
Features With(Features base, const Features& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}
// Drops every entry equal to gone; a list that lacks it comes back as it was.
Features Without(Features base, FeatureBit gone) {
    base.erase(std::remove(base.begin(), base.end(), gone), base.end());
    return base;
}

// Each generation of processors has the features of the one before.
const Features kCore2{SSE, SSE2, SSE3, SSSE3};
// Each list copies the one above while the file's globals are initialised, which happens in order
// of definition, so a list must stay below the one it extends.
const Features kNehalem = With(kCore2, {SSE41, SSE42});
const Features kWestmere = With(kNehalem, {AES, PCLMUL});
const Features kSandyBridge = With(kWestmere, {AVX, OSXSAVE});
const Features kHaswell = With(kSandyBridge, {AVX2, FMA, BMI1, BMI2, F16C, LZCNT});
const Features kSkylakeX = With(kHaswell, {AVX512F, AVX512DQ, AVX512CD, AVX512BW, AVX512VL});
const Features kCascadeLake = With(kSkylakeX, {VNNI});
const Features kIceLake = With(kCascadeLake, {VBMI, VBMI2, GFNI, VAES, VPCLMULQDQ, BITALG, POPCNTDQ});

// Register state a system saves (XCR0): x87, SSE, AVX, then the AVX-512 masks, upper ZMM0-15 and ZMM16-31.
constexpr std::uint32_t kSavesSse = 0x3, kSavesAvx = 0x7, kSavesAvx512 = 0xE7;

// The default highest leaf, 0xD, is above 7, so the leaf 7 words count; a case passes 6 to put
// them out of reach while their bits stay set.
ProcessorWords Words(const Features& features, std::uint32_t savedState, std::uint32_t maxLeaf = 0xD) {
    ProcessorWords w;
    w.maxLeaf = maxLeaf;
    w.savedState = savedState;
    // Indexed by Word, so the order here must match the enumerators.
    std::uint32_t* words[] = {&w.leaf1Ecx, &w.leaf1Edx, &w.leaf7Ebx, &w.leaf7Ecx, &w.extendedEcx};
    // AVX, bit 28 of kLeaf1Ecx, adds 0x10000000 to leaf1Ecx. The shifted one is unsigned because
    // AVX512VL uses bit 31.
    for (const FeatureBit& f : features) *words[f.word] |= 1u << f.bit;
    return w;
}

// Every target at least as old as the best one, and the two without vectors.
std::int64_t UpTo(std::int64_t best) {
    std::int64_t targets = HWY_SCALAR | HWY_EMU128;
    // Highway gives better targets lower bits, so "at least as old" is t >= best: HWY_AVX2 admits
    // SSSE3, SSE4 and itself, but not AVX3. Zero is tested separately because every t would pass
    // the comparison.
    for (const std::int64_t t : {HWY_SSSE3, HWY_SSE4, HWY_AVX2, HWY_AVX3, HWY_AVX3_DL})
        if (best != 0 && t >= best) targets |= t;
    return targets;
}

std::string Names(std::int64_t targets) {
    std::string names;
    // rest & -rest isolates the lowest set bit and rest & (rest - 1) clears it, so names come out
    // best target first, and an empty mask gives an empty string.
    for (std::int64_t rest = targets; rest != 0; rest &= rest - 1)
        names += std::string(" ") + hwy::TargetName(rest & -rest);
    return names;
}

struct Processor {
    const char* what;
    ProcessorWords words;
    std::int64_t best;  // 0: none with vectors
};

// Processors and systems at each set's edge: a set needs every feature of its group, and the state the system saves.
TEST(VectorTargetDetection, EachSetNeedsItsWholeGroupAndTheSystemsSavedState) {
    // Rows mostly differ from a neighbour by one feature or state bit, so a failure points at one
    // condition. Without OSXSAVE the saved state has no say: Westmere reaches SSE4 with 0, and
    // Haswell stays at SSE4 even with the AVX-512 state. Clearing 0x20 from 0xE7 leaves 0xC7, and
    // one missing AVX-512 part is enough to fall back to AVX2.
    const Processor processors[] = {
        {"Core 2", Words(kCore2, 0), HWY_SSSE3},
        {"Nehalem: SSE4.2 without AES and CLMUL", Words(kNehalem, 0), HWY_SSSE3},
        {"Westmere", Words(kWestmere, 0), HWY_SSE4},
        {"Sandy Bridge: AVX, no AVX2", Words(kSandyBridge, kSavesAvx), HWY_SSE4},
        {"Haswell", Words(kHaswell, kSavesAvx), HWY_AVX2},
        {"Haswell without LZCNT", Words(Without(kHaswell, LZCNT), kSavesAvx), HWY_SSE4},
        {"Haswell without BMI2", Words(Without(kHaswell, BMI2), kSavesAvx), HWY_SSE4},
        {"Haswell without FMA", Words(Without(kHaswell, FMA), kSavesAvx), HWY_SSE4},
        {"Haswell, leaf 7 beyond the highest leaf", Words(kHaswell, kSavesAvx, 6), HWY_SSE4},
        {"Haswell, the system saves SSE state only", Words(kHaswell, kSavesSse), HWY_SSE4},
        {"Haswell, the system saves no vector state", Words(kHaswell, 0x1), 0},
        {"Haswell without OSXSAVE (the library keeps AVX2 here)", Words(Without(kHaswell, OSXSAVE), kSavesAvx512),
         HWY_SSE4},
        {"Skylake-X", Words(kSkylakeX, kSavesAvx512), HWY_AVX3},
        {"AVX-512 without BW, as Xeon Phi", Words(Without(kSkylakeX, AVX512BW), kSavesAvx512), HWY_AVX2},
        {"Cascade Lake: VNNI, no byte permutes", Words(kCascadeLake, kSavesAvx512), HWY_AVX3},
        {"Ice Lake, Zen 4", Words(kIceLake, kSavesAvx512), HWY_AVX3_DL},
        {"Ice Lake without VBMI", Words(Without(kIceLake, VBMI), kSavesAvx512), HWY_AVX3},
        {"Ice Lake, the system saves AVX state only", Words(kIceLake, kSavesAvx), HWY_AVX2},
        {"Ice Lake, no AVX-512 masks saved", Words(kIceLake, kSavesAvx512 & ~0x20u), HWY_AVX2},
        {"Ice Lake, no upper ZMM0-15 saved", Words(kIceLake, kSavesAvx512 & ~0x40u), HWY_AVX2},
        {"Ice Lake, no ZMM16-31 saved", Words(kIceLake, kSavesAvx512 & ~0x80u), HWY_AVX2},
    };
    for (const Processor& p : processors) EXPECT_EQ(Names(VectorTargetsFor(p.words)), Names(UpTo(p.best))) << p.what;
}

// This processor: the sets Debian's Highway library finds here (the Windows builds use the detection instead).
TEST(VectorTargetDetection, ThisProcessorHasTheSetsTheLibraryFinds) {
    // Zero removes any override of the supported targets, so the library answers from its own
    // detection.
    hwy::SetSupportedTargetsForTest(0);
    EXPECT_EQ(Names(VectorTargetsFor(ReadProcessorWords())), Names(hwy::SupportedTargets()));
}

}  // namespace
}  // namespace orbivane
