// orbivane animate: frames against still renders, each container read back by
// a reader we did not write, and bad input that writes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_harness.h"

namespace orbivane::testing {
namespace {

// The fixed seed makes separate runs draw the same planet, which the bit-for-bit comparisons below
// rest on. It begins with a space because it is appended straight to other arguments.
const std::string kPlanet = " --quiet --set \"random seed=11\" --set \"cloud coverage=60\"";

// A failed load is recorded but does not stop the caller, since a function that returns a value
// cannot use ASSERT; the caller then compares whatever the image holds.
cli::HostImage Load(const std::string& path) {
    cli::HostImage image;
    std::string error;
    EXPECT_TRUE(cli::LoadImage(path, image, error)) << error;
    return image;
}

// The shell's own lookup decides: "command -v" exits with 0 when the name can be run from the
// current PATH.
bool HaveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0;
}

// What a program printed on standard output (and error).
std::string Output(const std::string& command) {
    // Every call overwrites the same file, so the text is read back before returning. A command
    // that fails is recorded with its name, and what it printed is still returned.
    const std::string out = Dir() + "/tool.txt";
    EXPECT_EQ(std::system((command + " >" + out + " 2>&1").c_str()), 0) << command;
    return Slurp(out);
}

// A folder that exists already is accepted and keeps its contents.
std::string Folder(const std::string& name) {
    const std::string folder = Dir() + "/" + name;
    std::filesystem::create_directories(folder);
    return folder;
}

// Frame 0 is the still render bit for bit, at 8 and 16 bits; frame k of a
// loop is the still render turned by k / N of the turns; the frame after the
// last (whole turns of planet and clouds) is the still planet again.
TEST(Animate, FramesAreTurnedStillRendersAndWholeTurnsLoop) {
    const std::string cache = Folder("cache"), out = Folder("frames");
    for (const int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const std::string d = " --depth " + std::to_string(depth);
        // The sequence folder carries the depth in its name; the still pictures further down are
        // overwritten on the second pass, after the first has compared them.
        const std::string seq = out + "/seq" + std::to_string(depth);
        const Outcome o = RunOrbivane(
            cache, "animate -o " + seq + " --frames 8 --turns 2 --cloud-turns 1 --size 96x80" + d + kPlanet);
        ASSERT_EQ(o.status, 0) << o.err;
        ASSERT_EQ(RunOrbivane(cache, "render -o " + out + "/still.png --size 96x80" + d + kPlanet).status, 0);
        // Frame 3 of 8 at two turns: 270 degrees; the clouds a further 135.
        ASSERT_EQ(RunOrbivane(cache, "render -o " + out +
                                         "/turned.png --size 96x80 --set \"planet turn=270\" --set "
                                         "\"cloud drift=135\"" +
                                         d + kPlanet)
                      .status,
                  0);
        // Two turns are 720 degrees and one cloud turn is 360, the position that frame 8 of 8
        // would have. Matching the still picture here means the loop closes without a jump.
        ASSERT_EQ(RunOrbivane(cache, "render -o " + out +
                                         "/whole.png --size 96x80 --set \"planet turn=720\" --set "
                                         "\"cloud drift=360\"" +
                                         d + kPlanet)
                      .status,
                  0);
        const cli::HostImage still = Load(out + "/still.png");
        EXPECT_EQ(Load(seq + "/frame-0000.png").data, still.data);
        EXPECT_EQ(Load(seq + "/frame-0003.png").data, Load(out + "/turned.png").data);
        EXPECT_EQ(Load(out + "/whole.png").data, still.data);
        // Without this, a sequence that repeated one unturned picture would be caught by frame 3
        // alone.
        EXPECT_NE(Load(seq + "/frame-0001.png").data, still.data);
        // Eight frames are numbered 0 to 7; a frame 8 would show the start of the loop twice.
        EXPECT_TRUE(Exists(seq + "/frame-0007.png"));
        EXPECT_FALSE(Exists(seq + "/frame-0008.png"));
    }
}

// WebP, MP4 and WebM read back by libwebp's webpmux and FFmpeg's ffprobe;
// the sheet by its JSON and its cells, which are the sequence's frames.
TEST(Animate, EveryContainerReadsBackWithAnIndependentReader) {
    if (!HaveProgram("ffprobe") || !HaveProgram("webpmux") || !HaveProgram("ffmpeg"))
        GTEST_SKIP() << "ffprobe, ffmpeg or webpmux missing (scripts/setup.sh installs them)";
    const std::string cache = Folder("cache"), out = Folder("containers");
    const std::string common = " --frames 12 --fps 12 --size 64x48" + kPlanet;
    // The sheet's entry carries its own option after the file name. The numbered sequence is
    // rendered with the same arguments so that its frames can be compared with the sheet's cells.
    for (const char* name : {"spin.webp", "spin.mp4", "spin.webm", "sheet.png --sheet 5", "f-%03d.png"})
        ASSERT_EQ(RunOrbivane(cache, "animate -o " + out + "/" + name + common).status, 0) << name;

    const std::string webp = Output("webpmux -info " + out + "/spin.webp");
    EXPECT_NE(webp.find("Canvas size: 64 x 48"), std::string::npos) << webp;
    EXPECT_NE(webp.find("Number of frames: 12"), std::string::npos) << webp;
    // In WebP a loop count of 0 means that the animation repeats without end.
    EXPECT_NE(webp.find("Loop Count : 0"), std::string::npos) << webp;

    for (const auto& [file, codec] : {std::pair{"spin.mp4", "h264"}, {"spin.webm", "vp9"}}) {
        // With -count_frames ffprobe decodes the stream and counts, so nb_read_frames does not
        // depend on what the container's header claims.
        const std::string probe = Output(
            "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of compact " +
            out + "/" + file);
        EXPECT_NE(probe.find(std::string("codec_name=") + codec + "|width=64|height=48|r_frame_rate=12/1"),
                  std::string::npos)
            << probe;
        EXPECT_NE(probe.find("nb_read_frames=12"), std::string::npos) << probe;
    }
    // The video's first frame, decoded by FFmpeg, is the still render within the codec's loss.
    ASSERT_EQ(RunOrbivane(cache, "render -o " + out + "/still.png --size 64x48" + kPlanet).status, 0);
    // Decoding to rgb24 gives 8-bit RGB samples in the order of the still picture, which lets the
    // two be compared index by index.
    Output("ffmpeg -v error -i " + out + "/spin.mp4 -frames:v 1 -pix_fmt rgb24 " + out + "/decoded.png");
    const cli::HostImage still = Load(out + "/still.png"), decoded = Load(out + "/decoded.png");
    ASSERT_EQ(decoded.data.size(), still.data.size());
    double sum = 0;
    for (std::size_t i = 0; i < still.data.size(); ++i) sum += std::abs(int(decoded.data[i]) - int(still.data[i]));
    // The limit applies to the average difference per sample, on a scale of 0 to 255, so single
    // samples may be further off than 4.
    EXPECT_LT(sum / static_cast<double>(still.data.size()), 4.0);

    const nlohmann::json sheet = nlohmann::json::parse(Slurp(out + "/sheet.json"));
    EXPECT_EQ(sheet.at("image"), "sheet.png");
    EXPECT_EQ(sheet.at("frameWidth"), 64);
    EXPECT_EQ(sheet.at("frameHeight"), 48);
    EXPECT_EQ(sheet.at("frames"), 12);
    EXPECT_EQ(sheet.at("columns"), 5);
    // Twelve frames in 5 columns need 3 rows; the last row holds 2 frames and leaves 3 cells over.
    EXPECT_EQ(sheet.at("rows"), 3);
    EXPECT_EQ(sheet.at("fps"), 12.0);
    const cli::HostImage cells = Load(out + "/sheet.png");
    ASSERT_EQ(cells.width, 5 * 64);
    ASSERT_EQ(cells.height, 3 * 48);
    // Frame 0 is the first cell, frame 6 lies at column 1 of row 1 (x 64, y 48), and frame 11, the
    // last, at column 1 of row 2 (x 64, y 96).
    for (const int k : {0, 6, 11}) {
        char name[32];
        std::snprintf(name, sizeof name, "/f-%03d.png", k);
        const cli::HostImage frame = Load(out + name);
        bool same = true;
        // Rows are compared one by one because a sheet row is 320 pixels wide and a frame's is 64,
        // so a cell is not one continuous block.
        for (std::int32_t y = 0; y < 48; ++y)
            same = same && std::equal(frame.Sample(0, y, 0), frame.Sample(0, y, 0) + frame.RowBytes(),
                                      cells.Sample(k % 5 * 64, k / 5 * 48 + y, 0));
        EXPECT_TRUE(same) << "cell " << k;
    }
}

// Each mistake is one line naming it, and nothing is written.
TEST(Animate, BadInputIsOneLineAndWritesNothing) {
    const std::string cache = Folder("cache"), out = Folder("bad");
    WriteText("bad/a-file", "x");
    struct Row {
        std::string args, says;
    } rows[] = {
        {"-o OUT/x.webp --frames 0", "--frames 0: expected 1 to 100000"},
        {"-o OUT/x.webp --frames -4", "--frames -4"},
        {"-o OUT/x.webp --frames 3 --size 20000x20000", "is not supported"},
        {"-o OUT/x.webp --frames 3 --size 17000x8", "at most 16383 a side"},
        {"-o OUT/x.avi --frames 3", "unknown kind of output"},
        {"-o OUT/x.png --frames 3", "a sprite sheet (with --sheet COLUMNS) or a numbered sequence"},
        {"-o OUT/x.mp4 --frames 3 --size 63x48", "even width and height"},
        {"-o OUT/x.mp4 --frames 3 --transparent", "video has no transparency"},
        {"-o OUT/x.webp --frames 3 --depth 16", "8-bit"},
        {"-o OUT/x.webp --frames 3 --fps 0", "--fps"},
        {"-o OUT/x.webp --frames 3 --quality 500", "--quality 500"},
        {"-o OUT/x.png --sheet 2 --frames 3 --size 16000x16000", "the sheet of 2 columns and 2 rows"},
        {"-o OUT/a-file/x.webm --frames 3", "a-file"},
        {"-o OUT/missing/f-%04d.png --frames 3", "missing"},
    };
    for (Row& row : rows) {
        row.args = std::regex_replace(row.args, std::regex("OUT"), out);
        const std::string size = row.args.find("--size") == std::string::npos ? " --size 32x32" : "";
        const Outcome o = RunOrbivane(cache, "animate --quiet " + row.args + size);
        EXPECT_NE(o.status, 0) << row.args;
        EXPECT_NE(o.err.find(row.says), std::string::npos) << row.args << ": " << o.err;
        EXPECT_LE(std::count(o.err.begin(), o.err.end(), '\n'), 2) << o.err;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(out)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"a-file"});
}

