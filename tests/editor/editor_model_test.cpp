// The editor's model without a window: which command records what, the undo
// history, and the memory dots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "editor/control_table.h"
#include "editor/editor_model.h"
#include "settings/cache_files.h"
#include "settings/parameter_table.h"
#include "settings/settings_file.h"
#include "tests/support/working_folders.h"

namespace orbivane::editor {
namespace {

// Checks three parts of the editor's model by calling them directly: the table that maps a control
// id to its undo policy, the history of settings, and the state of the memory dots. The history
// tests work with real settings files, so their fixture points the working folders at a temporary
// one before a history is made. Within a test, one history or one set of dots is carried from
// check to check, so the expected values depend on the order of the calls.
int ControlFor(const char* parameter) { return FindParameterByName(parameter)->control; }

TEST(EditorModel, EveryCommandHasItsUndoPolicy) {
    struct Row {
        const char* what;
        int id;
        UndoPush undo;
        // Independent of the undo policy: a colour chip records a step in memory yet rebuilds
        // nothing.
        bool rebuilds;
    } rows[] = {
        {"OK", kOkButton, UndoPush::None, false},
        {"Cancel", kCancelButton, UndoPush::None, false},
        {"Undo", kUndoButton, UndoPush::None, false},
        {"zoom in", kZoomInButton, UndoPush::None, false},
        {"Save", kSaveButton, UndoPush::None, false},
        {"Open", kOpenButton, UndoPush::WithFile, false},
        {"the dot preview", kDotPreview, UndoPush::WithFile, false},
        {"a memory dot", kFirstMemoryDot + 3, UndoPush::WithFile, false},
        {"typing, a second later", kCommitTimer, UndoPush::Memory, true},
        {"Dice", kDiceButton, UndoPush::Memory, true},
        {"the mode list", kModeList, UndoPush::Memory, true},
        {"a slider", ControlFor("sea level"), UndoPush::Memory, true},
        {"a check box", ControlFor("real luna"), UndoPush::Memory, true},
        {"a direction ball", ControlFor("light x"), UndoPush::Memory, true},
        {"a colour chip", ControlFor("sea red"), UndoPush::Memory, false},
        {"a label", kStatusLine, UndoPush::None, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const CommandRow row = CommandOf(r.id);
        EXPECT_EQ(row.undo, r.undo);
        EXPECT_EQ(row.rebuildsPreview, r.rebuilds);
    }
}

class UndoHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs side by side out of each other's files.
        folder_ = ::testing::TempDir() + "orbivane_undo_" + std::to_string(getpid());
        std::filesystem::create_directories(folder_);
        orbivane::testing::UseWorkingFolders(folder_);
    }
    void TearDown() override {
        orbivane::testing::ForgetWorkingFolders();
        std::filesystem::remove_all(folder_);
    }
    // Sea level marks a step: the rest is at its reset values, so reading it back tells which step
    // returned.
    static PlanetSettings WithSeaLevel(int level) {
        PlanetSettings s{};
        ResetSettings(s);
        s.SeaLevel = level;
        return s;
    }
    std::string folder_;
};

// Undo and redo walk the history; a new step drops what was undone; the Undo
// button toggles between the newest step and the one before.
TEST_F(UndoHistoryTest, UndoRedoAndTheToggle) {
    UndoHistory history;
    PlanetSettings s{};
    EXPECT_FALSE(history.Undo(s));
    // The newest step is the present state, so after 10, 20 and 30 the first undo gives 20.
    for (int level : {10, 20, 30}) history.Record(WithSeaLevel(level), false);
    struct Step {
        const char* action;
        // False at either end of the history, where the settings stay as they were: undo at 10
        // leaves 10.
        bool done;
        int level;
    } steps[] = {
        {"undo", true, 20},  {"undo", true, 10},   {"undo", false, 10},  {"redo", true, 20},   {"redo", true, 30},
        {"redo", false, 30}, {"toggle", true, 20}, {"toggle", true, 30}, {"toggle", true, 20},
    };
    s = WithSeaLevel(30);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        const std::string a = step.action;
        const bool done = a == "undo" ? history.Undo(s) : a == "redo" ? history.Redo(s) : history.Toggle(s);
        EXPECT_EQ(done, step.done);
        EXPECT_EQ(s.SeaLevel, step.level);
    }
    // At 20 (30 undone): a new step replaces 30.
    history.Record(WithSeaLevel(40), false);
    EXPECT_FALSE(history.CanRedo());
    // 10, 20 and 40: the count is unchanged because 30 was dropped.
    EXPECT_EQ(history.Steps(), 3u);
    EXPECT_TRUE(history.Toggle(s));
    EXPECT_EQ(s.SeaLevel, 20);
    EXPECT_TRUE(history.Toggle(s));
    EXPECT_EQ(s.SeaLevel, 40);
    // The history keeps its newest steps.
    for (int i = 0; i < 250; ++i) history.Record(WithSeaLevel(i % 100), false);
    EXPECT_EQ(history.Steps(), UndoHistory::kMostSteps);
    int undone = 0;
    while (history.Undo(s)) ++undone;
    // The oldest step has nothing before it, so n steps allow n - 1 undos.
    EXPECT_EQ(undone, static_cast<int>(UndoHistory::kMostSteps) - 1);
}

