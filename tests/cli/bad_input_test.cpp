// Hostile but realistic input through the orbivane binary: every run either
// works or fails with one clear message, and nothing that was there before (an
// output, the cached settings) is harmed or left half-written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "hosts/cli/image_files.h"
#include "settings/parameter_table.h"
#include "settings/settings_file.h"
#include "tests/cli/cli_harness.h"
#include "tests/support/working_folders.h"

namespace {

using namespace orbivane::testing;
using orbivane::cli::HostImage;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerShadow = true;  // the sanitizers reserve more address space than any ulimit -v allows
#else
constexpr bool kSanitizerShadow = false;
#endif

// The temporary files a save leaves beside its target when it goes wrong.
int Leftovers(const std::string& folder) {
    // Counts only entries directly in the folder, not those in subfolders. Entries whose names
    // begin otherwise, finished outputs among them, are not counted, so a clean failure gives 0.
    int n = 0;
    // Searching backwards from position 0 can match only at the very start of the name, which
    // makes rfind a test for the prefix.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".orbivane-", 0) == 0) ++n;
    return n;
}

// The tests compare this file before and after a failed run, put a FIFO in its place, or plant one
// of their own there, so they all have to agree with the program on its name.
std::string CacheFile(const std::string& cache) { return StateFileIn(cache, "Orbivane cached settings D"); }

// A PNG of only a header that claims a width x height RGB image.
std::string HeaderOnlyPng(const std::string& name, std::uint32_t width, std::uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    // PNG stores its numbers with the high byte first: 16384 is 0x4000 and is appended as 00 00 40
    // 00.
    const auto word = [](std::string& s, std::uint32_t v) {
        for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 255));
    };
    // Appends one whole chunk: the length, the type with its data, then the checksum. The length
    // counts the data alone while the CRC covers the type as well, which is why the two are joined
    // before crc32 sees them. With correct checksums a reader gets past the chunk layer and has to
    // notice the missing pixels itself.
    const auto chunk = [&](const char* type, const std::string& data) {
        word(bytes, static_cast<std::uint32_t>(data.size()));
        const std::string typed = std::string(type) + data;
        bytes += typed;
        word(bytes, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    };
    std::string header;
    word(header, width);
    word(header, height);
    // The length 5 must be given: built from the literal alone, the string would end at the first
    // zero byte and the header would be three bytes short.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no interlace
    chunk("IHDR", header);
    // Eight bytes of data against a claim of 16384 x 16384 x 3, about 805 million bytes. No
    // deflate stream this short can expand that far, so the reader has to run out of data.
    chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", "");
    return WriteText(name, bytes);
}

// A TIFF whose header claims width x height 8-bit RGB with one strip of a few bytes.
std::string ShortTiff(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint16_t compression) {
    const std::string path = Dir() + "/" + name;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // One strip as tall as the image, so strip 0 below is the only one the file should have. At
    // 16000 x 16000 x 3 it ought to hold 768000000 bytes before compression.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    char few[16] = {};
    // The raw call stores the 16 bytes as they are, without running the codec named in the
    // compression tag. The same few bytes therefore serve for the plain and the deflated file.
    TIFFWriteRawStrip(tif, 0, few, sizeof few);
    // Closing is what writes the directory with the tags, so the path is of use to a reader only
    // after this.
    TIFFClose(tif);
    return path;
}

