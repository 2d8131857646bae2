// End-to-end tests of the command-line host with the real module.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "hosts/cli/image_files.h"
#include "settings/settings_file.h"
#include "tests/cli/cli_harness.h"

namespace {

using orbivane::cli::HostImage;
using namespace orbivane::testing;

// Uses Dir() itself as the cache folder, so tests that call this share one cache. That suits
// checks that don't depend on earlier settings; cases that do go through Scripted, whose folders
// lie below Dir().
Outcome Orbivane(const std::string& args) { return RunOrbivane(Dir(), args); }

TEST(CommandLine, DescribeReadsTheModuleResources) {
    const Outcome o = Orbivane("describe");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("name: Orbivane..."), std::string::npos);
    EXPECT_NE(o.out.find("category: Tarnwick"), std::string::npos);
    EXPECT_NE(o.out.find("modes: GrayScaleMode RGBMode Gray16Mode RGB48Mode RGB96Mode Gray32Mode"), std::string::npos);
    EXPECT_NE(o.out.find("parameters: 85"), std::string::npos);
    EXPECT_NE(o.out.find("0059  doub  planet turn"), std::string::npos);
    EXPECT_NE(o.out.find("0061  long  cube face: 0..6, default 0; "), std::string::npos);
    EXPECT_NE(o.out.find("0062  long  map projection: 0..10, default 0; the projection a map draws: 0 "
                         "equirectangular, 1 mercator"),
              std::string::npos)
        << o.out;
    // Each parameter with what a script may give it, its default and what it does.
    EXPECT_NE(o.out.find("0022  long  sea level: 0..100, default 50; how much of the planet the sea covers"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("0063  long  graticule: 0..90, default 0; "), std::string::npos);
    EXPECT_NE(o.out.find("0020  long  real clouds: 0..1, default 0; "), std::string::npos);
    EXPECT_NE(o.out.find("0001  long  land red: 0..255, default 59; "), std::string::npos);
    EXPECT_NE(o.out.find("LGky  LGty  glue: 1..14 or a name, default normal; "), std::string::npos);
    EXPECT_NE(o.out.find("1601  long  land red 16-bit: 0..65535, default 15132; "), std::string::npos);
    const Outcome j = Orbivane("describe --json");
    ASSERT_EQ(j.status, 0) << j.err;
    const nlohmann::json described = nlohmann::json::parse(j.out);
    ASSERT_EQ(described.at("parameters").size(), 85u);
    for (const nlohmann::json& p : described.at("parameters")) {
        EXPECT_FALSE(p.at("meaning").get<std::string>().empty()) << p;
        if (p.at("key") == "LGky") continue;  // its default is a value's name
        EXPECT_LE(p.at("minimum").get<double>(), p.at("default").get<double>()) << p;
        EXPECT_LE(p.at("default").get<double>(), p.at("maximum").get<double>()) << p;
    }
    EXPECT_EQ(described.at("values").size(), 14u);
    EXPECT_NE(o.out.find("24p5  long  crater size"), std::string::npos);
    EXPECT_NE(o.out.find("LGky  LGty  glue"), std::string::npos);
    EXPECT_NE(o.out.find("0058  doub  Y center"), std::string::npos);
    EXPECT_NE(o.out.find("LG14  bump w/o ocean"), std::string::npos);
}

// The list is read with a cache folder of its own, away from the one Orbivane shares between
// tests, and the version expected below is the built-in one.
TEST(CommandLine, CloudsListShowsTheSources) {
    const Outcome o = RunOrbivane(Dir() + "/clouds", "clouds list");
    ASSERT_EQ(o.status, 0) << o.err;
    // Counts line ends, so an extra or missing line anywhere in the listing fails here even when
    // the lines searched for below are present.
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 13);
    EXPECT_NE(o.out.find("list version 06 (built in)"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(" 6  GOES-West visible 4 km"), std::string::npos) << o.out;
    // Looks for a piece of an unfilled date placeholder; finding none shows that the substitution
    // took place before printing.
    EXPECT_EQ(o.out.find(">c"), std::string::npos) << "dates are filled in";
    EXPECT_NE(o.out.find("11  (none)"), std::string::npos) << o.out;
}

TEST(CommandLine, MultichannelIsRefusedByThePropertyList) {
    const std::string output = Dir() + "/multi.png";
    const Outcome o = Orbivane("render --size 64x64 --image-mode multichannel -o " + output);
    // A nonzero status alone would also fit a crash, so the message is checked as well, and the
    // missing file shows that the refusal came before any writing.
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("not available"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Plug-in error"), std::string::npos) << "no selector ran";
    EXPECT_FALSE(Exists(output));
}

// Each row breaks one thing in an otherwise valid render command and names a piece of text the
// message must contain. The fixture is 40x30 so that the 20x20 mask cannot fit it.
TEST(CommandLine, BadInputGivesOneLineAndNoOutput) {
    const std::string good = WriteFixture("good.png", 40, 30, 3);
    const std::string wrongMask = WriteFixture("mask.png", 20, 20, 1);
    const std::string truncated = Dir() + "/truncated.png";
    {
        const std::string bytes = Slurp(good);
        // Half of the bytes keeps the PNG signature at the start, so this is a damaged PNG, unlike
        // notes.png below, which is not a PNG at all. The temporary stream closes at the end of
        // the statement, so the file is complete before a run reads it.
        std::ofstream(truncated) << bytes.substr(0, bytes.size() / 2);
    }
    const std::string notImage = Dir() + "/notes.png";
    std::ofstream(notImage) << "hello, this is text";
    struct Row {
        const char* what;
        std::string args;
        const char* mentions;
    } rows[] = {
        {"missing input", Dir() + "/none.png", "none.png"},
        {"a folder as input", Dir(), "orbivane_cli"},
        {"truncated image", truncated, "truncated.png"},
        {"not an image", notImage, "not a PNG"},
        {"mask of the wrong size", good + " --mask " + wrongMask, "mask is 20x20"},
        {"selection outside", good + " --selection 30,20,20,20", "outside"},
        {"absurd canvas", "--size 900000x900000", "not supported"},
        {"malformed size", "--size 12by12", "--size"},
    };
    // The folder row looks for "orbivane_cli" because that is the fixed part of Dir(); the process
    // id after it differs from run to run.
    for (const Row& row : rows) {
        const std::string output = Dir() + "/out.png";
        // The rows share one output name. Removing it first means that a file found after the run
        // can only have come from this row.
        std::remove(output.c_str());
        const Outcome o = Orbivane("render " + row.args + " -o " + output);
        EXPECT_NE(o.status, 0) << row.what;
        EXPECT_NE(o.err.find(row.mentions), std::string::npos) << row.what << ": " << o.err;
        // Exactly one line end: a usage text, a library warning or a second message on the error
        // stream would fail the row.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << row.what << ": " << o.err;
        EXPECT_FALSE(Exists(output)) << row.what;
    }
    // Here the input is fine and the output's folder is missing, so the message has to be about
    // the destination.
    const Outcome missingFolder = Orbivane("render --size 32x32 -o " + Dir() + "/no/such/folder/x.png");
    EXPECT_NE(missingFolder.status, 0);
    EXPECT_NE(missingFolder.err.find("does not exist"), std::string::npos) << missingFolder.err;

    // A failing run leaves an existing output exactly as it was.
    const std::string kept = Dir() + "/kept.png";
    // Text rather than an image, so that even a rewrite with a valid picture, or a truncation on
    // opening, would show in the comparison below.
    std::ofstream(kept) << "precious";
    EXPECT_NE(Orbivane("render " + truncated + " -o " + kept).status, 0);
    EXPECT_EQ(Slurp(kept), "precious");
}

// Renders each row, reads the file back through the host's own loader and compares depth, colour
// channels and alpha with what was asked for. The grey16.tif row gives no size or depth, so its
// 16-bit single channel must carry over from the input image.
TEST(CommandLine, RendersAtEveryDepthAndKeepsTheImageShape) {
    struct Row {
        std::string args;
        std::string output;
        int depth, channels;
        bool alpha;
    } rows[] = {
        {"--size 70x40", "a.png", 8, 3, false},
        {"--size 70x40 --depth 16 --grey", "b.png", 16, 1, false},
        {"--size 70x40 --depth 32", "c.tif", 32, 3, false},
        {"--size 70x40 --transparent", "d.png", 8, 3, true},
        {WriteFixture("grey16.tif", 50, 20, 1, 16), "e.tif", 16, 1, false},
        {"--size 30010x24 --set glue=4", "f.png", 8, 3, false},  // wider than 16-bit coordinates reach
    };
    for (const Row& row : rows) {
        const std::string output = Dir() + "/" + row.output;
        const Outcome o = Orbivane("render " + row.args + " --quiet -o " + output);
        // An ASSERT inside the loop ends the whole test at the first failing row, since there
        // would be no file to load.
        ASSERT_EQ(o.status, 0) << row.args << ": " << o.err;
        HostImage image;
        std::string error;
        ASSERT_TRUE(orbivane::cli::LoadImage(output, image, error)) << error;
        EXPECT_EQ(image.depth, row.depth) << row.args;
        EXPECT_EQ(image.colourChannels, row.channels) << row.args;
        EXPECT_EQ(image.hasAlpha, row.alpha) << row.args;
        // Only the 30010-pixel row gets here; the others are 70 or 50 wide.
        if (image.width > 30000) {
            // The map covers every pixel, also those only 32-bit coordinates can address.
            for (std::int32_t x : {0, 15000, 30009}) {
                // Row 12 is in the middle of the 24 rows, and 30009 is the last column. At 8 bits
                // and three channels, p[0] to p[2] are the pixel's colour samples; a sum of 0
                // would mean it was left black.
                const std::uint8_t* p = image.Sample(x, 12, 0);
                EXPECT_GT(p[0] + p[1] + p[2], 0) << x;
            }
        }
    }
}

// A float render has the brightness of the 16-bit render of the same
// settings: full scale is 1.0 where 16-bit full scale is 32768.
TEST(CommandLine, FloatRendersMatchSixteenBitOnes) {
    for (const std::string mode : {"normal", "lit map", "land bump", "hypsometric"}) {
        HostImage images[2];
        // Index 0 is the 16-bit render and index 1 the float one; the comparison below relies on
        // that order.
        for (int i = 0; i < 2; ++i) {
            const std::string output = Dir() + "/depth" + std::to_string(i) + ".tif";
            // Some mode names contain a space, hence the double quotes around the glue argument.
            // RunOrbivane wraps the whole command in single quotes, so double quotes reach the
            // inner shell intact, while a single quote in args would end the command early.
            const Outcome o = Orbivane("render --size 160x120 --quiet --depth " + std::string(i ? "32" : "16") +
                                       " --set \"glue=" + mode + "\" -o " + output);
            ASSERT_EQ(o.status, 0) << o.err;
            std::string error;
            ASSERT_TRUE(orbivane::cli::LoadImage(output, images[i], error)) << error;
        }
        double worst = 0.0, sum = 0.0;
        for (std::int32_t y = 0; y < 120; ++y)
            for (std::int32_t x = 0; x < 160; ++x)
                for (int c = 0; c < 3; ++c) {
                    std::uint16_t sixteen;
                    float single;
                    // Sample gives a byte pointer, so the values are copied out instead of read
                    // through a cast pointer, which could break alignment and aliasing rules.
                    std::memcpy(&sixteen, images[0].Sample(x, y, c), 2);
                    std::memcpy(&single, images[1].Sample(x, y, c), 4);
                    // Example: a float of 0.5 becomes 16384 and must lie within one step of the
                    // 16-bit sample, so 16383 to 16385 pass.
                    worst = std::max(worst, std::fabs(single * 32768.0 - sixteen));
                    sum += sixteen;
                }
        // Two black pictures would agree perfectly; a positive sum rules that out.
        EXPECT_GT(sum, 0.0) << mode;
        EXPECT_LE(worst, 1.0) << mode << ": float samples differ from 16-bit ones beyond rounding";
    }
}

using nlohmann::json;

json Recorded(const std::string& path) { return json::parse(Slurp(path)); }

// Gives the first item with that key, or null when there is none. The pointer leads into action,
// so it is valid only while that document lives; with Item(Recorded(...), key) that is until the
// end of the full expression. Callers that dereference it directly count on the key being in the
// record.
const json* Item(const json& action, const std::string& key) {
    for (const json& item : action.at("descriptor"))
        if (item.at("key") == key) return &item;
    return nullptr;
}

// Each scripting case runs with a cache folder of its own, so cached settings never leak in.
Outcome Scripted(const std::string& folder, const std::string& args) {
    // rfind with position 0 is a "starts with" test: render commands get --quiet, while preset and
    // export commands are passed on unchanged. Calls that name the same folder share its cache,
    // which the repeat case depends on.
    const std::string quiet = args.rfind("render", 0) == 0 ? " --quiet" : "";
    return RunOrbivane(Dir() + "/" + folder, args + quiet);
}

TEST(Scripting, DescriptorValuesAndConversions) {
    const std::string record = Dir() + "/record.json";
    // Only the seed: everything else comes back as its default, in the written key order.
    const std::string seedOnly = WriteText(
        "seed.json", R"({"playMode": "silent", "descriptor": [{"key": "0045", "type": "long", "value": 1234}]})");
    ASSERT_EQ(
        Scripted("s1", "render --size 64x64 -o " + Dir() + "/s.png --play " + seedOnly + " --record " + record).status,
        0);
    json a = Recorded(record);
    // The 59, then the full 16 bits of every default colour channel (none has a low byte of 0).
    ASSERT_EQ(a.at("descriptor").size(), 59u + 21u);
    std::vector<std::string> keys;
    for (const json& item : a.at("descriptor")) keys.push_back(item.at("key"));
    EXPECT_EQ(keys.front(), "0001");
    EXPECT_EQ(keys[24], "24p5");
    EXPECT_EQ(keys[33], "LGky");
    EXPECT_EQ(keys[58], "0058");
    EXPECT_EQ(keys[59], "1601");
    EXPECT_EQ(Item(a, "1601")->at("value"), 15132);
    EXPECT_EQ(Item(a, "0045")->at("value"), 1234);
    EXPECT_EQ(Item(a, "0022")->at("value"), 50);
    EXPECT_EQ(Item(a, "0001")->at("value"), 59);  // high byte of 15132
    EXPECT_EQ(Item(a, "0020")->at("type"), "bool");
    EXPECT_EQ(Item(a, "0039")->at("type"), "doub");
    EXPECT_EQ(Item(a, "LGky")->at("value"), "LG01");

    // A colour of 300 is stored as 300 x 256 mod 65536 = 11264 and written back as 44.
    const std::string colour300 =
        WriteText("colour300.json", R"({"descriptor": [{"key": "0001", "type": "long", "value": 300}]})");
    ASSERT_EQ(
        Scripted("s2", "render --size 64x64 -o " + Dir() + "/s.png --play " + colour300 + " --record " + record).status,
        0);
    EXPECT_EQ(Item(Recorded(record), "0001")->at("value"), 44);

    // An enumeration of another type, or an item that is no enumeration at all, leaves mode 0, written as <NO>.
    for (const char* item :
         {R"({"key": "LGky", "type": "enum", "enumType": "XXty", "value": "LG03"})",
          R"({"key": "LGky", "type": "long", "value": 3})", R"({"key": "LGky", "type": "bool", "value": true})"}) {
        const std::string foreign = WriteText("foreign.json", std::string(R"({"descriptor": [)") + item + "]}");
        ASSERT_EQ(Scripted("s3", "render --size 64x64 -o " + Dir() + "/s.png --play " + foreign + " --record " + record)
                      .status,
                  0);
        EXPECT_EQ(Item(Recorded(record), "LGky")->at("value"), "<NO>") << item;
    }
    // A host whose getKey reports only the bare enumerated type, not the enumeration's: the value decides.
    const std::string bare = WriteText(
        "bare.json", R"({"descriptor": [{"key": "LGky", "type": "enum", "enumType": "enum", "value": "LG03"}]})");
    ASSERT_EQ(
        Scripted("s3", "render --size 64x64 -o " + Dir() + "/s.png --play " + bare + " --record " + record).status, 0);
    EXPECT_EQ(Item(Recorded(record), "LGky")->at("value"), "LG03");

    // Names, keys and values are checked before anything runs.
    struct Bad {
        const char* set;
        const char* mentions;
    } bad[] = {{"\"sea level=high\"", "not a number"},
               {"\"ocean=3\"", "no parameter"},
               {"glue=sideways", "not one of"},
               {"0022", "NAME=VALUE"}};
    for (const Bad& b : bad) {
        const Outcome o = Scripted("s4", "render --size 64x64 -o " + Dir() + "/bad.png --set " + b.set);
        EXPECT_NE(o.status, 0) << b.set;
        EXPECT_NE(o.err.find(b.mentions), std::string::npos) << b.set << ": " << o.err;
    }
}

// A map projection by name or number: the render is the same, the recorded
// descriptor carries its number and replays it, values that are none are
// refused; outside the projection's map the canvas shows through (its colour,
// or its transparency), and a globe mode ignores the projection.
TEST(Scripting, AMapProjectionByNameOrNumber) {
    const std::string named = Dir() + "/named.png", numbered = Dir() + "/numbered.png";
    const std::string record = Dir() + "/projected.json", replayed = Dir() + "/replayed.png";
    const std::string map = " --size 64x32 --set \"glue=map color\" ";
    ASSERT_EQ(Scripted("p1", "render" + map + "--set \"map projection=sinusoidal\" -o " + named + " --record " + record)
                  .status,
              0);
    ASSERT_EQ(Scripted("p2", "render" + map + "--set \"map projection=4\" -o " + numbered).status, 0);
    ASSERT_EQ(Scripted("p3", "render --size 64x32 --play " + record + " -o " + replayed).status, 0);
    const json recorded = Recorded(record);
    const json* item = Item(recorded, "0062");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->at("value"), 4);
    HostImage a, b, c;
    std::string error;
    ASSERT_TRUE(orbivane::cli::LoadImage(named, a, error)) << error;
    ASSERT_TRUE(orbivane::cli::LoadImage(numbered, b, error)) << error;
    ASSERT_TRUE(orbivane::cli::LoadImage(replayed, c, error)) << error;
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.data, c.data);
    // Without the projection the descriptor has none.
    ASSERT_EQ(Scripted("p4", "render" + map + "-o " + numbered + " --record " + record).status, 0);
    EXPECT_EQ(Item(Recorded(record), "0062"), nullptr);  // (the item is only compared with null)
    for (const char* bad : {"11", "-1", "2.5", "Mollweide", "cube"}) {
        const Outcome refused = Scripted("p5", "render" + map + "--set \"map projection=" + bad + "\" -o " + named);
        EXPECT_NE(refused.status, 0) << bad;
    }

