// What was rendered comes back exactly: a recorded descriptor played back, a
// repeat of the last run, a preset and what `preset show` prints render the
// same bytes as the run they came from, at every depth.
#include <nlohmann/json.hpp>

#include "tests/cli/cli_harness.h"
#include "tests/support/old_settings_file.h"

namespace orbivane::testing {
namespace {

using nlohmann::json;

// Renders with `args` into a fresh file of the test's folder and returns its bytes.
std::string Rendered(const std::string& cache, const std::string& name, const std::string& args) {
    const std::string out = Dir() + "/" + name;
    std::filesystem::remove(out);
    const Outcome o = RunOrbivane(cache, "render --quiet " + args + " -o " + out);
    EXPECT_EQ(o.status, 0) << args << ": " << o.err;
    EXPECT_EQ(o.err, "") << args;
    return Slurp(out);
}

// A version-14 settings file, whose colours have low bytes (1000, 2000, ...).
std::string Version14File() {
    const Words w = Version14();
    const std::string path = Dir() + "/old14.q1q";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(w.bytes.data()), static_cast<std::streamsize>(w.bytes.size()));
    return path;
}

TEST(ExactRepeat, ARecordedDescriptorPlaysTheSameBytesAtEveryDepth) {
    const std::string cache = Dir() + "/record_play";
    struct Row {
        const char* what;
        std::string planet;
    } rows[] = {
        {"the default planet", ""},
        {"a dice planet", "--dice 4242"},
        {"a version-14 file", "--preset " + Version14File()},
    };
    for (const Row& row : rows) {
        for (const char* depth : {"16", "32"}) {
            SCOPED_TRACE(std::string(row.what) + " at " + depth + " bits");
            const std::string extension = std::string(depth) == "16" ? ".png" : ".tif";
            const std::string canvas = "--size 96x64 --depth " + std::string(depth) + " ";
            const std::string record = Dir() + "/recorded.json";
            const std::string first = Rendered(cache, "first" + extension, canvas + row.planet + " --record " + record);
            const std::string played = Rendered(cache, "played" + extension, canvas + "--play " + record);
            ASSERT_FALSE(first.empty());
            EXPECT_TRUE(first == played) << "the played descriptor renders another planet";
        }
    }
}

TEST(ExactRepeat, DirectionsTwoDecimalsCannotHoldComeBackFromEveryFile) {
    const std::string cache = Dir() + "/directions";
    const std::string directions =
        "--set \"light x=-0.6312345\" --set \"light y=-0.5187654\" --set \"light z=0.5771\" "
        "--set \"axis x=0.0433\" --set \"axis y=-0.9987\" --set \"X center=0.4123457\" --set \"sea level=61\"";
    const std::string set = Rendered(cache, "set.png", "--size 96x64 --depth 16 " + directions);

    // The last run's settings, as a host without a descriptor repeats them.
    EXPECT_TRUE(Rendered(cache, "repeat.png", "--size 96x64 --depth 16 --repeat") == set);

    // A preset saved with them renders as --set of them.
    const std::string preset = Dir() + "/directions.q1q";
    const Outcome saved = RunOrbivane(cache, "preset save " + preset + " " + directions);
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(Rendered(cache, "preset.png", "--size 96x64 --depth 16 --preset " + preset) == set);

    // preset show reports them exactly, and its output plays, without warnings, as the same planet.
    const Outcome shown = RunOrbivane(cache, "preset show " + preset);
    ASSERT_EQ(shown.status, 0) << shown.err;
    const json action = json::parse(shown.out);
    for (const json& item : action.at("descriptor")) {
        if (item.at("key") == "0039") {
            EXPECT_EQ(item.at("value").get<double>(), double{-0.6312345f});
        }
        if (item.at("key") == "0057") {
            EXPECT_EQ(item.at("value").get<double>(), double{0.4123457f});
        }
    }
    const std::string showed = WriteText("shown.json", shown.out);
    EXPECT_TRUE(Rendered(cache, "shown.png", "--size 96x64 --depth 16 --play " + showed) == set);
}

// A colour set by one of its keys is what that key says, whichever key a
// played action or a preset had for it before.
TEST(ExactRepeat, AColourSetByEitherKeyIsThatValue) {
    const std::string cache = Dir() + "/colour_keys";
    const std::string record = Dir() + "/colours.json";
    const std::string preset = "--size 64x64 --depth 16 --preset " + Version14File();
    const auto landRed = [&](const std::string& args) {
        EXPECT_EQ(RunOrbivane(cache, "render --quiet " + args + " -o " + Dir() + "/c.png --record " + record).status,
                  0);
        std::int64_t eightBit = -1, full = -1;
        const json recorded = json::parse(Slurp(record));
        for (const json& item : recorded.at("descriptor")) {
            if (item.at("key") == "0001") eightBit = item.at("value");
            if (item.at("key") == "1601") full = item.at("value");
        }
        if (eightBit < 0) ADD_FAILURE() << recorded.dump();
        return std::make_pair(eightBit, full);
    };
    EXPECT_EQ(landRed(preset), std::make_pair(std::int64_t{3}, std::int64_t{1000}));
    // By its 8-bit key: the preset's low byte goes, even when the high byte is the same.
    EXPECT_EQ(landRed(preset + " --set \"land red=3\""), std::make_pair(std::int64_t{3}, std::int64_t{-1}));
    EXPECT_EQ(landRed(preset + " --set \"land red=200\""), std::make_pair(std::int64_t{200}, std::int64_t{-1}));
    // By its full key: the 8-bit key follows.
    EXPECT_EQ(landRed(preset + " --set \"land red 16-bit=51234\""),
              std::make_pair(std::int64_t{200}, std::int64_t{51234}));
    // A recorded full key whose 8-bit key a user edited: the edit wins.
    const std::string edited = WriteText("edited.json", R"({"descriptor": [{"key": "0001", "type": "long", "value": 7},
                                          {"key": "1601", "type": "long", "value": 1000}]})");
    EXPECT_EQ(landRed("--size 64x64 --play " + edited), std::make_pair(std::int64_t{7}, std::int64_t{-1}));
}

}  // namespace
}  // namespace orbivane::testing