// An interrupt part-way leaves no output and no stage or temporary file.
TEST(Animate, AnInterruptLeavesNothingBehind) {
    const std::string cache = Folder("cache"), out = Folder("interrupted");
    // One name for each kind of output: video, WebP, a folder of frames, a numbered sequence and a
    // sheet.
    for (const char* name : {"spin.mp4", "spin.webp", "frames", "f-%04d.png", "sheet.png --sheet 4"}) {
        // The work has to last longer than the two seconds before the interrupt. A run that
        // finished earlier would end with status 0 and fail the next check.
        const Outcome o =
            RunOrbivane(cache, std::string("animate --quiet --frames 400 --size 400x400 -o ") + out + "/" + name,
                        "timeout -s INT 2");
        EXPECT_NE(o.status, 0) << name;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(out)) left.push_back(entry.path().filename());
        // For "frames" this includes the output folder itself, which has to be gone along with the
        // pictures in it.
        EXPECT_TRUE(left.empty()) << name << ": " << (left.empty() ? "" : left.front());
    }
}

// A sheet whose description can no longer be written when the frames are
// done leaves the old sheet in place (it was replaced, and the run failed).
TEST(Animate, ASheetWhoseDescriptionCannotBeWrittenReplacesNothing) {
    const std::string folder = Dir() + "/sheet-kept";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string sheet = WriteText("sheet-kept/s.png", "the old sheet");
    // The description's name becomes a folder while the frames render.
    const Outcome o = RunOrbivane(Dir(), "animate --quiet --frames 60 --size 128x128 --sheet 10 -o " + sheet,
                                  "(sleep 0.2; mkdir " + folder + "/s.json) & ");
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find(folder + "/s.json: is a folder"), std::string::npos) << o.err;
    EXPECT_TRUE(Slurp(sheet) == "the old sheet") << "the old sheet was replaced";
}