    // A canvas of one colour: outside the orthographic disc it stays, and a
    // transparent canvas stays clear there; the disc is the planet's.
    HostImage canvas;
    ASSERT_TRUE(orbivane::cli::MakeCanvas(canvas, 64, 32, 8, false, false, error)) << error;
    for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t x = 0; x < 64; ++x) *canvas.Sample(x, y, 0) = 200, *canvas.Sample(x, y, 2) = 40;
    const std::string input = Dir() + "/canvas.png", over = Dir() + "/over.png", clear = Dir() + "/clear.png";
    ASSERT_TRUE(orbivane::cli::SaveImage(input, canvas, error)) << error;
    const std::string ortho = "--set \"glue=map color\" --set \"map projection=orthographic\" ";
    ASSERT_EQ(Scripted("p6", "render " + input + " " + ortho + "-o " + over).status, 0);
    ASSERT_EQ(Scripted("p7", "render --size 64x32 --transparent " + ortho + "-o " + clear).status, 0);
    HostImage o, t;
    ASSERT_TRUE(orbivane::cli::LoadImage(over, o, error)) << error;
    ASSERT_TRUE(orbivane::cli::LoadImage(clear, t, error)) << error;
    ASSERT_TRUE(t.hasAlpha);
    for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t x = 0; x < 64; ++x) {
            // u spans the width; the disc is u^2 + v^2 <= 1, v in the same scale.
            const double u = (x + 0.5) / 64 * 2 - 1, v = (1 - (y + 0.5) / 32 * 2) * 0.5;
            const double r2 = u * u + v * v;
            if (std::fabs(r2 - 1) < 0.05) continue;  // the rim
            const bool inside = r2 < 1;
            const bool canvasColour = *o.Sample(x, y, 0) == 200 && *o.Sample(x, y, 1) == 0 && *o.Sample(x, y, 2) == 40;
            EXPECT_EQ(canvasColour, !inside) << x << ", " << y;
            EXPECT_EQ(*t.Sample(x, y, 3), inside ? 255 : 0) << x << ", " << y;
            for (int ch = 0; ch < 3 && inside; ++ch)
                EXPECT_EQ(*o.Sample(x, y, ch), *t.Sample(x, y, ch)) << x << ", " << y;
        }
    // The globe is the same with a projection named.
    const std::string globe = Dir() + "/globe.png", projected = Dir() + "/globe-projected.png";
    ASSERT_EQ(Scripted("p8", "render --size 48x48 -o " + globe).status, 0);
    ASSERT_EQ(Scripted("p9", "render --size 48x48 --set \"map projection=mollweide\" -o " + projected).status, 0);
    ASSERT_TRUE(orbivane::cli::LoadImage(globe, a, error)) << error;
    ASSERT_TRUE(orbivane::cli::LoadImage(projected, b, error)) << error;
    EXPECT_EQ(a.data, b.data);
}

