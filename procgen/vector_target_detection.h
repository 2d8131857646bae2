// Which of Highway's x86 instruction sets a processor and its system can run, from its CPUID words.
#pragma once

#include <cstdint>

namespace orbivane {

// The CPUID words the choice reads (leaf 7 is subleaf 0), and the register
// state the system saves (XCR0's low word, read with XGETBV when leaf 1 reports
// OSXSAVE). A word the processor does not have is zero.
struct ProcessorWords {
    std::uint32_t maxLeaf = 0;  // leaf 0, EAX
    std::uint32_t leaf1Ecx = 0, leaf1Edx = 0;
    std::uint32_t leaf7Ebx = 0, leaf7Ecx = 0;  // read only when maxLeaf >= 7
    std::uint32_t extendedEcx = 0;             // leaf 0x80000001
    std::uint32_t savedState = 0;
};

// This processor's words (x86 only).
ProcessorWords ReadProcessorWords();

// Highway's target bits (HWY_SSSE3 ... HWY_AVX3_DL, with HWY_SCALAR and
// HWY_EMU128) for the words, grouping the features as Highway 1.0.3's library
// does, so the same words give the library's choice. One difference: without
// OSXSAVE (the system saves no AVX state) the AVX sets are left out, where the
// library would keep them and fault on their first instruction.
std::int64_t VectorTargetsFor(const ProcessorWords& words);

}  // namespace orbivane