// Each row goes through the same steps: a good run fills the cached settings, old content is put
// at the output, the bad run follows, and then the output, the folder and the cached settings are
// compared with what was there before.
TEST(BadInput, RefusedRunsSayWhatIsWrongAndHarmNothing) {
    const std::string good = WriteFixture("bad-good.png", 40, 30, 3);
    const std::vector<std::uint8_t> jpeg = GreyJpeg(64, 64);
    const std::string whole(jpeg.begin(), jpeg.end());
    // Keeping the first two thirds leaves the start of the file as it was and cuts off its end, so
    // the damage shows only once decoding is under way.
    const std::string truncatedJpeg = WriteText("cut.jpg", whole.substr(0, whole.size() * 2 / 3));
    std::string scrambled = whole;
    scrambled[whole.size() / 2] = static_cast<char>(0xFF);  // a restart marker in the middle of the scan
    scrambled[whole.size() / 2 + 1] = static_cast<char>(0xD3);
    const std::string corruptJpeg = WriteText("corrupt.jpg", scrambled);
    // 16384 x 16384 is 268435456 pixels, exactly the limit named in the last row's message and not
    // more than it. The refusal expected here is therefore about broken data, not about size.
    const std::string bigPng = HeaderOnlyPng("claims.png", 16384, 16384);
    // 16000 x 16000 is 256000000 pixels, under the limit too, so again the file must be found
    // short and not merely too large.
    const std::string bigTiff = ShortTiff("claims.tif", 16000, 16000, COMPRESSION_NONE);
    const std::string bigDeflateTiff = ShortTiff("claims-deflate.tif", 16000, 16000, COMPRESSION_ADOBE_DEFLATE);
    // As many closing as opening brackets, so the JSON is well formed and its depth is the only
    // thing to object to.
    std::string nested(100000, '[');
    nested += std::string(100000, ']');
    const std::string deep = WriteText("deep.json", "{\"descriptor\": " + nested + "}");
    // The message is expected to shorten this key to a few letters and dots; the limit on the
    // message's length further down would catch the whole key being printed.
    const std::string longKey =
        WriteText("longkey.json", "{\"descriptor\": [{\"key\": \"" + std::string(200000, 'k') + "\"}]}");
    const std::string hugeLong =
        WriteText("hugelong.json", "{\"descriptor\": [{\"key\": \"0022\", \"type\": \"long\", \"value\": 1e300}]}");
    // 4294967346 is 2^32 + 50. Cut to 32 bits it would become 50, an ordinary value that would
    // render without complaint, so only a check made before the conversion can refuse it.
    const std::string wideLong = WriteText(
        "widelong.json", "{\"descriptor\": [{\"key\": \"0022\", \"type\": \"long\", \"value\": 4294967346}]}");

    // One bad run. The output is kept apart from the other arguments because the test needs its
    // path to put old content there first and to look at it afterwards.
    struct Row {
        const char* what;
        std::string args;      // after "render", before "-o OUTPUT"
        std::string output;    // file name in the test folder
        const char* mentions;  // in the one message line
        // The ulimit -f rows cap the size of any file the run writes, so that a write fails
        // partway as it would on a full disk. Rows without a limit leave this out.
        std::string prefix{};  // shell words before the command (limits)
    } rows[] = {
        {"32-bit mode on an 8-bit canvas", "--size 64x64 --image-mode rgb96", "o1.tif", "--image-mode rgb96: a 32-bit"},
        {"16-bit mode on a float canvas", "--size 64x64 --depth 32 --image-mode rgb48", "o2.tif",
         "the image is 32-bit"},
        {"TIFF cut short by a full disk", "--size 512x512", "o3.tif", "File too large", "ulimit -f 40;"},
        {"PNG cut short by a full disk", "--size 512x512", "o4.png", "o4.png: PNG write failed (File too large)",
         "ulimit -f 40;"},
        {"PNG whose last bytes meet a full disk", "--size 64x64", "o4b.png", "o4b.png: File too large", "ulimit -f 4;"},
        {"truncated JPEG", truncatedJpeg, "o5.png", "cut.jpg: truncated or corrupt JPEG"},
        {"corrupt JPEG", corruptJpeg, "o6.png", "corrupt.jpg"},
        {"PNG header claiming 16384x16384", bigPng, "o7.png", "claims.png: broken PNG file"},
        {"TIFF header claiming 16000x16000", bigTiff, "o8.png", "claims.tif: broken TIFF file"},
        {"deflated TIFF claiming 16000x16000", bigDeflateTiff, "o9.png", "too few for the image"},
        {"action nested 100000 deep", "--size 32x32 --play " + deep, "o10.png", "nested deeper than"},
        {"action with a 200 KB key", "--size 32x32 --play " + longKey, "o11.png", "kkk..."},
        {"long value 1e300", "--size 32x32 --play " + hugeLong, "o12.png", "32-bit whole number"},
        {"long value beyond 32 bits", "--size 32x32 --play " + wideLong, "o13.png", "32-bit whole number"},
        {"fractional --set beyond 32 bits", "--size 32x32 --set \"sea level=2147483648.5\"", "o14.png", "out of range"},
        {"record over the output", "--size 32x32 --record " + Dir() + "/o15.png", "o15.png",
         "the same file as the output"},
        {"record into a missing folder", "--size 32x32 --record " + Dir() + "/none/x.json", "o16.png",
         "none/x.json: folder"},
        {"output is a folder", "--size 32x32", "afolder.png", "is a folder"},
        {"empty canvas", "--size 0x0", "o17.png", "must be at least 1"},
        {"canvas beyond the pixel limit", "--size 20000x20000", "o18.png", "more than 268435456 pixels"},
    };
    // Made before the loop, for the row whose output is a folder. The loop looks at what is at the
    // output path to decide whether old content can be put there.
    std::filesystem::create_directory(Dir() + "/afolder.png");
    for (const Row& row : rows) {
        const std::string cache = Dir() + "/bad-cache";
        // A good run first, so there are cached settings to keep.
        ASSERT_EQ(
            RunOrbivane(cache, "render --quiet --size 16x16 --set \"sea level=61\" -o " + Dir() + "/seed.png").status,
            0);
        // Taken afresh for each row, after that row's good run, so the comparison at the end
        // concerns this bad run alone.
        const std::string cachedBefore = Slurp(CacheFile(cache));
        // Without this, a cache file that was never written could compare equal to itself
        // afterwards, and the last check of the row would prove nothing.
        ASSERT_FALSE(cachedBefore.empty());
        const std::string output = Dir() + "/" + row.output;
        const bool isFolder = std::filesystem::is_directory(output);
        // Old content makes a run that empties or replaces its output before it fails visible. In
        // the row that records over the output this is the recorded file as well.
        if (!isFolder) WriteText(row.output, "precious");

        const Outcome o = RunOrbivane(cache, "render --quiet " + row.args + " -o " + output, row.prefix);
        // Exactly 1, not just any failure: a crash, or a shell that could not start the program,
        // ends with another status.
        EXPECT_EQ(o.status, 1) << row.what << ": " << o.err;
        EXPECT_NE(o.err.find(row.mentions), std::string::npos) << row.what << ": " << o.err;
        // One newline means one line of message, so a second complaint about the same mistake
        // fails the row too.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << row.what << ": " << o.err;
        // Keeps the message readable when the input is huge: the 200000 letters of the long key or
        // the 100000 brackets must not be echoed.
        EXPECT_LT(o.err.size(), 400u) << row.what;
        if (!isFolder) {
            EXPECT_EQ(Slurp(output), "precious") << row.what;
        }
        // Outputs are written in this folder, so a temporary file abandoned by the failed save
        // would be found here. Since the count must be 0 after every row, a leftover is blamed on
        // the first row that shows it.
        EXPECT_EQ(Leftovers(Dir()), 0) << row.what;
        EXPECT_EQ(Slurp(CacheFile(cache)), cachedBefore) << row.what << ": the last good run's settings stay";
    }
}