TEST(Scripting, PlayModesExcludedHostsAndRepeats) {
    const std::string record = Dir() + "/play.json";
    ASSERT_EQ(Scripted("p1", "render --size 96x96 -o " + Dir() +
                                 "/p1.png --set \"sea level=80\" --set glue=4 --record " + record)
                  .status,
              0);
    // Replaying the record with play mode 0 renders the same picture without a dialog.
    json action = Recorded(record);
    action["playMode"] = "dontDisplay";
    const std::string replay = WriteText("replay.json", action.dump());
    // A different cache folder from p1, so the sea level and mode can reach this run only through
    // the replayed record.
    ASSERT_EQ(Scripted("p2", "render --size 96x96 -o " + Dir() + "/p2.png --play " + replay).status, 0);
    // Compares whole files, so the render and the PNG encoding must both be repeatable to the
    // byte; anything that varies between runs, such as a time written into the file, would fail
    // here.
    EXPECT_EQ(Slurp(Dir() + "/p1.png"), Slurp(Dir() + "/p2.png"));

    // PSP8 gets no scripting, so the filter shows its editor; without a display
    // the run ends with one line saying so and writes nothing. (With a display,
    // the editor test shows that the value is not read.)
    const Outcome p3 = RunOrbivane(
        Dir() + "/p3", "render --quiet --size 96x96 -o " + Dir() + "/p3.png --host-sig PSP8 --set \"sea level=80\"",
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM");
    EXPECT_NE(p3.status, 0);
    EXPECT_NE(p3.err.find("no display: set DISPLAY, or QT_QPA_PLATFORM=offscreen"), std::string::npos) << p3.err;
    EXPECT_FALSE(Exists(Dir() + "/p3.png"));
    // A DISPLAY that names no running server is no display either (Qt would
    // end the process).
    const Outcome gone = RunOrbivane(Dir() + "/p3", "render --quiet --size 96x96 -o " + Dir() + "/p3.png --dialog",
                                     "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4093");
    // Exactly 1, not just nonzero: a process ended by a signal reports 128 plus its number, such
    // as 134 for abort, and that must not pass as an orderly refusal.
    EXPECT_EQ(gone.status, 1) << gone.err;
    EXPECT_NE(gone.err.find("no display"), std::string::npos) << gone.err;
    EXPECT_FALSE(Exists(Dir() + "/p3.png"));

    // A repeat renders with the cached settings of the last successful run; a
    // refused run in between changes nothing.
    ASSERT_EQ(Scripted("p4", "render --size 96x96 -o " + Dir() + "/r1.png --set \"sea level=70\"").status, 0);
    EXPECT_NE(
        Scripted("p4", "render --size 96x96 -o " + Dir() + "/r2.png --set \"sea level=20\" --no-advance-state").status,
        0);
    ASSERT_EQ(Scripted("p4", "render --size 96x96 -o " + Dir() + "/r3.png --repeat --record " + record).status, 0);
    // The three possible sources have different values: 70 from the successful run, 20 from the
    // refused one and 50 as the default, so 70 can only be the cached setting.
    EXPECT_EQ(Item(Recorded(record), "0022")->at("value"), 70);
}

// A host that offers no handle procedures still gets the run's descriptor
// back; the one it handed over stays its own to dispose of (the leak checker
// of the sanitizer build sees that the command-line host does).
TEST(Scripting, AHostWithoutHandleProceduresGetsTheDescriptorBack) {
    const std::string record = Dir() + "/bare.json";
    const std::string bare = " --no-handle-suite --record " + record;
    ASSERT_EQ(Scripted("h1", "render --size 64x64 -o " + Dir() + "/h1.png --set \"sea level=80\"" + bare).status, 0);
    EXPECT_EQ(Item(Recorded(record), "0022")->at("value"), 80);
    ASSERT_EQ(Scripted("h2", "render --size 64x64 -o " + Dir() + "/h2.png --set \"sea level=80\"").status, 0);
    EXPECT_EQ(Slurp(Dir() + "/h1.png"), Slurp(Dir() + "/h2.png"));
}

TEST(Scripting, PresetsAndTheDice) {
    // Builds a preset with the settings library instead of the command line, so the preset
    // commands are tested against a file they did not write. Sea level 33 and mode 6 differ from
    // the defaults, which makes them recognisable in the records below.
    orbivane::PlanetSettings settings{};
    orbivane::ResetSettings(settings);
    settings.SeaLevel = 33;
    settings.OutputMode = 6;
    orbivane::SettingsThumbnail thumbnail;
    thumbnail.present = true;
    thumbnail.width = thumbnail.height = 16;
    thumbnail.bytes = GreyJpeg(16, 16);
    // The space in the name tests the quoting of paths, and the name without its .q1q is what
    // preset show must report.
    const std::string preset = Dir() + "/Blue marble.q1q";
    ASSERT_EQ(orbivane::WriteSettingsFile(preset, settings, &thumbnail), orbivane::kFileOk);

    const std::string thumb = Dir() + "/thumb.jpg";
    const Outcome shown = Scripted("q1", "preset show \"" + preset + "\" --thumbnail " + thumb);
    ASSERT_EQ(shown.status, 0) << shown.err;
    // The extracted thumbnail must be the stored bytes themselves, not a re-encoded picture.
    EXPECT_EQ(Slurp(thumb), std::string(thumbnail.bytes.begin(), thumbnail.bytes.end()));
    // Standard output is one JSON document, and it plays as an action.
    const json listed = json::parse(shown.out);
    EXPECT_EQ(listed.at("name"), "Blue marble");
    // Compares the whole object, so an extra or missing field fails too. The JSON gives the size
    // of the picture data, not the data.
    EXPECT_EQ(listed.at("thumbnail"),
              (json{{"format", "JPEG"}, {"width", 16}, {"height", 16}, {"bytes", thumbnail.bytes.size()}}));
    EXPECT_EQ(Item(listed, "0022")->at("value"), 33);
    const std::string replay = WriteText("shown.json", shown.out);
    ASSERT_EQ(Scripted("q0", "render --size 64x64 -o " + Dir() + "/shown.png --play " + replay).status, 0);

    const std::string record = Dir() + "/preset.json";
    ASSERT_EQ(Scripted("q2", "render --size 64x64 -o " + Dir() + "/q.png --preset \"" + preset +
                                 "\" --set ice=70 --record " + record)
                  .status,
              0);
    const json fromPreset = Recorded(record);
    EXPECT_EQ(Item(fromPreset, "0022")->at("value"), 33);
    // ice comes from --set while sea level and mode still come from the preset: an explicit option
    // is laid over the preset without resetting the rest.
    EXPECT_EQ(Item(fromPreset, "0037")->at("value"), 70);
    EXPECT_EQ(Item(fromPreset, "LGky")->at("value"), "LG06");

    // A thumbnail cut short is refused, naming the file.
    thumbnail.bytes.resize(thumbnail.bytes.size() / 2);
    const std::string cut = Dir() + "/cut.q1q";
    ASSERT_EQ(orbivane::WriteSettingsFile(cut, settings, &thumbnail), orbivane::kFileOk);
    const Outcome cutShown = Scripted("q4", "preset show " + cut);
    EXPECT_NE(cutShown.status, 0);
    EXPECT_NE(cutShown.err.find("cut.q1q: the settings file's JPEG thumbnail is truncated"), std::string::npos)
        << cutShown.err;

    const Outcome notPreset = Scripted("q3", "preset show " + WriteFixture("fake.q1q.png", 8, 8, 3));
    EXPECT_NE(notPreset.status, 0);
    EXPECT_NE(notPreset.err.find("not an Orbivane settings file"), std::string::npos) << notPreset.err;

    // The same dice number gives the same planet, and the roll is recorded.
    const std::string d1 = Dir() + "/d1.json", d2 = Dir() + "/d2.json";
    ASSERT_EQ(Scripted("q4", "render --size 64x64 -o " + Dir() + "/d1.png --dice=42 --record " + d1).status, 0);
    ASSERT_EQ(Scripted("q5", "render --size 64x64 -o " + Dir() + "/d2.png --dice=42 --record " + d2).status, 0);
    // Whole records are compared, not just the seed, and the two runs have separate caches. Equal
    // records would also result if --dice did nothing, so the seed is checked as well.
    EXPECT_EQ(Recorded(d1), Recorded(d2));
    EXPECT_NE(Item(Recorded(d1), "0045")->at("value"), 21);
}

// preset save writes what the editor's Save writes: a settings file that
// renders as the options it was made from, with a thumbnail the presets page
// shows; it replaces a file only with --force. (The light is given at the
// precision settings files keep directions.)
// Two rolls in a row (in the same second) give two planets, and each prints
// the number that rolls it again.
TEST(Scripting, EveryDiceRollIsNewAndPrintsHowToRepeatIt) {
    std::string images[2], seeds[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = Dir() + "/roll" + std::to_string(i) + ".png";
        const Outcome o = Scripted("dice", "render --size 48x48 --dice -o " + out);
        ASSERT_EQ(o.status, 0) << o.err;
        ASSERT_EQ(o.err.rfind("dice ", 0), 0u) << o.err;
        seeds[i] = o.err.substr(5, o.err.find('\n') - 5);
        images[i] = Slurp(out);
    }
    EXPECT_NE(seeds[0], seeds[1]);
    EXPECT_FALSE(images[0] == images[1]) << "two rolls gave one planet";
    const std::string again = Dir() + "/again.png";
    const Outcome o = Scripted("dice", "render --size 48x48 --dice " + seeds[1] + " -o " + again);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "") << "a given roll prints nothing";
    EXPECT_TRUE(Slurp(again) == images[1]) << "--dice " << seeds[1] << " rolls another planet";
}