// A numbered sequence one of whose names a folder holds replaces none of the
// frames beside it (it stopped halfway, some frames new and some old).
TEST(Animate, ASequenceThatCannotBePutInPlaceReplacesNoFrame) {
    const std::string folder = Dir() + "/sequence-kept";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/f-0002.png");
    for (const char* frame : {"f-0000.png", "f-0001.png", "f-0003.png"})
        WriteText(std::string("sequence-kept/") + frame, "old frame");
    const Outcome o = RunOrbivane(Dir(), "animate --quiet --frames 4 --size 16x16 -o " + folder + "/f-%04d.png");
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find(folder + "/f-0002.png: is a folder"), std::string::npos) << o.err;
    for (const char* frame : {"f-0000.png", "f-0001.png", "f-0003.png"})
        EXPECT_TRUE(Slurp(folder + "/" + frame) == "old frame") << frame << " was replaced";
}

// A new transparent canvas is a sprite: space around the planet stays
// transparent in a render and in every frame of an animation (it was black).
TEST(Animate, TransparentCanvasesGiveSpritesWithTransparentSpace) {
    const std::string png = Dir() + "/sprite.png";
    ASSERT_EQ(RunOrbivane(Dir(), "render --quiet --size 64x48 --transparent -o " + png).status, 0);
    cli::HostImage sprite;
    std::string error;
    ASSERT_TRUE(cli::LoadImage(png, sprite, error)) << error;
    ASSERT_TRUE(sprite.hasAlpha);
    EXPECT_EQ(*sprite.Sample(0, 0, 3), 0) << "space is transparent";
    EXPECT_EQ(*sprite.Sample(32, 24, 3), 255) << "the planet is opaque";
    if (!HaveProgram("webpmux")) GTEST_SKIP() << "webpmux missing (scripts/setup.sh installs it)";
    const std::string webp = Dir() + "/sprite.webp";
    ASSERT_EQ(RunOrbivane(Dir(), "animate --quiet --frames 3 --size 64x48 --transparent -o " + webp).status, 0);
    const std::string info = Output("webpmux -info " + webp);
    EXPECT_NE(info.find("Features present: animation transparency"), std::string::npos) << info;
}

