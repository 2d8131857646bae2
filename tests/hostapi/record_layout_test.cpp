#include <gtest/gtest.h>

#include "tests/hostapi/record_layout_table.h"

namespace orbivane::layout {
namespace {

// A public host's records must be read where that host put each field: every
// row of the table holds for this build's pointer size.
TEST(RecordLayout, EveryRecordIsLaidOutAsThePublicInterface) {
    static_assert(sizeof(void*) == 4 || sizeof(void*) == 8);
    static_assert(kLayoutRows.size() > 100);
    for (const std::string& line : LayoutMismatches()) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace orbivane::layout