// The contact sheet: the planet a --dice or --preset gives, each tile under
// its label, globes square and maps 2:1.
TEST(Scripting, TheSheetShowsOnePlanetInEachModeLabelled) {
    const std::string sheet = Dir() + "/sheet.png";
    const Outcome o = Scripted("sheet", "sheet --quiet --size 64 --columns 2 --modes 1,3 --dice 7 -o " + sheet);
    ASSERT_EQ(o.status, 0) << o.err;
    HostImage image;
    std::string error;
    ASSERT_TRUE(orbivane::cli::LoadImage(sheet, image, error)) << error;
    ASSERT_EQ(image.width, 128);
    ASSERT_EQ(image.height, 64 + 16) << "one row of tiles with its labels";
    const auto grey = [&](int x, int y) {
        return *image.Sample(x, y, 0) + *image.Sample(x, y, 1) + *image.Sample(x, y, 2);
    };
    // The globe reaches the square's middle rows; the 2:1 map leaves its top and bottom quarters black.
    EXPECT_GT(grey(32, 32), 0);
    int mapTop = 0, mapMiddle = 0;
    for (int x = 64; x < 128; ++x) mapTop += grey(x, 5), mapMiddle += grey(x, 32);
    EXPECT_EQ(mapTop, 0);
    EXPECT_GT(mapMiddle, 0);
    // A label: light text on the dark strip under each tile.
    for (const int left : {0, 64}) {
        int light = 0;
        for (int y = 64; y < 80; ++y)
            for (int x = left; x < left + 64; ++x) light += grey(x, y) > 500;
        EXPECT_GT(light, 10) << "no label under the tile at " << left;
    }
    // The same sheet from a preset of the same planet.
    const std::string preset = Dir() + "/sheet-planet.q1q";
    ASSERT_EQ(Scripted("sheet", "preset save " + preset + " --dice 7").status, 0);
    const std::string again = Dir() + "/sheet-again.png";
    ASSERT_EQ(
        Scripted("sheet", "sheet --quiet --size 64 --columns 2 --modes 1,3 --preset " + preset + " -o " + again).status,
        0);
    EXPECT_TRUE(Slurp(again) == Slurp(sheet));
}

