// The record layout table as a program of its own, for the Windows builds:
// compiling it checks every row (a differing row fails the build), running it
// lists the rows and says which differ.
#include <cstdio>

#include "tests/hostapi/record_layout_table.h"

static_assert(orbivane::layout::LayoutMismatchCount() == 0,
              "a host interface record is not laid out as the public interface (run this program to see which)");

int main() {
    const auto mismatches = orbivane::layout::LayoutMismatches();
    for (const std::string& line : mismatches) std::printf("%s\n", line.c_str());
    std::printf("%d-bit: %zu rows, %zu differ\n", static_cast<int>(sizeof(void*) * 8),
                orbivane::layout::kLayoutRows.size(), mismatches.size());
    return mismatches.empty() ? 0 : 1;
}