// A step in memory brings back the planet's settings and leaves the centre
// and downloaded clouds; a step with its file brings those back too, from the
// file, or from its own copy when another window has rewritten the file.
TEST_F(UndoHistoryTest, StepsWithTheirFileBringBackWhatTheFileHolds) {
    for (const bool rewritten : {false, true}) {
        SCOPED_TRACE(rewritten);
        UndoHistory history;
        PlanetSettings first = WithSeaLevel(10);
        // Quarters are exact in binary, so the centre can be compared for equality below.
        first.CentreX = 0.25f;
        first.DownloadedClouds = 3;
        history.Record(first, true);
        PlanetSettings second = WithSeaLevel(20);
        second.CentreX = 0.75f;
        second.DownloadedClouds = 4;
        history.Record(second, false);
        if (rewritten) {
            PlanetSettings foreign = WithSeaLevel(99);
            foreign.DownloadedClouds = 9;
            // Both slots are overwritten, so the result does not depend on which one holds the
            // first step. A sea level of 99 or clouds of 9 would show that the foreign file was
            // used.
            for (int slot : {0, 1}) ASSERT_EQ(WriteSettingsFile(UndoFilePath(slot), foreign), 0);
        }
        PlanetSettings s = second;
        ASSERT_TRUE(history.Undo(s));
        EXPECT_EQ(s.SeaLevel, 10);
        EXPECT_EQ(s.CentreX, 0.25f);
        EXPECT_EQ(s.DownloadedClouds, 3);
        // Only the sea level moves to 20. The centre stays at the 0.25 the undo brought back,
        // although this step was recorded with 0.75.
        ASSERT_TRUE(history.Redo(s));
        EXPECT_EQ(s.SeaLevel, 20);
        EXPECT_EQ(s.CentreX, 0.25f) << "a step in memory leaves the centre";
        EXPECT_EQ(s.DownloadedClouds, 3);
    }
}

TEST(EditorModel, MemoryDots) {
    std::int32_t words[kMemoryDots] = {};
    words[0] = 0x10000 | 1;  // kept
    words[2] = 0x10000 | 2;  // kept, and was current
    MemoryDots dots;
    dots.LoadWords(words);
    // A state is 0 for an empty dot, 1 for a filled one and 2 for the filled one that is current.
    // The 0x10000 bit of a word marks the dot as kept and does not show in the state.
    EXPECT_EQ(dots.State(0), 1);
    EXPECT_EQ(dots.State(2), 1) << "no dot is current at the start";
    EXPECT_EQ(dots.State(1), 0);
    EXPECT_EQ(dots.FirstFree(), 1);

    struct Row {
        int dot;
        // Matters only on a filled dot, since an empty one answers Store to all three clicks. The
        // indices -1 and kMemoryDots lie just outside the range and give None.
        DotClick click;
        DotAction action;
    } rows[] = {
        {1, DotClick::Plain, DotAction::Store}, {1, DotClick::Ctrl, DotAction::Store},
        {1, DotClick::Right, DotAction::Store}, {0, DotClick::Plain, DotAction::Load},
        {0, DotClick::Ctrl, DotAction::Unkeep}, {0, DotClick::Right, DotAction::Empty},
        {-1, DotClick::Plain, DotAction::None}, {kMemoryDots, DotClick::Plain, DotAction::None},
    };
    // Asking changes nothing: dot 1 answers Store three times running. The calls below are what
    // move a dot to a new state.
    for (const Row& r : rows) EXPECT_EQ(dots.ActionFor(r.dot, r.click), r.action) << r.dot;

    // False stores without keeping, so the word saved for this dot is 1, without the 0x10000 bit.
    dots.Stored(1, false);
    EXPECT_EQ(dots.State(1), 2);
    dots.Loaded(0);
    EXPECT_EQ(dots.State(0), 2);
    EXPECT_EQ(dots.State(1), 1) << "one current dot at a time";
    dots.NoneCurrent();
    EXPECT_EQ(dots.State(0), 1);
    // Emptying clears the kept mark as well, so the word goes from 0x10002 to 0.
    dots.Emptied(2);
    EXPECT_EQ(dots.State(2), 0);
    EXPECT_FALSE(dots.Kept(2));
    // Loses only the mark: 0x10001 becomes 1 and the dot stays filled.
    dots.Unkept(0);
    dots.SaveWords(words);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(words[2], 0);

    // Kept but with nothing in the low bits: such a dot still does not count as free.
    for (std::int32_t& w : words) w = 0x10000;
    dots.LoadWords(words);
    EXPECT_EQ(dots.FirstFree(), -1);
}

}  // namespace
}  // namespace orbivane::editor
