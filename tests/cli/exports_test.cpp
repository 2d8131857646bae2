// The exports through the command line: the layered document read back by an
// independent reader (psd-tools), every layer the render of its output mode;
// the map set for 3D tools, every map the render of its mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>

#include <sstream>

#include "export/psd_writer.h"
#include "hosts/cli/derived_maps.h"
#include "tests/cli/cli_harness.h"

namespace {

using namespace orbivane::testing;
using nlohmann::json;

// Runs the reader script in a shell with its standard output sent to a JSON file, then parses that
// file. Every call overwrites the same psd.json, so a caller keeps the returned value and not the
// file. A failing script is only recorded as a failure here; the parse still runs and throws if
// the output is not JSON.
json ReadBack(const std::string& psd) {
    const std::string out = Dir() + "/psd.json";
    const std::string command =
        "/usr/bin/python3 " + std::string(ORBIVANE_SOURCE) + "/tests/cli/psd_layers.py " + psd + " > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return json::parse(Slurp(out));
}

// Renders each layer's mode on its own first, then exports one document per depth and compares its
// layers with those renders sample by sample. The image is kept tiny because every mode is
// rendered twice and every sample passes through JSON.
TEST(ExportLayers, EveryDepthOpensWithTheLayersOfTheRenders) {
    const std::string size = "24x12";
    // The renders of each layer's mode at 8 and 16 bits, as 0..255 values: the
    // layers of an 8-bit document are the 8-bit renders, deeper ones the 16-bit
    // renders (float renders match them).
    std::vector<std::vector<int>> expected8, expected16;
    // Layer numbers start at 1 while the vectors start at 0, so the values of layer n end up at n
    // - 1 in both lists. The comparison further down relies on this order.
    for (int index = 1; index <= orbivane::kPsdLayerCount; ++index) {
        for (const int depth : {8, 16}) {
            const std::string tif = Dir() + "/mode.tif";
            const Outcome o =
                RunOrbivane(Dir(), "render --quiet --transparent --size " + size + " --depth " + std::to_string(depth) +
                                       " --set glue=" + std::to_string(orbivane::PsdLayerMode(index)) + " -o " + tif);
            ASSERT_EQ(o.status, 0) << o.err;
            orbivane::cli::HostImage image;
            std::string error;
            ASSERT_TRUE(orbivane::cli::LoadImage(tif, image, error)) << error;
            std::vector<int> values;
            // The image data is a run of bytes, so the step is the size of one sample. Colour and
            // alpha samples are all kept, in the order they are stored.
            for (std::size_t i = 0; i < image.data.size(); i += static_cast<std::size_t>(image.SampleBytes())) {
                if (depth == 8) {
                    values.push_back(image.data[i]);
                } else {
                    // Copying the two bytes avoids reading a 16-bit value through a pointer into a
                    // byte buffer.
                    std::uint16_t v;
                    std::memcpy(&v, &image.data[i], 2);
                    // Full scale for 16-bit samples is 32768 here, not 65535, and anything above
                    // is clamped. For example 16384 becomes 127.5 and rounds to 128, and 32768
                    // becomes 255.
                    values.push_back(
                        static_cast<int>(std::lround(std::min(v, std::uint16_t{32768}) * 255.0 / 32768.0)));
                }
            }
            (depth == 8 ? expected8 : expected16).push_back(values);
        }
    }
    for (const int depth : {8, 16, 32}) {
        SCOPED_TRACE(depth);
        const std::string psd = Dir() + "/layers.psd";
        const Outcome o = RunOrbivane(
            Dir(), "export layers --quiet --size " + size + " --depth " + std::to_string(depth) + " -o " + psd);
        ASSERT_EQ(o.status, 0) << o.err;
        const json facts = ReadBack(psd);
        EXPECT_EQ(facts.at("width"), 24);
        EXPECT_EQ(facts.at("height"), 12);
        EXPECT_EQ(facts.at("depth"), depth);
        EXPECT_EQ(facts.at("channels"), depth == 16 ? 4 : 3);
        ASSERT_EQ(facts.at("names").size(), static_cast<std::size_t>(orbivane::kPsdLayerCount));
        for (int index = 1; index <= orbivane::kPsdLayerCount; ++index) {
            EXPECT_EQ(facts.at("names")[index - 1], orbivane::PsdLayerName(index));
            const std::vector<int> layer = facts.at("layers")[index - 1].get<std::vector<int>>();
            // A 32-bit document is compared with the 16-bit renders too, as no float renders are
            // made above.
            const std::vector<int>& want = (depth == 8 ? expected8 : expected16)[static_cast<std::size_t>(index - 1)];
            ASSERT_EQ(layer.size(), want.size());
            int worst = 0;
            for (std::size_t i = 0; i < layer.size(); ++i) worst = std::max(worst, std::abs(layer[i] - want[i]));
            // Eight-bit layers must match exactly. Deeper ones are compared after scaling to
            // 0..255, where rounding can move a value by one: 127 against 128 passes, 126 against
            // 128 does not.
            EXPECT_LE(worst, depth == 8 ? 0 : 1) << orbivane::PsdLayerName(index);
        }
    }
}

// Makes the export fail in different ways, before and during writing, and checks that a document
// already at the output path keeps its bytes. The first row names another path, so there the kept
// file only has to stay as it was.
TEST(ExportLayers, RefusalsLeaveTheOldDocument) {
    const std::string kept = WriteText("kept.psd", "precious");
    struct Row {
        const char* what;
        std::string args;
        std::string prefix;
    } rows[] = {{"not a .psd", "--size 16x16 -o " + Dir() + "/x.png", ""},
                {"absurd size", "--size 40000x2 -o " + kept, ""},
                {"disk full", "--size 400x400 -o " + kept, "ulimit -f 200;"},
                {"bad setting", "--size 16x16 --set \"sea level=x\" -o " + kept, ""}};
    // The ulimit prefix caps the size of any file the command may write, which makes a write fail
    // partway without filling a real disk. The width of 40000 is beyond the 30000 pixels a side
    // that a PSD file allows.
    for (const Row& row : rows) {
        const Outcome o = RunOrbivane(Dir(), "export layers --quiet " + row.args, row.prefix);
        // Status 1 is the program's own refusal; a run ended by a signal would not give it. The
        // single newline means the user sees one line of explanation and not a chain of messages.
        EXPECT_EQ(o.status, 1) << row.what << ": " << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << row.what << ": " << o.err;
        EXPECT_EQ(Slurp(kept), "precious") << row.what;
    }
}

TEST(ExportMaps, EveryMapIsTheRenderOfItsModeAndTheListingSaysSo) {
    for (const int depth : {16, 32}) {
        SCOPED_TRACE(depth);
        const std::string folder = Dir() + "/maps" + std::to_string(depth);
        const Outcome o = RunOrbivane(Dir(), "export maps --quiet --size 32x16 --depth " + std::to_string(depth) +
                                                 " --set \"sea level=60\" -o " + folder);
        ASSERT_EQ(o.status, 0) << o.err;
        const json listing = json::parse(Slurp(folder + "/maps.json"));
        EXPECT_EQ(listing.at("bitsPerChannel"), depth);
        ASSERT_EQ(listing.at("maps").size(), 13u) << "ten rendered maps, then normal, roughness and clouds";
        EXPECT_EQ(listing.at("settings").size(), 58u + 21u)
            << "every setting but the output mode, and the colours' full 16 bits";
        bool seaLevel = false;
        for (const json& item : listing.at("settings"))
            if (item.at("key") == "0022") seaLevel = item.at("value") == 60;
        EXPECT_TRUE(seaLevel);
        for (const json& map : listing.at("maps")) {
            if (!map.contains("outputMode")) continue;  // made from the rendered maps
            const std::string file = map.at("file");
            orbivane::cli::HostImage exported, rendered;
            std::string error;
            ASSERT_TRUE(orbivane::cli::LoadImage(folder + "/" + file, exported, error)) << error;
            EXPECT_EQ(exported.depth, depth) << file;
            const std::string single = Dir() + "/single.tif";
            ASSERT_EQ(RunOrbivane(Dir(), "render --quiet --size 32x16 --depth " + std::to_string(depth) +
                                             " --set \"sea level=60\" --set \"glue=" +
                                             map.at("outputMode").get<std::string>() + "\" -o " + single)
                          .status,
                      0);
            ASSERT_TRUE(orbivane::cli::LoadImage(single, rendered, error)) << error;
            // A grey map is one channel: the render's three, which are equal.
            EXPECT_EQ(exported.Planes(), map.at("channels").get<int>()) << file;
            if (exported.Planes() == 1) {
                const orbivane::cli::HostImage grey = orbivane::cli::GreyChannel(rendered);
                for (std::int32_t y = 0; y < rendered.height; ++y)
                    for (std::int32_t x = 0; x < rendered.width; ++x)
                        for (int c = 1; c < 3; ++c)
                            ASSERT_EQ(std::memcmp(rendered.Sample(x, y, 0), rendered.Sample(x, y, c), depth / 8), 0)
                                << file;
                rendered = grey;
            }
            EXPECT_EQ(exported.data, rendered.data) << file;
        }
    }
    const Outcome notFolder = RunOrbivane(Dir(), "export maps --quiet --size 8x8 -o " + WriteText("afile", "x"));
    EXPECT_EQ(notFolder.status, 1);
    EXPECT_NE(notFolder.err.find("not a folder"), std::string::npos) << notFolder.err;
}

// What the listing says of clouds is what the maps hold: a map whose words name
// clouds changes with the cloud cover, and every other map (the albedo, the
// base colour a cloud shell goes over, among them) is the same under a clear
// sky and an overcast one.
TEST(ExportMaps, AMapHoldsCloudsWhereItsListingSaysSo) {
    std::map<std::string, std::string> clear, overcast;
    json listing;
    for (const auto& [cover, files] : {std::pair{"0", &clear}, std::pair{"100", &overcast}}) {
        const std::string folder = Dir() + "/cover" + cover;
        const Outcome o = RunOrbivane(
            Dir(), std::string("export maps --quiet --size 64x32 --set \"cloud coverage=") + cover + "\" -o " + folder);
        ASSERT_EQ(o.status, 0) << o.err;
        listing = json::parse(Slurp(folder + "/maps.json"));
        for (const json& map : listing.at("maps"))
            (*files)[map.at("file")] = Slurp(folder + "/" + map.at("file").get<std::string>());
    }
    // The words say the map holds clouds: they name them, and not as what the map is without.
    const auto saysClouds = [](const std::string& holds) {
        return holds.find("cloud") != std::string::npos && holds.find("without light or clouds") == std::string::npos;
    };
    int cloudy = 0;
    for (const json& map : listing.at("maps")) {
        const std::string file = map.at("file"), holds = map.at("holds");
        const bool namesClouds = saysClouds(holds);
        EXPECT_EQ(clear.at(file) != overcast.at(file), namesClouds) << file << ": \"" << holds << "\"";
        cloudy += namesClouds;
    }
    EXPECT_EQ(cloudy, 4) << "cloud-mask, cloud-height, lit and the cloud shell";
}

// --progress-lines: a line a step on standard error through a pipe, counting
// up to every map; without it a pipe gets no progress.
TEST(ExportMaps, ProgressLinesCountTheMapsThroughAPipe) {
    const Outcome lines =
        RunOrbivane(Dir(), "export maps --progress-lines --size 32x16 -o " + Dir() + "/progress-maps");
    ASSERT_EQ(lines.status, 0) << lines.err;
    std::istringstream err(lines.err);
    std::string line;
    int last = -1, count = 0;
    while (std::getline(err, line)) {
        ASSERT_EQ(line.find('\r'), std::string::npos) << line;
        const auto of = line.find(" of 13");
        ASSERT_NE(of, std::string::npos) << line;
        const int done = std::stoi(line.substr(line.rfind(' ', of - 1) + 1));
        EXPECT_GE(done, last) << line;
        last = done;
        ++count;
    }
    EXPECT_EQ(last, 13);
    EXPECT_GE(count, 13);
    const Outcome plain = RunOrbivane(Dir(), "export maps --size 32x16 -o " + Dir() + "/progress-maps");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    const Outcome quiet =
        RunOrbivane(Dir(), "export maps --quiet --progress-lines --size 32x16 -o " + Dir() + "/progress-maps");
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

// A cube export: six faces of every map, named and listed by face, each the
// render of its mode through that face; a face the filter does not have is refused.
TEST(ExportMaps, ACubeIsSixFacesOfEveryMap) {
    const std::string folder = Dir() + "/cube";
    const Outcome o = RunOrbivane(Dir(), "export maps --quiet --projection cube --face 24 -o " + folder);
    ASSERT_EQ(o.status, 0) << o.err;
    const json listing = json::parse(Slurp(folder + "/maps.json"));
    EXPECT_EQ(listing.at("projection"), "cube");
    EXPECT_NE(listing.at("convention").get<std::string>().find("GL_TEXTURE_CUBE_MAP_POSITIVE_X"), std::string::npos);
    ASSERT_EQ(listing.at("maps").size(), 13u * 6u);
    const char* faces[] = {"+x", "-x", "+y", "-y", "+z", "-z"};
    const char* suffixes[] = {"-px", "-nx", "-py", "-ny", "-pz", "-nz"};
    for (std::size_t i = 0; i < listing.at("maps").size(); ++i) {
        const json& map = listing.at("maps")[i];
        const std::string file = map.at("file");
        EXPECT_EQ(map.at("face"), faces[i % 6]) << file;
        EXPECT_NE(file.find(std::string(suffixes[i % 6]) + ".png"), std::string::npos) << file;
        orbivane::cli::HostImage image;
        std::string error;
        ASSERT_TRUE(orbivane::cli::LoadImage(folder + "/" + file, image, error)) << error;
        EXPECT_EQ(image.width, 24) << file;
        EXPECT_EQ(image.height, 24) << file;
    }
    // The albedo's -y face is the render of that face.
    const std::string single = Dir() + "/face.png";
    ASSERT_EQ(
        RunOrbivane(
            Dir(), "render --quiet --size 24x24 --depth 16 --set \"glue=map color\" --set \"cube face=4\" -o " + single)
            .status,
        0);
    orbivane::cli::HostImage face, rendered;
    std::string error;
    ASSERT_TRUE(orbivane::cli::LoadImage(folder + "/albedo-ny.png", face, error)) << error;
    ASSERT_TRUE(orbivane::cli::LoadImage(single, rendered, error)) << error;
    EXPECT_EQ(face.data, rendered.data);
    const Outcome both = RunOrbivane(Dir(), "export maps --quiet --projection cube --size 64x32 -o " + folder);
    EXPECT_NE(both.status, 0);
    EXPECT_NE(both.err.find("--face"), std::string::npos) << both.err;
    for (const char* bad : {"7", "-1", "2.5"}) {
        const Outcome refused =
            RunOrbivane(Dir(), std::string("render --quiet --size 8x8 --set \"cube face=") + bad + "\" -o " + single);
        EXPECT_NE(refused.status, 0) << bad;
    }
    // A face given as a setting of export maps would be drawn as every map of an equirectangular set: refused.
    const std::string faced = Dir() + "/faced";
    const Outcome face5 = RunOrbivane(Dir(), "export maps --quiet --size 32x16 --set \"cube face=5\" -o " + faced);
    EXPECT_NE(face5.status, 0);
    EXPECT_NE(face5.err.find("\"cube face\" is not a setting of export maps"), std::string::npos) << face5.err;
    EXPECT_FALSE(Exists(faced));
}

// An export in a projection: every map in it, named so in the listing, each
// the render of its mode in that projection onto a transparent canvas (clear
// outside the projection's map, opaque inside); the normal map only where
// its red and green can mean east and north; the projection refused as a
// setting of the set.
TEST(ExportMaps, AProjectionWritesEveryMapInItAndTheListingSaysSo) {
    struct Case {
        const char* projection;
        bool normal;
    };
    for (const Case c : {Case{"mollweide", false}, Case{"mercator", true}, Case{"icosahedral", false}}) {
        SCOPED_TRACE(c.projection);
        const std::string folder = Dir() + "/" + c.projection;
        const Outcome o = RunOrbivane(
            Dir(), std::string("export maps --quiet --size 48x24 --projection ") + c.projection + " -o " + folder);
        ASSERT_EQ(o.status, 0) << o.err;
        const json listing = json::parse(Slurp(folder + "/maps.json"));
        EXPECT_EQ(listing.at("projection"), c.projection);
        EXPECT_NE(listing.at("convention").get<std::string>().find(c.projection), std::string::npos);
        EXPECT_EQ(listing.at("maps").size(), c.normal ? 13u : 12u);
        EXPECT_EQ(listing.contains("noNormalMap"), !c.normal);
        EXPECT_EQ(Exists(folder + "/normal.png"), c.normal);
        for (const json& item : listing.at("settings")) EXPECT_NE(item.at("key"), "0062") << "not a planet's setting";
        const bool outside = std::string(c.projection) != "mercator";
        for (const json& map : listing.at("maps")) {
            const std::string file = map.at("file");
            orbivane::cli::HostImage exported;
            std::string error;
            ASSERT_TRUE(orbivane::cli::LoadImage(folder + "/" + file, exported, error)) << error;
            EXPECT_EQ(exported.hasAlpha, outside || file == "clouds.png") << file;
            if (!map.contains("outputMode")) continue;
            if (outside) {
                const int alpha = exported.colourChannels;
                EXPECT_EQ(orbivane::cli::UnitSample(exported, 0, 0, alpha), 0.0) << file << ": the corner is outside";
                EXPECT_EQ(orbivane::cli::UnitSample(exported, 24, 12, alpha), 1.0) << file << ": the centre is opaque";
            }
            if (map.at("outputMode") != "map color") continue;
            orbivane::cli::HostImage rendered;
            const std::string single = Dir() + "/single.png";
            ASSERT_EQ(
                RunOrbivane(Dir(),
                            std::string("render --quiet --size 48x24 --depth 16") + (outside ? " --transparent" : "") +
                                " --set \"glue=map color\" --set \"map projection=" + c.projection + "\" -o " + single)
                    .status,
                0);
            ASSERT_TRUE(orbivane::cli::LoadImage(single, rendered, error)) << error;
            EXPECT_EQ(exported.data, rendered.data) << file;
        }
    }
    const std::string given = Dir() + "/given";
    const Outcome set = RunOrbivane(Dir(), "export maps --quiet --size 32x16 --set \"map projection=3\" -o " + given);
    EXPECT_NE(set.status, 0);
    EXPECT_NE(set.err.find("\"map projection\" is not a setting of export maps"), std::string::npos) << set.err;
    EXPECT_FALSE(Exists(given));
}

// The normal map: every texel a unit vector, (0, 0, 1) on flat sea, and its
// east and north parts falling where the relief rises (east and north), in
// both projections.
TEST(ExportMaps, TheNormalMapFollowsTheRelief) {
    using orbivane::cli::HostImage;
    using orbivane::cli::UnitSample;
    // Adds up products of slope and normal over all the faces of a projection and judges the sums
    // at the end. A single texel can be off through rounding, but the whole has to agree in
    // direction.
    for (const char* projection : {"--size 256x128", "--projection cube --face 48"}) {
        SCOPED_TRACE(projection);
        const std::string folder = Dir() + "/normals";
        const Outcome o = RunOrbivane(Dir(), std::string("export maps --quiet ") + projection + " -o " + folder);
        ASSERT_EQ(o.status, 0) << o.err;
        const bool cube = std::string(projection).find("cube") != std::string::npos;
        double sumEast = 0, sumNorth = 0, eastEast = 0, northNorth = 0, nEast = 0, nNorth = 0;
        std::size_t flat = 0;
        // Only the four side faces are read for a cube, because on the +y and -y faces north has
        // no fixed direction in the image. The flat map is one file without a suffix.
        for (const char* suffix :
             cube ? std::vector<const char*>{"-px", "-nx", "-pz", "-nz"} : std::vector<const char*>{""}) {
            HostImage normal, relief;
            std::string error;
            ASSERT_TRUE(orbivane::cli::LoadImage(folder + "/normal" + suffix + ".png", normal, error)) << error;
            ASSERT_TRUE(orbivane::cli::LoadImage(folder + "/height-land" + suffix + ".png", relief, error)) << error;
            // The outermost rows and columns are left out because the slopes below read the
            // neighbours on every side.
            for (std::int32_t y = 1; y + 1 < normal.height; ++y)
                for (std::int32_t x = 1; x + 1 < normal.width; ++x) {
                    double n[3], length = 0;
                    // A component is stored as 0..1 and stands for -1..1, so 0.5 means 0 and 1
                    // means 1. Flat ground is thus stored as 0.5, 0.5, 1.
                    for (int c = 0; c < 3; ++c) n[c] = 2 * UnitSample(normal, x, y, c) - 1, length += n[c] * n[c];
                    ASSERT_NEAR(std::sqrt(length), 1.0, 1.0 / 256) << x << "," << y;
                    EXPECT_GT(n[2], 0.0);
                    // On the equator faces and the map's middle rows, east is
                    // right and north up in the image.
                    if (!cube && std::abs(y - normal.height / 2) > normal.height / 6) continue;
                    // Slopes are differences between the neighbours on both sides, positive where
                    // the ground rises to the east or north. Row y - 1 is the northern one because
                    // rows count downwards. In the 256x128 map 128 / 6 gives 21, so only rows 43
                    // to 85 get this far.
                    const double east = UnitSample(relief, x + 1, y, 0) - UnitSample(relief, x - 1, y, 0);
                    const double north = UnitSample(relief, x, y - 1, 0) - UnitSample(relief, x, y + 1, 0);
                    // Equal neighbours on both sides are not enough, since the top of a
                    // symmetrical peak has them too. Comparing the centre with two diagonal
                    // neighbours rules that out.
                    if (east == 0 && north == 0 && UnitSample(relief, x, y, 0) == UnitSample(relief, x + 1, y + 1, 0) &&
                        UnitSample(relief, x, y, 0) == UnitSample(relief, x - 1, y - 1, 0)) {
                        EXPECT_NEAR(n[0], 0.0, 1e-4);
                        EXPECT_NEAR(n[1], 0.0, 1e-4);
                        ++flat;
                    }
                    // A normal leans away from rising ground, so its east part is negative where
                    // the slope is positive. The minus sign makes agreement add to the sum. The
                    // squares are kept to take out the scale afterwards.
                    sumEast += -n[0] * east, eastEast += east * east, nEast += n[0] * n[0];
                    sumNorth += -n[1] * north, northNorth += north * north, nNorth += n[1] * n[1];
                }
        }
        EXPECT_GT(flat, 100u) << "flat sea";
        // This is the cosine between all slopes and all leanings: 1 when they are proportional,
        // whatever the strength of the relief. Slopes 0.1 and 0.2 with normal parts -0.2 and -0.4
        // give 0.1 / sqrt(0.05 * 0.2) = 1. Without any relief it is 0 / 0, which fails the check
        // as well.
        EXPECT_GT(sumEast / std::sqrt(eastEast * nEast), 0.8) << "east";
        EXPECT_GT(sumNorth / std::sqrt(northNorth * nNorth), 0.8) << "north";
    }
}

// Reads an OpenEXR file's float channels into a 32-bit image laid out as the
// TIFF reader lays out its samples.
bool ReadExr(const std::string& path, orbivane::cli::HostImage& image, std::vector<std::string>& names) {
    // OpenEXR reports a missing or damaged file by throwing, which becomes false here. The image
    // may then be partly filled, so it is of use only after true.
    try {
        Imf::InputFile file(path.c_str());
        // Both corners of the data window belong to the image, hence the + 1: a window from 0 to
        // 63 is 64 pixels wide.
        const Imath::Box2i window = file.header().dataWindow();
        image.width = window.max.x - window.min.x + 1;
        image.height = window.max.y - window.min.y + 1;
        image.depth = 32;
        names.clear();
        for (auto c = file.header().channels().begin(); c != file.header().channels().end(); ++c)
            names.push_back(c.name());
        // Y; or R, G, B and A (the file lists them by name).
        const std::vector<std::string> order =
            names.size() <= 2 ? std::vector<std::string>{"Y", "A"} : std::vector<std::string>{"R", "G", "B", "A"};
        // The channel count alone decides the layout: 1 is grey, 2 is grey with alpha, 3 is
        // colour, 4 is colour with alpha.
        image.colourChannels = names.size() <= 2 ? 1 : 3;
        image.hasAlpha = names.size() == 2 || names.size() == 4;
        // The size, depth and channel fields have to be set before this, because the row size and
        // the number of planes come from them.
        image.data.assign(image.RowBytes() * static_cast<std::size_t>(image.height), 0);
        Imf::FrameBuffer frame;
        // Each channel gets the address of its first sample, a step over one whole pixel and a
        // step over one row, so the library writes the samples interleaved. With four channels the
        // pixel step is 16 bytes. The addresses count from pixel 0, 0, so the data window has to
        // begin there.
        for (int p = 0; p < image.Planes(); ++p)
            frame.insert(order[static_cast<std::size_t>(p)],
                         Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(image.Sample(0, 0, p)),
                                    sizeof(float) * static_cast<std::size_t>(image.Planes()), image.RowBytes()));
        file.setFrameBuffer(frame);
        file.readPixels(window.min.y, window.max.y);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Every map as OpenEXR: opened by OpenImageIO with the channels and size the
// listing gives and values in 0..1, and holding exactly the float TIFF's samples.
TEST(ExportMaps, OpenExrMapsHoldTheFloatTiffSamples) {
    const std::string exr = Dir() + "/exr", tiff = Dir() + "/tiff";
    // Both runs share size and settings and differ only in format and folder, so any difference
    // between the samples comes from the writing of the files.
    for (const std::string& options : {"--format exr -o " + exr, "--depth 32 -o " + tiff}) {
        const Outcome o = RunOrbivane(Dir(), "export maps --quiet --size 64x32 --set \"cities=60\" " + options);
        ASSERT_EQ(o.status, 0) << o.err;
    }
    const json listing = json::parse(Slurp(exr + "/maps.json"));
    EXPECT_EQ(listing.at("format"), "exr");
    ASSERT_EQ(listing.at("maps").size(), 13u);
    // The tool is optional: without it the comparison with the TIFF samples still runs for every
    // map, and only the second reading is left out.
    const bool haveOiio = std::system("command -v oiiotool > /dev/null") == 0;
    if (!haveOiio) std::printf("oiiotool missing (scripts/setup.sh installs it): the OpenImageIO reading is skipped\n");
    for (const json& map : listing.at("maps")) {
        const std::string file = map.at("file");
        SCOPED_TRACE(file);
        ASSERT_EQ(file.substr(file.size() - 4), ".exr");
        orbivane::cli::HostImage fromExr, fromTiff;
        std::vector<std::string> names;
        ASSERT_TRUE(ReadExr(exr + "/" + file, fromExr, names));
        std::string error;
        // The two sets use the same names apart from the extension, so the last four characters
        // are exchanged: albedo.exr is compared with albedo.tif.
        ASSERT_TRUE(orbivane::cli::LoadImage(tiff + "/" + file.substr(0, file.size() - 4) + ".tif", fromTiff, error))
            << error;
        EXPECT_EQ(fromExr.Planes(), map.at("channels").get<int>());
        EXPECT_EQ(fromExr.width, 64);
        EXPECT_EQ(fromExr.height, 32);
        EXPECT_TRUE(fromExr.data == fromTiff.data);
        if (!haveOiio) continue;
        const std::string info = Dir() + "/info.txt";
        ASSERT_EQ(std::system(("oiiotool --info -v --stats " + exr + "/" + file + " > " + info).c_str()), 0);
        const std::string text = Slurp(info);
        EXPECT_NE(text.find(" 64 x "), std::string::npos) << text;
        EXPECT_NE(text.find(" 32, " + std::to_string(names.size()) + " channel"), std::string::npos) << text;
        EXPECT_NE(text.find("float openexr"), std::string::npos) << text;
        const std::string expected = names.size() == 1   ? "channel list: Y\n"
                                     : names.size() == 3 ? "channel list: R, G, B\n"
                                                         : "channel list: R, G, B, A\n";
        EXPECT_NE(text.find(expected), std::string::npos) << text;
        // Every channel's least and greatest value within 0..1.
        const std::size_t min = text.find("Stats Min: "), max = text.find("Stats Max: ");
        ASSERT_NE(min, std::string::npos);
        ASSERT_NE(max, std::string::npos);
        // The label is 11 characters long, and the numbers after it, one per channel, end at the
        // opening bracket. What lies between is read as a list of numbers.
        std::istringstream lows(text.substr(min + 11, text.find('(', min) - min - 11)),
            highs(text.substr(max + 11, text.find('(', max) - max - 11));
        for (double v; lows >> v;) EXPECT_GE(v, 0.0);
        for (double v; highs >> v;) EXPECT_LE(v, 1.0);
    }
}

// A set of maps is put in place whole: a run killed at any moment leaves either
// the old set or the new one, each with the listing of its own settings; a new
// set replaces an earlier one (at another depth too) and keeps the user's other
// files; another user's folder, or a link, is refused.
// The user's own files in an output folder never leave it: not while a new
// set is put in place (the run ended by SIGTERM at any moment), not in a
// read-only folder, not beside a subfolder of theirs. (They were moved into a
// hidden folder beside it and left there.)
TEST(ExportMaps, TheUsersFilesInTheFolderNeverLeaveIt) {
    namespace fs = std::filesystem;
    constexpr int kFiles = 20000;
    const auto fill = [](const std::string& folder) {
        fs::remove_all(folder);
        fs::create_directory(folder);
        for (int i = 0; i < kFiles; ++i) std::ofstream(folder + "/note" + std::to_string(i) + ".txt") << i;
    };
    const auto usersFilesThere = [](const std::string& folder) {
        int found = 0;
        for (int i = 0; i < kFiles; ++i)
            found += Slurp(folder + "/note" + std::to_string(i) + ".txt") == std::to_string(i);
        return found;
    };
    const auto hiddenBeside = [](const std::string& folder) {
        std::set<std::string> hidden;
        for (const auto& entry : fs::directory_iterator(fs::path(folder).parent_path()))
            if (entry.path().filename().string().rfind(".orbivane-", 0) == 0) hidden.insert(entry.path().string());
        return hidden;
    };
    const std::string parent = Dir() + "/users-folder";
    fs::create_directories(parent);
    const std::string folder = parent + "/maps";
    {
        // SIGTERM the moment the new set takes the folder's place.
        SCOPED_TRACE("ended as the set is put in place");
        fill(folder);
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        const ino_t original = st.st_ino;
        const pid_t child = StartOrbivane(Dir(), "export maps --quiet --size 64x32 -o " + folder);
        ASSERT_GE(child, 0);
        bool ended = false;
        while (!ended) {
            if (stat(folder.c_str(), &st) == 0 && st.st_ino != original) break;
            ended = waitpid(child, nullptr, WNOHANG) == child;
        }
        if (!ended) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
        EXPECT_FALSE(ended) << "the run ended before the set was put in place";
        EXPECT_EQ(usersFilesThere(folder), kFiles);
    }
    {
        SCOPED_TRACE("a read-only folder");
        fill(folder);
        const std::set<std::string> hidden = hiddenBeside(folder);
        chmod(folder.c_str(), 0555);
        const Outcome o = RunOrbivane(Dir(), "export maps --quiet --size 32x16 -o " + folder);
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(usersFilesThere(folder), kFiles);
        if (o.status == 0) {
            EXPECT_TRUE(Exists(folder + "/maps.json")) << "success, and no maps";
            EXPECT_EQ(hiddenBeside(folder), hidden);
        } else {
            EXPECT_NE(o.err.find(folder), std::string::npos) << o.err;
        }
    }
    {
        SCOPED_TRACE("a subfolder of the user's");
        fill(folder);
        fs::create_directory(folder + "/sketches");
        std::ofstream(folder + "/sketches/a.txt") << "sketch";
        const std::set<std::string> hidden = hiddenBeside(folder);
        struct stat before {};
        stat((folder + "/sketches").c_str(), &before);
        ASSERT_EQ(RunOrbivane(Dir(), "export maps --quiet --size 32x16 -o " + folder).status, 0);
        EXPECT_EQ(usersFilesThere(folder), kFiles);
        EXPECT_EQ(Slurp(folder + "/sketches/a.txt"), "sketch");
        struct stat after {};
        stat((folder + "/sketches").c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_TRUE(Exists(folder + "/maps.json"));
        EXPECT_EQ(hiddenBeside(folder), hidden);
    }
    fs::remove_all(parent);
}

TEST(ExportMaps, ASetIsReplacedWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    const std::string folder = Dir() + "/whole-set";
    fs::remove_all(folder);
    fs::create_directory(folder);
    std::ofstream(folder + "/notes.txt") << "the user's own";
    const auto seaLevelOf = [](const json& listing) {
        for (const json& item : listing.at("settings"))
            if (item.at("key") == "0022") return item.at("value").get<int>();
        return -1;
    };
    // The listing and the pictures agree: the depth it names, and every map it lists is there.
    const auto checkSet = [&](const std::string& when) {
        const json listing = json::parse(Slurp(folder + "/maps.json"));
        const std::string ext = listing.at("bitsPerChannel") == 16 ? ".png" : ".tif";
        int files = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name == "maps.json" || name == "notes.txt") continue;
            EXPECT_EQ(entry.path().extension().string(), ext) << when << ": " << name;
            ++files;
        }
        EXPECT_EQ(files, 13) << when;
        EXPECT_EQ(Slurp(folder + "/notes.txt"), "the user's own") << when;
        return seaLevelOf(listing);
    };
    ASSERT_EQ(
        RunOrbivane(Dir(), "export maps --quiet --size 64x32 --depth 16 --set \"sea level=60\" -o " + folder).status,
        0);
    EXPECT_EQ(checkSet("first set"), 60);
    for (const char* killAfter : {"0.2", "0.5", "0.8", "1.2", "2"}) {
        RunOrbivane(Dir(), "export maps --quiet --size 1024x512 --depth 32 --set \"sea level=40\" -o " + folder,
                    std::string("timeout -s KILL ") + killAfter);
        const int seaLevel = checkSet(std::string("killed after ") + killAfter + " s");
        EXPECT_TRUE(seaLevel == 60 || seaLevel == 40) << seaLevel;
    }
    // The killed runs' stages, once a minute old, go with the next run: once
    // their runs have ended (a killed process may take a while to go, under
    // the address sanitizer most of all, and the next run leaves the stage of a
    // run that still ends).
    const auto ended = [](long pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const std::size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    };
    for (const auto& entry : fs::directory_iterator(Dir())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".orbivane-", 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + 10, nullptr, 10);
        for (int wait = 0; wait < 300 && pid > 0 && !ended(pid); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    int stages = 0;
    for (const auto& entry : fs::directory_iterator(Dir()))
        if (entry.path().filename().string().rfind(".orbivane-", 0) == 0) {
            fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
            ++stages;
        }
    EXPECT_GT(stages, 0) << "no run was killed before its set was in place";
    ASSERT_EQ(
        RunOrbivane(Dir(), "export maps --quiet --size 64x32 --depth 32 --set \"sea level=40\" -o " + folder).status,
        0);
    EXPECT_EQ(checkSet("second set"), 40);
    for (const auto& entry : fs::directory_iterator(Dir()))
        EXPECT_NE(entry.path().filename().string().rfind(".orbivane-", 0), 0u)
            << "left: " << entry.path() << (fs::is_directory(entry.path()) ? " (a folder)" : "");

    const std::string victim = Dir() + "/victim-maps";
    fs::create_directory(victim);
    const std::string link = Dir() + "/linked-maps";
    fs::remove(link);
    fs::create_directory_symlink(victim, link);
    const Outcome linked = RunOrbivane(Dir(), "export maps --quiet --size 8x8 -o " + link);
    EXPECT_EQ(linked.status, 1);
    EXPECT_NE(linked.err.find("is a link"), std::string::npos) << linked.err;
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    const Outcome foreign = RunOrbivane(Dir(), "export maps --quiet --size 8x8 -o " + folder);
    EXPECT_EQ(foreign.status, 1);
    EXPECT_NE(foreign.err.find("belongs to another user"), std::string::npos) << foreign.err;
    EXPECT_TRUE(fs::is_empty(victim));
    EXPECT_EQ(checkSet("refused"), 40);
    fs::remove_all(folder);
    fs::remove_all(victim);
    fs::remove(link);
}

}  // namespace