// Every command reads --size alike: sizes that are not WIDTHxHEIGHT of up to
// six digits a side are refused with one line, and nothing is written (a size
// past 32 bits once wrapped to a 1 x 2 document).
TEST(BadInput, EveryCommandRefusesTheSameBadSizes) {
    const std::string cache = Dir() + "/sizes";
    // 4294967297 is 2^32 + 1 and 4294967298 is 2^32 + 2, so the first size would look valid after
    // a cut to 32 bits. The others lack a side, have a sign, a third side or spaces, or run to
    // eleven digits.
    for (const char* size : {"4294967297x4294967298", "99999999999x1", "12x", "x12", "-3x4", "3x4x5", "3 x 4"}) {
        for (const std::string& command :
             {"render --quiet -o " + Dir() + "/size.png", "export layers --quiet -o " + Dir() + "/size.psd",
              "export maps --quiet -o " + Dir() + "/size-maps"}) {
            // The quotes matter for "3 x 4": without them the shell would hand over three
            // arguments and the program would see only the size "3".
            const Outcome o = RunOrbivane(cache, command + " --size \"" + size + "\"");
            EXPECT_EQ(o.status, 1) << command << " " << size << ": " << o.err;
            EXPECT_NE(o.err.find("--size " + std::string(size) + ": expected WIDTHxHEIGHT"), std::string::npos)
                << command << ": " << o.err;
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        }
    }
    // Checked once, after all 21 runs (seven sizes, three commands): every run of a command names
    // the same output, so one file written by any of them would still be here.
    EXPECT_FALSE(Exists(Dir() + "/size.png") || Exists(Dir() + "/size.psd") || Exists(Dir() + "/size-maps"));
}

// FIFOs where a file is read (an input picture, a preset, a settings file in
// a folder being scanned, the module's cache files) are refused or skipped at
// once: opening one for reading would wait for a writer forever.
TEST(BadInput, SpecialFilesNeverHang) {
    const std::string cache = Dir() + "/fifo-cache";
    const std::string presets = Dir() + "/fifo-presets";
    std::filesystem::create_directories(presets);
    // An ordinary run first, so that the cached settings exist under their real name and can be
    // swapped for a FIFO below.
    ASSERT_EQ(RunOrbivane(cache, "render --quiet --size 16x16 -o " + Dir() + "/fifo-seed.png").status, 0);
    const std::string fifo = Dir() + "/pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((presets + "/pipe.q1q").c_str(), 0600), 0);
    const std::string cached = CacheFile(cache);
    // mkfifo fails when the name is taken, so the real file has to go first.
    std::filesystem::remove(cached);
    ASSERT_EQ(mkfifo(cached.c_str(), 0600), 0);
    struct Row {
        const char* what;
        std::string args;
        // -1 accepts any exit status. It is used where the cached settings are a FIFO, and there
        // the test asks only that the run ends by itself in time.
        int status;
        const char* mentions;
    } rows[] = {
        {"a FIFO as the input picture", "render --quiet " + fifo + " -o " + Dir() + "/fifo-out.png", 1,
         "not a regular file"},
        {"a FIFO as the preset", "render --quiet --size 16x16 --preset " + presets + "/pipe.q1q -o " + Dir() + "/f.png",
         1, "pipe.q1q"},
        {"a FIFO named like a settings file in a folder", "export presets " + presets + " -o " + Dir() + "/fifo.html",
         0, ""},
        {"a FIFO in place of the cached settings", "render --quiet --repeat --size 16x16 -o " + Dir() + "/r.png", -1,
         ""},
    };
    for (const Row& row : rows) {
        const auto start = std::chrono::steady_clock::now();
        // timeout ends a hung run after 60 seconds, so a fault here fails the test instead of
        // stalling the whole suite.
        const Outcome o = RunOrbivane(cache, row.args, "timeout 60");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << row.what;
        // 124 is the status timeout gives when it had to stop the command.
        EXPECT_NE(o.status, 124) << row.what << ": it hung";
        if (row.status >= 0) {
            EXPECT_EQ(o.status, row.status) << row.what << ": " << o.err;
        }
        EXPECT_NE(o.err.find(row.mentions), std::string::npos) << row.what << ": " << o.err;
    }
}

// An action (played as it is, where --set keeps to the ranges) giving the
// named parameters their values, and the output mode.
std::string ActionWith(const std::vector<std::pair<std::string, std::string>>& values, int mode = 1) {
    std::string items;
    for (const auto& [name, value] : values) {
        // Tests name parameters in words; the action file needs the key, which is looked up in the
        // program's own table so that the two cannot drift apart.
        const orbivane::ParameterSpec* spec = orbivane::FindParameterByName(name.c_str());
        EXPECT_NE(spec, nullptr) << name;
        // EXPECT_NE records the failure but does not leave the function, so an unknown name has to
        // be skipped before the pointer is used.
        if (spec == nullptr) continue;
        // The type follows the parameter's kind, but a value written with a point or an exponent
        // goes out as a double even for a whole-number parameter. So "1e9" becomes a doub item,
        // while "2147483647" for a whole-number parameter stays a long.
        const bool real = spec->kind == orbivane::ParamKind::Float || value.find_first_of(".e") != std::string::npos;
        // Every item ends in a comma and a space. That is valid JSON only because the output
        // mode's item always follows as the last one.
        items += std::string(R"({"key": ")") + spec->key + R"(", "type": ")" + (real ? "doub" : "long") +
                 R"(", "value": )" + value + "}, ";
    }
    // Room for "LG", two digits and the closing zero: mode 1 gives LG01, mode 13 gives LG13. A
    // mode of three digits would be cut off.
    char code[5];
    std::snprintf(code, sizeof code, "LG%02d", mode);
    // Each call overwrites the same values.json and returns its path, so an action must be played
    // before the next one is made.
    return WriteText("values.json", R"({"descriptor": [)" + items +
                                        R"({"key": "LGky", "type": "enum", "enumType": )"
                                        R"("LGty", "value": ")" +
                                        code + "\"}]}");
}