// An animated GIF: every frame there for an independent reader (FFmpeg's),
// looping, and with --transparent clear space around the planet.
TEST(Animate, AnAnimatedGifHasEveryFrameAndTransparentSpace) {
    if (!HaveProgram("ffprobe") || !HaveProgram("ffmpeg")) GTEST_SKIP() << "ffprobe or ffmpeg missing";
    const std::string gif = Dir() + "/spin.gif";
    ASSERT_EQ(RunOrbivane(Dir(), "animate --quiet --frames 6 --size 64x48 --transparent -o " + gif).status, 0);
    const std::string probed = Output(
        "ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,"
        "nb_read_frames -of compact " +
        gif);
    EXPECT_NE(probed.find("codec_name=gif|width=64|height=48|nb_read_frames=6"), std::string::npos) << probed;
    const std::string first = Dir() + "/gif-first.png";
    Output("ffmpeg -loglevel error -y -i " + gif + " -frames:v 1 " + first);
    cli::HostImage frame;
    std::string error;
    ASSERT_TRUE(cli::LoadImage(first, frame, error)) << error;
    ASSERT_TRUE(frame.hasAlpha);
    EXPECT_EQ(*frame.Sample(0, 0, 3), 0) << "space is clear";
    EXPECT_EQ(*frame.Sample(32, 24, 3), 255) << "the planet is opaque";
    EXPECT_NE(Slurp(gif).find("NETSCAPE2.0"), std::string::npos) << "the loop extension";
}

// City lights belong to places on the planet: turned by four columns of the
// map, the city-lights map is the same lights four columns on (they were drawn
// from a sequence in pixel order, and twinkled from frame to frame).
TEST(Animate, CityLightsTravelWithTheLand) {
    const auto lights = [](const std::string& turn) {
        const std::string out = Dir() + "/lights-" + turn + ".png";
        EXPECT_EQ(RunOrbivane(Dir(),
                              "render --quiet --size 256x128 --set cities=100 --set glue=cities --set "
                              "\"planet turn=" +
                                  turn + "\" -o " + out)
                      .status,
                  0);
        cli::HostImage image;
        std::string error;
        EXPECT_TRUE(cli::LoadImage(out, image, error)) << error;
        return image;
    };
    const cli::HostImage still = lights("0"), turned = lights(std::to_string(360.0 * 4 / 256));
    ASSERT_EQ(still.width, 256);
    const auto lit = [](const cli::HostImage& image, int x, int y) {
        return *image.Sample(x, y, 0) + *image.Sample(x, y, 1) + *image.Sample(x, y, 2) > 60;
    };
    int both = 0, either = 0;
    for (int y = 0; y < still.height; ++y)
        for (int x = 0; x < still.width; ++x) {
            const bool a = lit(still, x, y), b = lit(turned, (x + 4) % still.width, y);
            both += a && b;
            either += a || b;
        }
    ASSERT_GT(either, 100) << "no lights to compare";
    EXPECT_GT(both, either * 95 / 100) << both << " of " << either << " lights travelled with the land";
}

}  // namespace
}  // namespace orbivane::testing
