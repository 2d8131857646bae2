// The editor window opened by `orbivane render --dialog` on a virtual display
// (Xvfb), with keys pressed in it by xdotool.
#include <nlohmann/json.hpp>

#include "editor/control_ids.h"
#include "editor/control_table.h"
#include "settings/parameter_table.h"
#include "tests/cli/cli_harness.h"

namespace orbivane::testing {
namespace {

using editor::PlacedRect;

// Where the actions point: a control's centre, or a point that far from it,
// in window coordinates (the control table's).
std::string At(int id, int dx = 0, int dy = 0) {
    const editor::ControlRect r = PlacedRect(id);
    return std::to_string((r.left + r.right) / 2 + dx) + "," + std::to_string((r.top + r.bottom) / 2 + dy);
}
// The control that edits a parameter, and a slider's number box.
int ControlOf(const char* parameter) { return FindParameterByName(parameter)->control; }
int BoxOf(const char* parameter) { return editor::DescribeControl(ControlOf(parameter)).numberBoxId; }
// A drag inside the preview from near its bottom right corner to near its top left one, and back.
std::string PreviewDrag(bool back) {
    const editor::ControlRect r = PlacedRect(editor::kPreviewPane);
    const std::string corner = std::to_string(r.right - 50) + "," + std::to_string(r.bottom - 28);
    const std::string other = std::to_string(r.left + 30) + "," + std::to_string(r.top + 18);
    return " drag:" + (back ? other + "," + corner : corner + "," + other);
}

Outcome PressInEditor(const std::string& cache, const std::string& actions, const std::string& args) {
    return RunOrbivane(cache, args,
                       std::string(ORBIVANE_SOURCE) + "/tests/editor/press_in_editor.sh \"" + actions + "\"");
}

// Runs `prefix orbivane-test-host MODULE args` through the shell with its state in `folder`.
Outcome RunTestHost(const std::string& folder, const std::string& args, const std::string& prefix) {
    mkdir(folder.c_str(), 0700);
    const std::string out = Dir() + "/host-stdout.txt", err = Dir() + "/host-stderr.txt";
    const std::string command = prefix + " env " + WorkingFoldersEnvironment(folder) + " " + ORBIVANE_TEST_HOST + " " +
                                ORBIVANE_MODULE + " " + args + " >" + out + " 2>" + err;
    const int raw = std::system(("bash -c '" + command + "'").c_str());
    return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(err), Slurp(out)};
}

bool HaveVirtualDisplay() { return std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") == 0; }

// Runs the editor in a cache folder of its own (`name`), does the actions
// (ending with OK) and returns the recorded values of the keys, in order.
std::vector<nlohmann::json> RecordedAfter(const std::string& name, const std::string& actions,
                                          const std::vector<std::string>& keys, const std::string& size = "96x72") {
    const std::string record = Dir() + "/" + name + ".json";
    const Outcome o = PressInEditor(
        Dir() + "/" + name, actions,
        "render --quiet --dialog --size " + size + " -o " + Dir() + "/" + name + ".png --record " + record);
    EXPECT_EQ(o.status, 0) << name << ": " << o.err;
    std::vector<nlohmann::json> values;
    if (o.status != 0) return values;
    const nlohmann::json recorded = nlohmann::json::parse(Slurp(record));
    for (const std::string& key : keys)
        for (const nlohmann::json& item : recorded.at("descriptor"))
            if (item.at("key") == key) values.push_back(item.at("value"));
    return values;
}

// One recorded whole-number value, or -1.
int RecordedInteger(const std::string& name, const std::string& actions, const std::string& key) {
    const std::vector<nlohmann::json> values = RecordedAfter(name, actions, {key});
    return values.empty() ? -1 : values[0].get<int>();
}

TEST(EditorRun, EnterRendersAndRecordsEscapeCancels) {
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    const std::string cache = Dir() + "/editor_run";
    const std::string out = Dir() + "/edited.png", record = Dir() + "/edited.json";
    Outcome o =
        PressInEditor(cache, "Return",
                      "render --quiet --dialog --size 96x72 --set \"sea level=80\" -o " + out + " --record " + record);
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

// The test host with --dialog (as the Windows tests run it): what OK renders is
// what a silent run of the settings it returned renders, byte for byte, and
// Cancel ends with the host's cancel and writes nothing.
TEST(EditorRun, TheTestHostsAcceptedRunIsTheSilentRunOfWhatItReturned) {
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    const std::string folder = Dir() + "/test_host_dialog";
    const std::string start = WriteText("start.items", "0022 long 70\n0057 doub 0.4123457\n");
    const std::string press = std::string(ORBIVANE_SOURCE) + "/tests/editor/press_in_editor.sh";
    const std::string ok = Dir() + "/accepted.raw", returned = Dir() + "/returned.items";
    // Three notches up on the sea level's slider, then OK.
    Outcome o = RunTestHost(folder, "--render " + ok + " 120x90 --items " + start + " --dialog --returned " + returned,
                            press + " \"wheel:" + At(ControlOf("sea level")) + ",3 Return\"");
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string items = Slurp(returned);
    EXPECT_NE(items.find("0022 long 73\n"), std::string::npos) << items;
    EXPECT_NE(items.find("0057 doub 0.41234570"), std::string::npos) << items;
    const std::string silent = Dir() + "/silent.raw";
    o = RunTestHost(folder, "--render " + silent + " 120x90 --items " + returned, "");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(Slurp(ok) == Slurp(silent)) << "the accepted render is not the silent render of what it returned";

    const std::string cancelled = Dir() + "/cancelled.raw";
    o = RunTestHost(folder, "--render " + cancelled + " 120x90 --dialog", press + " Escape");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("the filter stopped: cancelled (-128)"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("the image is as it was"), std::string::npos) << o.err;
    EXPECT_FALSE(Exists(cancelled));
}

// The Dice draws other planets in every run of the editor (its generator was
// once left unseeded, and two runs wrote the same settings).
TEST(EditorRun, DiceDrawsOtherPlanetsInEveryRun) {
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    const std::string cache = Dir() + "/editor_dice";
    std::string recorded[2];
    for (int run = 0; run < 2; ++run) {
        const std::string record = Dir() + "/dice" + std::to_string(run) + ".json";
        const Outcome o =
            PressInEditor(cache, "click:" + At(editor::kDiceButton) + " Return",
                          "render --quiet --dialog --size 96x72 -o " + Dir() + "/dice.png --record " + record);
        ASSERT_EQ(o.status, 0) << o.err;
        recorded[run] = Slurp(record);
    }
    EXPECT_NE(recorded[0], recorded[1]);
}

// Whatever the preview showed, OK renders what the same settings render
// without the editor: the view's zoom and pan never reach the image.
TEST(EditorRun, OkAfterZoomAndPanWritesThePlainRender) {
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    // Window positions: the zoom-in ("+") button, and drags inside the preview
    // (zoomed in, a drag pans the view; a click would move the planet).
    const std::string zoomIn = "click:" + At(editor::kZoomInButton);
    const std::string toCorner = PreviewDrag(false);
    const std::string back = PreviewDrag(true);
    struct Row {
        const char* what;
        const char* size;
        std::string actions;
    } rows[] = {
        {"fit", "600x400", "Return"},
        {"zoomed in", "600x400", zoomIn + " Return"},
        {"zoomed in", "1000x772", zoomIn + " Return"},
        {"zoomed in, pan at a corner", "1000x772", zoomIn + toCorner + " Return"},
        {"zoomed in, panned back", "1000x772", zoomIn + toCorner + back + " Return"},
    };
    // The zoom button was hit (at 600 x 400 the selection fits at half size):
    // a click at one place of the preview centres the planet elsewhere once zoomed in.
    const std::string place = " click:" + At(editor::kPreviewPane, 100, 60) + " Return";
    const auto centreAfter = [](const std::string& name, const std::string& actions) {
        const std::vector<nlohmann::json> values = RecordedAfter(name, actions, {"0057"}, "600x400");
        return values.empty() ? -1.0 : values[0].get<double>();
    };
    const double fitted = centreAfter("centre_fitted", place), zoomed = centreAfter("centre_zoomed", zoomIn + place);
    EXPECT_GT(fitted, 0.5);
    EXPECT_GT(zoomed, 0.5);
    EXPECT_NE(fitted, zoomed) << "the zoom-in button did not zoom";
    const std::string cache = Dir() + "/editor_views";
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + " at " + row.size);
        const std::string plain = Dir() + "/plain-" + row.size + ".png";
        if (!Exists(plain)) {
            ASSERT_EQ(RunOrbivane(cache, "render --quiet --size " + std::string(row.size) + " -o " + plain).status, 0);
        }
        const std::string edited = Dir() + "/edited-view.png";
        std::filesystem::remove(edited);
        const Outcome o = PressInEditor(cache, row.actions,
                                        "render --quiet --dialog --size " + std::string(row.size) + " -o " + edited);
        ASSERT_EQ(o.status, 0) << o.err;
        cli::HostImage a, b;
        std::string error;
        ASSERT_TRUE(cli::LoadImage(plain, a, error)) << error;
        ASSERT_TRUE(cli::LoadImage(edited, b, error)) << error;
        ASSERT_EQ(a.data.size(), b.data.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < a.data.size(); ++i) differ += a.data[i] != b.data[i];
        EXPECT_EQ(differ, 0u) << "samples that differ from the plain render";
    }
}

// The layered document the editor's Layers button writes after a zoom and a
// pan holds the layers `export layers` writes for the same settings. (At
// 600 x 400 the selection fits at half size, so the zoom-in button zooms.)
TEST(EditorRun, LayersExportAfterZoomAndPanHoldsThePlainLayers) {
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    const std::string cache = Dir() + "/editor_layers";
    const std::string plain = Dir() + "/plain-layers.psd";
    ASSERT_EQ(RunOrbivane(cache, "export layers --quiet --size 600x400 --depth 8 -o " + plain).status, 0);
    const std::string plainFacts = Dir() + "/plain-layers.json";
    const auto facts = [](const std::string& psd, const std::string& json) {
        const std::string command =
            "/usr/bin/python3 " + std::string(ORBIVANE_SOURCE) + "/tests/cli/psd_layers.py " + psd + " > " + json;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return Slurp(json);
    };
    const std::string want = facts(plain, plainFacts);
    ASSERT_FALSE(want.empty());
    // Zoomed in with the pan at a corner, the Layers button, then the
    // document's name typed into the save dialog.
    const std::string psd = Dir() + "/edited-layers.psd";
    PressInEditor(cache,
                  "click:" + At(editor::kZoomInButton) + PreviewDrag(false) + " click:" + At(editor::kLayersButton) +
                      " window:Save type:" + psd + " Return await:" + psd + " Escape",
                  "render --quiet --dialog --size 600x400 -o " + Dir() + "/unused.png");
    ASSERT_TRUE(Exists(psd));
    EXPECT_TRUE(facts(psd, Dir() + "/edited-layers.json") == want) << "the layers differ from export layers";
}

// A light dragged on the ball, stored in a memory dot, dragged elsewhere and
// recalled from the dot, is the light that was stored (the dot's file once
// kept it to two decimals).
TEST(EditorRun, AMemoryDotGivesBackTheLightItStored) {
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    const int ball = ControlOf("light x");
    const std::string drag = "drag:" + At(ball) + "," + At(ball, 21, -16);
    const std::string dot = "click:" + At(editor::kFirstMemoryDot + 1);  // empty in a new cache folder
    const auto lightAfter = [](const std::string& name, const std::string& actions) {
        std::vector<double> light;
        for (const nlohmann::json& v : RecordedAfter(name, actions, {"0039", "0040", "0041"})) light.push_back(v);
        return light;
    };
    const std::vector<double> dragged = lightAfter("dot_dragged", drag + " Return");
    const std::vector<double> recalled = lightAfter(
        "dot_recalled", drag + " " + dot + " drag:" + At(ball) + "," + At(ball, -25, 27) + " " + dot + " Return");
    ASSERT_EQ(dragged.size(), 3u);
    EXPECT_NE(std::lround(dragged[0] * 1e4) % 100, 0) << "the drag gives a light two decimals cannot hold";
    EXPECT_EQ(recalled, dragged);
}

// Up and Down in a number box, and the wheel over a slider, step the value
// as if it had been typed.
TEST(EditorRun, NumberBoxKeysAndTheWheelStepTheValue) {
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    const auto seaLevelAfter = [](const std::string& name, const std::string& actions) {
        return RecordedInteger(name, actions, "0022");
    };
    // The sea level's box and slider.
    const std::string box = "click:" + At(BoxOf("sea level"));
    EXPECT_EQ(seaLevelAfter("step_keys", box + " ctrl+a type:37 Up Up Return"), 39);
    EXPECT_EQ(seaLevelAfter("step_pages", box + " Page_Down Return"), 40);
    EXPECT_EQ(seaLevelAfter("step_wheel", "wheel:" + At(ControlOf("sea level")) + ",3 Return"), 53);
}

// The colour dialog previews live: a colour chosen and then cancelled leaves
// the colour as it was, one chosen and accepted is the render's. (On the
// 1024 x 700 virtual display the dialog opens at the screen's top left,
// beside the preview; its basic red, OK and Cancel are at fixed places.)
TEST(EditorRun, TheColourDialogPreviewsLiveAndCancelRestores) {
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    const auto seaRedAfter = [](const std::string& name, const std::string& actions) {
        return RecordedInteger(name, actions, "0007");
    };
    const std::string chip = "click:" + At(ControlOf("sea red")) + " sleep:1.5", red = " sclick:52,42 sleep:0.5";
    const std::string ok = " click:" + At(editor::kOkButton);
    EXPECT_EQ(seaRedAfter("colour_cancelled", chip + red + " sclick:484,381" + ok), 12) << "the default sea's red";
    EXPECT_EQ(seaRedAfter("colour_chosen", chip + red + " sclick:392,381" + ok), 170) << "the basic red, #aa0000";
}

}  // namespace
}  // namespace orbivane::testing