TEST(BadInput, ValuesFarOutOfRangeRenderInBoundedTime) {
    // Scripts may push sliders past 0..100; no value may make the work unbounded.
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"cloud viscosity", "2147483647"},
                                                          {"cloud viscosity", "-2147483648"},
                                                          {"crater count", "2147483647"},
                                                          {"sea level", "-2147483648"},
                                                          {"cloud coverage", "2147483647"},
                                                          {"X center", "1e9"}}) {
        // A run that goes on too long is stopped by timeout with status 124, and the check for
        // status 0 then fails. That makes the time limit part of the test.
        const Outcome o = RunOrbivane(
            Dir() + "/far",
            "render --quiet --size 96x96 --play " + ActionWith({{name, value}}) + " -o " + Dir() + "/far.png",
            "timeout 120");
        EXPECT_EQ(o.status, 0) << name << "=" << value << ": " << o.err;
        // An action's value is accepted with a warning, unlike the same value given with --set,
        // which the next test expects to be refused.
        EXPECT_NE(o.err.find("is outside its range"), std::string::npos) << "the action's value is warned of";
    }
}

// --set keeps to the ranges `describe` prints, naming the range (an
// enumeration's values listed).
TEST(BadInput, SetValuesOutsideTheirRangesAreRefused) {
    // Both sides of a range are tried, and some values are the first past its end: 12 for 0..11
    // and 2 for 0..1, where a bound wrong by one would show.
    struct Row {
        const char* set;
        const char* says;
    } rows[] = {{"sea level=200", "200 is outside sea level's range 0..100"},
                {"sea level=-5", "-5 is outside sea level's range 0..100"},
                {"land red=300", "300 is outside land red's range 0..255"},
                {"land red 16-bit=70000", "70000 is outside land red 16-bit's range 0..65535"},
                {"light x=1.5", "1.5 is outside light x's range -1..1"},
                {"downloaded clouds=12", "12 is outside downloaded clouds's range 0..11"},
                {"real clouds=2", "2 is outside real clouds's range 0..1"},
                {"glue=lit", "\"lit\" is not one of the glue values: normal, composite, lit map, map color"},
                {"glue=15", "\"15\" is not one of the glue values"}};
    for (const Row& row : rows) {
        // Quoted because most of the names contain a space; name and value have to reach the
        // program as one argument.
        const Outcome o = RunOrbivane(
            Dir(), "render --quiet --size 16x16 --set \"" + std::string(row.set) + "\" -o " + Dir() + "/r.png");
        EXPECT_EQ(o.status, 1) << row.set;
        EXPECT_NE(o.err.find(row.says), std::string::npos) << row.set << ": " << o.err;
    }
}

// Values no field can hold are refused before any conversion, naming the
// parameter and the value (they were converted with undefined behaviour: a
// planet size of -1e300 became -2147483648); a sea level at the end of the
// integers, in the contour mode, renders (its bands overflowed int).
TEST(BadInput, ValuesBeyondTheirTypesAreRefusedByName) {
    // The arguments use a small notation that the loop expands: PLAY:KEY:VALUE becomes an action
    // file with that one item, and CONTOUR:VALUE becomes an action that sets the sea level in
    // output mode 13.
    struct Row {
        const char* args;
        const char* message;  // in the one line of the refusal; nullptr: the run succeeds
    } rows[] = {
        {"--play PLAY:0014:-1e300", "\"planet size\" = -1e+300 is out of range for a 32-bit whole number"},
        {"--play PLAY:0047:1e300", "\"downloaded clouds\" = 1e+300 is out of range for a 32-bit whole number"},
        {"--play PLAY:0039:1e300", "\"light x\" = 1e+300 is beyond a 32-bit float's range"},
        {"--play PLAY:0059:1e308", "\"planet turn\" = 1e+308 is outside -1e+09..1e+09"},
        {"--set \"planet turn=1e308\"", "\"planet turn\" = 1e+308 is outside -1e+09..1e+09"},
        {"--set \"axis y=-1e39\"", "\"axis y\" = -1e+39 is beyond a 32-bit float's range"},
        {"CONTOUR:2147483647", nullptr},
        {"CONTOUR:-2147483648", nullptr},
    };
    for (const Row& row : rows) {
        std::string args = row.args;
        // "CONTOUR:" is eight characters long, so substr(8) is the value: CONTOUR:-2147483648
        // gives -2147483648.
        if (args.rfind("CONTOUR:", 0) == 0) args = "--play " + ActionWith({{"sea level", args.substr(8)}}, 13);
        if (const std::size_t at = args.find("PLAY:"); at != std::string::npos) {
            // Offsets from "PLAY:", which is five characters: the key is the four after it, and
            // the value starts past the second colon at 10. PLAY:0014:-1e300 splits into 0014 and
            // -1e300.
            const std::string key = args.substr(at + 5, 4), value = args.substr(at + 10);
            // Written as a double whatever the parameter's own type, so the value reaches the
            // program whole and the program has to do the range check.
            args = args.substr(0, at) + WriteText("beyond.json", R"({"descriptor": [{"key": ")" + key +
                                                                     R"(", "type": "doub", "value": )" + value + "}]}");
        }
        const Outcome o = RunOrbivane(Dir(), "render --quiet --size 24x24 " + args + " -o " + Dir() + "/beyond.png");
        // Rows without a message must succeed; there is no refusal to look at, so the remaining
        // checks are skipped.
        if (row.message == nullptr) {
            EXPECT_EQ(o.status, 0) << row.args << ": " << o.err;
            continue;
        }
        EXPECT_EQ(o.status, 1) << row.args;
        EXPECT_NE(o.err.find(row.message), std::string::npos) << row.args << ": " << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    // A host that hands the filter such a value itself gets "bad parameters", and nothing is converted.
    const std::string items = WriteText("beyond.items", "0039 doub 1e300\n");
    // Runs the module in the test host without the command-line program, whose own checks would
    // otherwise stop the value first. The errors go to a file because they are searched below.
    const std::string command = std::string(ORBIVANE_TEST_HOST) + " " + ORBIVANE_MODULE + " --render " + Dir() +
                                "/beyond.raw 24x24 --items " + items + " 2>" + Dir() + "/beyond.err";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_NE(Slurp(Dir() + "/beyond.err").find("bad parameters"), std::string::npos);
}

