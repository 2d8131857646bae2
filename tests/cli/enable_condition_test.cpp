/*
 * Tests the evaluator of enable conditions, which turns a condition text and an image mode number
 * into true, false or no value with an error text. The first test runs it alone on well-formed and
 * broken texts. The second goes through ModeEnabled, where a mode has to pass both the mode flags
 * and a condition.
 */
#include <gtest/gtest.h>

#include "hosts/common/module_resources.h"

namespace orbivane::host {
namespace {

TEST(EnableCondition, EvaluatesTheConditionLanguage) {
    const std::string newer =
        "( in (PSHOP_ImageMode, RGBMode, GrayScaleMode, RGB48Mode, Gray16Mode, Gray32Mode, RGB96Mode) ) && "
        "(PSHOP_ImageMode !=  MultichannelMode) ";
    struct Row {
        std::string condition;
        std::int16_t mode;
        bool expected;
    } rows[] = {
        {newer, 3, true},
        {newer, 1, true},
        {newer, 17, true},
        {newer, 7, false},
        {newer, 4, false},
        {"in (PSHOP_ImageMode, RGBMode) ", 11, false},
        {"!(PSHOP_ImageMode == RGBMode)", 3, false},
        {"PSHOP_ImageMode == LabMode || true", 3, true},
        {"false && true || true", 1, true},
    };
    // An empty result means the text could not be read, which differs from a condition that is
    // false, so the value is checked for before it is compared. The last row holds only if &&
    // binds tighter than ||: (false && true) || true is true, while false && (true || true) would
    // be false.
    for (const Row& row : rows) {
        std::string error;
        const std::optional<bool> v = EvaluateEnableCondition(row.condition, row.mode, error);
        ASSERT_TRUE(v.has_value()) << row.condition << ": " << error;
        EXPECT_EQ(*v, row.expected) << row.condition << " in mode " << row.mode;
    }
    for (const char* broken : {"in (PSHOP_ImageMode", "PSHOP_ImageMode == ", "(true", "NoSuchMode == 3", "true true"}) {
        std::string error;
        EXPECT_FALSE(EvaluateEnableCondition(broken, 3, error).has_value()) << broken;
        EXPECT_FALSE(error.empty());
    }
}

TEST(EnableCondition, ModeFlagsAndConditionTogether) {
    PiPLInfo pipl;
    pipl.modeFlags = 0x5000;  // grayscale and RGB
    // Mode 11 is missing from the first text and present in the second, so its acceptance below
    // shows that the two need not both hold.
    pipl.enableConditions = {"in (PSHOP_ImageMode, RGBMode, GrayScaleMode) ",
                             "( in (PSHOP_ImageMode, RGBMode, GrayScaleMode, RGB48Mode, Gray16Mode) ) "};
    std::string reason;
    EXPECT_TRUE(ModeEnabled(pipl, 11, reason));   // 48-bit RGB: flags of RGB, the newest condition allows it
    EXPECT_FALSE(ModeEnabled(pipl, 16, reason));  // 96-bit RGB: not in the condition
    EXPECT_FALSE(ModeEnabled(pipl, 7, reason));   // multichannel: not in the flags
    // The three calls share one reason string, so this has to follow the refusal of mode 7
    // directly.
    EXPECT_NE(reason.find("MultichannelMode"), std::string::npos);
}

}  // namespace
}  // namespace orbivane::host
