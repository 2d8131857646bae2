// The editor window opened by `orbivane render --dialog` on a virtual display
// (Xvfb), with keys pressed in it by xdotool.
#include "tests/cli/cli_harness.h"

namespace orbivane::testing {
namespace {

Outcome PressInEditor(const std::string& cache, const std::string& key, const std::string& args) {
    return RunOrbivane(cache, args, std::string(ORBIVANE_SOURCE) + "/tests/editor/press_in_editor.sh " + key);
}

bool HaveVirtualDisplay() { return std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") == 0; }

TEST(EditorRun, EnterRendersAndRecordsEscapeCancels) {
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    const std::string cache = Dir() + "/editor_run";
    const std::string out = Dir() + "/edited.png", record = Dir() + "/edited.json";
    Outcome o = PressInEditor(cache, "Return",
                              "render --quiet --dialog --size 96x72 --set \"sea level=80\" -o " + out + " --record " +
                                  record);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(Exists(out));
    EXPECT_NE(Slurp(record).find("\"value\": 80"), std::string::npos) << Slurp(record);

    const std::string cancelled = Dir() + "/cancelled.png";
    o = PressInEditor(cache, "Escape", "render --quiet --dialog --size 96x72 -o " + cancelled);
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("cancelled"), std::string::npos) << o.err;
    EXPECT_FALSE(Exists(cancelled));

    // A host without scripting: the editor opens on the defaults, not on --set.
    const std::string plain = Dir() + "/psp8.json";
    o = PressInEditor(cache, "Return",
                      "render --quiet --size 96x72 --host-sig PSP8 --set \"sea level=80\" -o " + Dir() +
                          "/psp8.png --record " + plain);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string recorded = Slurp(plain);
    const std::size_t sea = recorded.find("\"sea level\"");
    ASSERT_NE(sea, std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\"value\": 50", sea), std::string::npos) << recorded;
}

}  // namespace
}  // namespace orbivane::testing