// Every scripted parameter at the ends of its type, across the output modes: each
// run ends normally (under the sanitizer build: without undefined behaviour).
TEST(BadInput, EveryParameterTakesExtremeValues) {
    // Counts runs over all parameters and is not reset for each, so the output modes keep rotating
    // from one parameter to the next.
    int run = 0;
    for (const orbivane::ParameterSpec& spec : orbivane::kParameters) {
        // ActionWith writes long and double items for parameters, not enumeration values, so these
        // have no place in the sweep.
        if (spec.kind == orbivane::ParamKind::Enumeration) continue;
        // The two ends of a 32-bit integer, then -1 and 101, the nearest whole numbers outside a
        // 0..100 range.
        std::vector<std::string> values{"-2147483648", "-1", "101", "2147483647"};
        if (spec.kind == orbivane::ParamKind::Float) values.insert(values.end(), {"-1e9", "1e9", "0.5"});
        for (const std::string& value : values) {
            // Gives 1 to 14 and starts over: run 0 has mode 1, run 13 has mode 14, run 14 has mode
            // 1 again. Trying every value in every mode would take fourteen times as many renders.
            const int mode = 1 + run++ % 14;
            const Outcome o = RunOrbivane(Dir() + "/sweep",
                                          "render --quiet --size 24x20 --play " +
                                              ActionWith({{spec.name, value}}, mode) + " -o " + Dir() + "/sweep.png",
                                          "timeout 120");
            EXPECT_EQ(o.status, 0) << spec.name << "=" << value << " mode " << mode << ": " << o.err;
        }
    }
}

TEST(BadInput, ShortOfMemoryOrThreadsTheRunEndsWithAMessage) {
    if (kSanitizerShadow) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
    // The lowest address-space limit (KB) the program and its libraries load under, then a few above it:
    // a run may fail for memory, but only with a message.
    int lowest = 0;
    // Tried in rising order, stopping at the first that works. --version asks for next to no work,
    // so its success says little more than that the program could be loaded.
    for (const int limit : {20000, 30000, 45000, 60000, 90000, 120000, 160000, 250000, 400000}) {
        if (RunOrbivane(Dir() + "/lean", "--version", "ulimit -v " + std::to_string(limit) + ";").status == 0) {
            lowest = limit;
            break;
        }
    }
    // If not even the largest limit lets the program start, the runs below would fail for that
    // reason and show nothing about its messages.
    ASSERT_GT(lowest, 0);
    // With a lowest limit of 45000, for example, the runs get 45000, 55000, 70000 and 85000 KB, so
    // that memory gives out at different points of the work, or not at all.
    for (const int limit : {lowest, lowest + 10000, lowest + 25000, lowest + 40000}) {
        for (const char* size : {"256x256", "2048x2048"}) {
            // The ulimit applies to the shell and whatever it starts, and ORBIVANE_WORKERS stands
            // after the semicolon so that it is set for the command itself.
            const Outcome o = RunOrbivane(Dir() + "/lean",
                                          std::string("render --quiet --size ") + size + " -o " + Dir() + "/lean.png",
                                          "ulimit -v " + std::to_string(limit) + "; ORBIVANE_WORKERS=7");
            // Either result is fine, since how far the memory reaches differs between machines.
            // What fails is a death by signal, another status, or a failure that does not mention
            // memory.
            EXPECT_TRUE(o.status == 0 || (o.status == 1 && o.err.find("memory") != std::string::npos))
                << limit << " " << size << ": status " << o.status << ": " << o.err;
        }
    }
}