// preset save writes what the editor's Save writes: a settings file that
// renders as the options it was made from, with a thumbnail the presets page
// shows; it replaces a file only with --force. (The light is given at the
// precision settings files keep directions.)
TEST(Scripting, PresetSaveWritesASettingsFileWithItsThumbnail) {
    const std::string options = " --set \"sea level=70\" --set \"random seed=5\" --set \"light z=0.27\"";
    const std::string folder = Dir() + "/saved";
    std::filesystem::create_directories(folder);
    // The è is two bytes in UTF-8, C3 A8. It goes through the file name, the reported name and, at
    // the end, the link in the exported page.
    const std::string preset = folder + "/Planète.q1q";
    const Outcome saved = Scripted("s1", "preset save \"" + preset + "\"" + options);
    ASSERT_EQ(saved.status, 0) << saved.err;
    ASSERT_EQ(Scripted("s1", "render --size 96x96 -o " + Dir() + "/options.png" + options).status, 0);
    ASSERT_EQ(Scripted("s1", "render --size 96x96 -o " + Dir() + "/preset.png --preset \"" + preset + "\"").status, 0);
    // Equal files show that the saved preset lost nothing the picture depends on.
    EXPECT_EQ(Slurp(Dir() + "/options.png"), Slurp(Dir() + "/preset.png"));

    const json shown = json::parse(Scripted("s1", "preset show \"" + preset + "\"").out);
    EXPECT_EQ(shown.at("name"), "Planète");
    EXPECT_EQ(shown.at("thumbnail").at("format"), "JPEG");
    EXPECT_EQ(shown.at("thumbnail").at("width"), 128);

    const Outcome again = Scripted("s1", "preset save \"" + preset + "\" --set \"sea level=10\"");
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("the file exists; --force replaces it"), std::string::npos) << again.err;
    ASSERT_EQ(Scripted("s1", "preset save \"" + preset + "\" --force --set desert=90").status, 0);
    orbivane::PlanetSettings replaced{};
    // Reads the file with the library directly, so the check that --force really replaced it does
    // not rest on the command line's own output.
    ASSERT_EQ(orbivane::ReadSettingsFile(preset, replaced, false).status, orbivane::kFileOk);
    EXPECT_EQ(replaced.Desert, 90);
    EXPECT_NE(Scripted("s1", "preset save " + folder + "/x.txt").err.find("a settings file ends in .q1q"),
              std::string::npos);

    ASSERT_EQ(Scripted("s1", "export presets " + folder + " -o " + Dir() + "/page.html").status, 0);
    // In the page the name is percent-encoded with lower-case hex digits, while the file on disk
    // keeps its plain UTF-8 name, as the next line expects. The web_images folder is created
    // beside the page.
    EXPECT_NE(Slurp(Dir() + "/page.html").find("web_images/Plan%c3%a8te.jpg"), std::string::npos);
    // FF D8 is the marker that opens every JPEG stream, so this shows that a picture was written
    // and not an empty file.
    EXPECT_EQ(Slurp(Dir() + "/web_images/Planète.jpg").substr(0, 2), "\xFF\xD8");
}

}  // namespace