TEST(BadInput, TheLastSuccessfulRunIsWhatRepeatRepeats) {
    const std::string cache = Dir() + "/repeat-cache";
    const std::string record = Dir() + "/repeat.json";
    // Sea level 70 marks the run that should be repeated; the failing run that follows uses 20, so
    // the record shows which of the two was kept.
    ASSERT_EQ(RunOrbivane(cache, "render --quiet --size 32x32 --set \"sea level=70\" -o " + Dir() + "/r1.tif").status,
              0);
    // A save that fails leaves the cached settings of the run before it.
    EXPECT_EQ(RunOrbivane(cache, "render --quiet --size 512x512 --set \"sea level=20\" -o " + Dir() + "/r2.tif",
                          "ulimit -f 40;")
                  .status,
              1);
    // No --set here, so the sea level in the record can come only from the cached settings.
    ASSERT_EQ(RunOrbivane(cache, "render --quiet --size 32x32 --repeat --record " + record + " -o " + Dir() + "/r3.tif")
                  .status,
              0);
    EXPECT_NE(Slurp(record).find("\"value\": 70"), std::string::npos) << Slurp(record);

    // Without cached settings there is nothing to repeat.
    const Outcome none = RunOrbivane(Dir() + "/empty-cache", "render --quiet --repeat -o " + Dir() + "/r4.png");
    // This cache folder is used nowhere else in the test, so no earlier run can have left settings
    // in it.
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("--repeat: there are no settings"), std::string::npos) << none.err;
}

TEST(BadInput, AnUnusableStateFolderIsReportedOnce) {
    // Each root holds a state/orbivane that the program cannot use as its state folder: one is a
    // link, the other an ordinary file.
    struct Row {
        const char* what;
        std::string root;
        const char* mentions;
    } rows[] = {{"symbolic link", Dir() + "/link-state", "is a symbolic link"},
                {"not a folder", Dir() + "/file-state", "is not a folder"}};
    std::filesystem::create_directories(Dir() + "/link-state/state");
    std::filesystem::create_directories(Dir() + "/elsewhere");
    std::filesystem::create_directory_symlink(Dir() + "/elsewhere", Dir() + "/link-state/state/orbivane");
    std::filesystem::create_directories(Dir() + "/file-state/state");
    WriteText("file-state/state/orbivane", "not a folder");
    for (const Row& row : rows) {
        const Outcome ran = RunOrbivane(row.root, "render --quiet --size 16x16 -o " + Dir() + "/c.png");
        // The picture is still made. An unusable state folder costs the remembered settings, not
        // the render, so it is one line of warning and not an error.
        EXPECT_EQ(ran.status, 0) << row.what << ": " << ran.err;
        EXPECT_NE(ran.err.find("the state folder " + row.root + "/state/orbivane " + row.mentions), std::string::npos)
            << row.what << ": " << ran.err;
        EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << row.what << ": " << ran.err;
        // The run before could not save its settings, and this one has to say that there are none
        // instead of reading them from somewhere else.
        const Outcome repeated = RunOrbivane(row.root, "render --quiet --repeat -o " + Dir() + "/c.png");
        EXPECT_EQ(repeated.status, 1) << row.what;
        EXPECT_NE(repeated.err.find("--repeat: there are no settings"), std::string::npos) << repeated.err;
        EXPECT_FALSE(Exists(row.root + "/orbivane-" + std::to_string(getuid())))
            << row.what << ": nothing falls back to the temporary folder";
    }
    // The folder behind the link was created empty, so a single saved file would show that the
    // link had been followed.
    EXPECT_TRUE(std::filesystem::is_empty(Dir() + "/elsewhere")) << "nothing is written through the link";

    // A folder found open to others is closed, and what was planted in it is not trusted.
    const std::string loose = Dir() + "/loose-state";
    std::filesystem::create_directories(loose + "/state/orbivane");
    // Set with chmod because the mode of a newly made folder is reduced by the umask, and the test
    // needs exactly 0777.
    chmod((loose + "/state/orbivane").c_str(), 0777);
    orbivane::PlanetSettings planted{};
    orbivane::ResetSettings(planted);
    // The planted file is a valid settings file under the right name. When --repeat still finds no
    // settings, the reason must be the open folder and not a broken file.
    ASSERT_EQ(orbivane::WriteSettingsFile(CacheFile(loose), planted), orbivane::kFileOk);
    const Outcome repeated = RunOrbivane(loose, "render --quiet --repeat -o " + Dir() + "/c.png");
    EXPECT_EQ(repeated.status, 1) << repeated.err;
    struct stat st {};
    ASSERT_EQ(stat((loose + "/state/orbivane").c_str(), &st), 0);
    // Masked to the permission bits, since st_mode also holds the file type. 0700 leaves the
    // folder to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Folders planted under its files' names while it was open: said once, not every save failing unseen.
    const std::string planted2 = Dir() + "/planted-state";
    const std::string state = planted2 + "/state/orbivane";
    // The inner folder keeps this one from being empty, so unlike the one below it cannot simply
    // be removed and has to be reported.
    std::filesystem::create_directories(state + "/Orbivane cached settings D/inside");
    std::filesystem::create_directories(state + "/Orbivane undo 0");  // empty: simply removed
    chmod(state.c_str(), 0777);
    const Outcome ran = RunOrbivane(planted2, "render --quiet --size 16x16 -o " + Dir() + "/c.png");
    EXPECT_EQ(ran.status, 0) << ran.err;
    const std::string says =
        "the state folder " + state + " holds a folder \"Orbivane cached settings D\" where Orbivane keeps a file";
    EXPECT_NE(ran.err.find(says), std::string::npos) << ran.err;
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
    EXPECT_FALSE(Exists(state + "/Orbivane undo 0"));
    // And again in the next run, the folder closed by now.
    const Outcome next = RunOrbivane(planted2, "render --quiet --size 16x16 -o " + Dir() + "/c.png");
    // The first run closed the folder, so this shows that the report depends on the folder
    // standing in the file's place and not on finding the permissions open.
    EXPECT_NE(next.err.find(says), std::string::npos) << next.err;
}

// Files kept by earlier versions in the temporary folder move to the state
// and cache folders once; a kept dot then survives emptying the temporary folder.
TEST(BadInput, KeptFilesMoveFromTheTemporaryFolderAndSurviveItsEmptying) {
    const std::string root = Dir() + "/moved";
    const std::string old = root + "/orbivane-" + std::to_string(getuid());
    std::filesystem::create_directories(old);
    // Private to the user, unlike the open folder in the test before, whose contents were not
    // used. Here the kept files are meant to be taken over.
    chmod(old.c_str(), 0700);
    orbivane::PlanetSettings kept{};
    orbivane::ResetSettings(kept);
    // A value to recognise: the memory dot is read back at the end and must still hold 61.
    kept.SeaLevel = 61;
    ASSERT_EQ(orbivane::WriteSettingsFile(old + "/Orbivane cached settings D", kept), orbivane::kFileOk);
    ASSERT_EQ(orbivane::WriteSettingsFile(old + "/Orbivane A memory dot 3.q1q", kept), orbivane::kFileOk);
    // WriteText takes a path below the test folder, so this is the same folder as old, spelled
    // from there.
    WriteText("moved/orbivane-" + std::to_string(getuid()) + "/Orbivane URLs v3", "a list");

    // The new state folder has no settings yet, so --repeat can succeed only by finding those in
    // the old folder. The move therefore has to come before the settings are read.
    const Outcome o = RunOrbivane(root, "render --quiet --size 16x16 --repeat -o " + Dir() + "/m1.png");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(Exists(old + "/Orbivane cached settings D"));
    EXPECT_TRUE(Exists(StateFileIn(root, "Orbivane A memory dot 3.q1q")));
    ASSERT_EQ(RunOrbivane(root, "clouds list").status, 0);  // the first use of the cache folder
    EXPECT_EQ(Slurp(CacheFileIn(root, "Orbivane URLs v3")), "a list");

    std::filesystem::remove_all(old);  // a reboot empties the temporary folder
    // With the old folder gone, the settings can come only from the state folder. Equal bytes in
    // the two pictures show that they are the same ones.
    const Outcome again = RunOrbivane(root, "render --quiet --size 16x16 --repeat -o " + Dir() + "/m2.png");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Slurp(Dir() + "/m1.png"), Slurp(Dir() + "/m2.png"));
    orbivane::PlanetSettings dot{};
    EXPECT_EQ(orbivane::ReadSettingsFile(StateFileIn(root, "Orbivane A memory dot 3.q1q"), dot, false).status,
              orbivane::kFileOk);
    EXPECT_EQ(dot.SeaLevel, 61);
    struct stat st {};
    ASSERT_EQ(stat((root + "/state/orbivane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(BadInput, OutputsKeepTheirModeAndTheirLinks) {
    const std::string target = Dir() + "/linked-target.png";
    const std::string link = Dir() + "/link.png";
    WriteText("linked-target.png", "old");
    // An uncommon mode on purpose: an output replaced by a newly created file would more likely
    // come out as 0644 or 0600.
    chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, link);
    const Outcome o = RunOrbivane(Dir(), "render --quiet --size 16x16 -o " + link);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // A PNG begins with a byte 0x89 followed by the letters PNG, so characters 1 to 3 show that
    // the picture went into the file behind the link.
    EXPECT_EQ(Slurp(target).substr(1, 3), "PNG");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A link another user planted in a shared folder, pointing at one of this
// user's files, is never written through: every output refuses it, naming it,
// and the user's file stays as it was. (Planting a link as another user needs
// root, as CI runs.)
TEST(BadInput, LinksOfAnotherUserAreNeverWrittenThrough) {
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user's can only be made as root";
    const std::string shared = Dir() + "/shared";
    std::filesystem::create_directories(shared);
    // Writable for everyone, with the sticky bit, the way a system's shared temporary folder is
    // set up.
    chmod(shared.c_str(), 01777);
    const std::string notes = WriteText("notes.txt", "the user's private notes");
    const std::string preset = Dir() + "/for-show.q1q";
    // The last row needs a real preset to take a thumbnail from; otherwise its command would fail
    // before it came to the link.
    ASSERT_EQ(RunOrbivane(Dir(), "preset save " + preset).status, 0);
    struct Row {
        const char* name;     // the planted link's name
        std::string command;  // writes to shared/NAME
    } rows[] = {
        {"out.png", "render --quiet --size 16x16 -o "},
        {"out.tif", "render --quiet --size 16x16 --depth 32 -o "},
        {"spin.webp", "animate --quiet --frames 2 --size 16x16 -o "},
        {"spin.mp4", "animate --quiet --frames 2 --size 16x16 -o "},
        {"spin.webm", "animate --quiet --frames 2 --size 16x16 -o "},
        {"frames.png", "animate --quiet --frames 2 --size 16x16 --sheet 2 -o "},
        {"layers.psd", "export layers --quiet --size 16x16 -o "},
        {"sheet.png", "sheet --size 16 -o "},
        {"gallery.html", "export presets " + Dir() + " -o "},
        {"planet.q1q", "preset save --force "},
        {"action.json", "render --quiet --size 16x16 -o " + Dir() + "/plain.png --record "},
        {"thumb.jpg", "preset show " + preset + " --thumbnail "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string link = shared + "/" + row.name;
        // Removing a name that does not exist is no error, so this works on a fresh folder and
        // also clears a link that an earlier run left.
        std::filesystem::remove(link);
        std::filesystem::create_symlink(notes, link);
        // lchown changes the owner of the link itself; chown would follow it and give away the
        // notes file. The run goes on as root, so the link now belongs to someone else.
        ASSERT_EQ(lchown(link.c_str(), 12345, 12345), 0);
        const Outcome o = RunOrbivane(Dir(), row.command + link);
        EXPECT_NE(o.status, 0) << o.err;
        EXPECT_NE(o.err.find(link + ": is a link of another user's"), std::string::npos) << o.err;
        EXPECT_EQ(Slurp(notes), "the user's private notes");
        // The link must also stay a link: replacing it by a new file would leave the notes alone
        // but would not be the refusal that is asked for.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    // A sprite sheet's description beside it is refused the same way, and the sheet is not left half-made.
    const std::string json = shared + "/sprites.json";
    std::filesystem::create_symlink(notes, json);
    ASSERT_EQ(lchown(json.c_str(), 12345, 12345), 0);
    const Outcome o =
        RunOrbivane(Dir(), "animate --quiet --frames 2 --size 16x16 --sheet 2 -o " + shared + "/sprites.png");
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find(json + ": is a link of another user's"), std::string::npos) << o.err;
    EXPECT_EQ(Slurp(notes), "the user's private notes");
    // The sheet's own name is free, so only the refused description can stop it. The two are
    // written together or not at all.
    EXPECT_FALSE(Exists(shared + "/sprites.png")) << "the sheet was written though its description could not be";
}

TEST(BadInput, ActionFilesWarnAboutWhatTheyIgnore) {
    // One thing to ignore at each level: an extra member of the file, an extra member of an item,
    // and an item with an unknown key. The item 0022 itself is usable, so the run has something to
    // play.
    const std::string action = WriteText(
        "unknown.json",
        "{\"playMode\": \"silent\", \"colour\": 1, \"descriptor\": [{\"key\": \"0022\", \"type\": \"long\", \"value\": "
        "40, \"note\": \"x\"}, {\"key\": \"zzzz\", \"type\": \"long\", \"value\": 1}]}");
    const Outcome o = RunOrbivane(Dir(), "render --quiet --size 16x16 --play " + action + " -o " + Dir() + "/w.png");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("unknown member \"colour\""), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("unknown member \"note\""), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("key \"zzzz\" is no parameter"), std::string::npos) << o.err;
}

// TIFF kinds beyond plain grey and RGB are converted, not misread.
TEST(BadInput, TiffKindsAreConvertedThroughTheirPhotometricInterpretation) {
    struct Row {
        const char* what;
        std::uint16_t photometric, samples;
        bool tiled;
        // Expected results by example: CMYK 0, 255, 255, 0 is full magenta and yellow with no cyan
        // or black, hence red 255, 0, 0. Where 0 means white, a 0 loads as 255, and palette index
        // 1 loads as the colour stored there.
        std::vector<std::uint8_t> pixel;  // the file's samples of every pixel
        int channels;
        std::vector<std::uint8_t> expected;  // the loaded samples of a pixel
    } rows[] = {
        {"min-is-white", PHOTOMETRIC_MINISWHITE, 1, false, {0}, 1, {255}},
        {"CMYK", PHOTOMETRIC_SEPARATED, 4, false, {0, 255, 255, 0}, 3, {255, 0, 0}},
        {"palette", PHOTOMETRIC_PALETTE, 1, false, {1}, 3, {0, 255, 0}},
        {"tiled RGB", PHOTOMETRIC_RGB, 3, true, {10, 20, 30}, 3, {10, 20, 30}},
    };
    for (const Row& row : rows) {
        const std::string path = Dir() + "/kind.tif";
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        const std::uint32_t side = 16;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, row.samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, row.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        if (row.photometric == PHOTOMETRIC_PALETTE) {
            // Eight-bit samples need a palette of 256 entries in each of three tables. Its values
            // are 16-bit, so 65535 in green is full strength and loads as 255.
            std::vector<std::uint16_t> r(256, 0), g(256, 0), b(256, 0);
            g[1] = 65535;
            TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
        }
        std::vector<std::uint8_t> block;
        // The block is what one write call takes: a whole tile of 16 x 16 pixels, or a single line
        // of 16 that is written again for each row.
        const std::uint32_t lines = row.tiled ? side : 1;
        for (std::uint32_t i = 0; i < side * lines; ++i) block.insert(block.end(), row.pixel.begin(), row.pixel.end());
        if (row.tiled) {
            // The tile size is set before the data because libtiff lays out the file by it; a side
            // of 16 makes one tile cover the whole image.
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, side);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, side);
            TIFFWriteTile(tif, block.data(), 0, 0, 0, 0);
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, side);
            for (std::uint32_t y = 0; y < side; ++y) TIFFWriteScanline(tif, block.data(), y, 0);
        }
        // The file has to be closed before it is loaded, as the directory is written only then.
        TIFFClose(tif);

        HostImage image;
        std::string error;
        ASSERT_TRUE(orbivane::cli::LoadImage(path, image, error)) << row.what << ": " << error;
        // Stops here on a wrong channel count, because the loop below reads that many samples from
        // the pixel.
        ASSERT_EQ(image.colourChannels, row.channels) << row.what;
        EXPECT_EQ(image.width, 16);
        // Every pixel of the file is alike, so one away from the edges stands for them all.
        for (int c = 0; c < row.channels; ++c)
            EXPECT_EQ(image.Sample(7, 9, c)[0], row.expected[static_cast<std::size_t>(c)]) << row.what << " " << c;
    }
}

}  // namespace
