/*
 * Tests the settings-file codec by building files in memory, decoding them into a PlanetSettings
 * and comparing fields with expected values. Old layouts are assembled word by word with Words,
 * independently of the encoder, so an error shared by the encoder and decoder cannot hide. The
 * decoder overwrites only what a file supplies or an upgrade rule sets, so each case begins from
 * Defaults() and untouched fields keep known values. Round-trip tests go the other way, from
 * WriteSettingsFile or EncodeSettings back through the reader. The remaining cases cover
 * thumbnails, truncated input and refused files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "settings/parameter_table.h"
#include "settings/settings_file.h"
#include "tests/support/old_settings_file.h"

namespace orbivane {
namespace {

using testing::Common;
using testing::Words;

PlanetSettings Defaults() {
    PlanetSettings s;
    // Zeroing the whole struct first also clears its padding bytes, which the whole-struct memcmp
    // checks in the last test compare along with the fields.
    std::memset(&s, 0, sizeof s);
    ResetSettings(s);
    return s;
}

// Runs a normal, not thumbnail-only, decode of an in-memory file. A thumbnail is requested exactly
// when the caller passes somewhere to put it, so the flag and the pointer cannot disagree.
SettingsReadResult Decode(const Words& w, PlanetSettings& s, SettingsThumbnail* t = nullptr) {
    return DecodeSettings(w.bytes.data(), w.bytes.size(), s, false, t != nullptr, t);
}

TEST(SettingsFile, VersionFortyRoundTrip) {
    PlanetSettings s = Defaults();
    // Every scripted field gets a value different from its default.
    int n = 0;
    // n counts from 1 and goes into most values, so neighbouring fields differ and two swapped
    // fields show up as a mismatch. For n = 5 a colour channel gets 5885, a float -0.25, a switch
    // 15 and an ordinary integer 22.
    for (const ParameterSpec& spec : kParameters) {
        ++n;
        switch (spec.kind) {
            case ParamKind::ColourChannel: SetChannelField(s, spec, static_cast<std::uint16_t>(1000 + 977 * n)); break;
            // The remainder keeps the value between -0.3 and 0.59 however long the table grows, so
            // negative numbers are covered too.
            case ParamKind::Float: SetFloatField(s, spec, 0.01f * static_cast<float>(n % 90) - 0.3f); break;
            case ParamKind::Enumeration: SetIntegerField(s, spec, 12); break;
            default: SetIntegerField(s, spec, 3 * n + (spec.kind == ParamKind::Switch ? 0 : 7)); break;
        }
    }
    // These assignments must follow the loop, since they replace whatever it gave the same fields.
    // The spare fields are set and compared by hand, apart from the table-driven checks.
    s.RealClouds = 1;
    s.LunarClimate = 1;
    s.SpareLevel1 = 17;
    s.SpareLevel2 = 13;
    s.SpareColour = Rgb16{1, 2, 3};
    s.CentreX = 0.3f;
    s.CentreY = 0.71f;
    SettingsThumbnail thumbnail;
    thumbnail.present = true;
    thumbnail.width = 20;
    thumbnail.height = 16;
    // Only the JPEG start and end markers: the test compares bytes and never decodes a picture, so
    // four bytes are enough.
    thumbnail.bytes = {0xFF, 0xD8, 0xFF, 0xD9};
    // The process id keeps two test processes running at once from writing the same file.
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-round.q1q";
    ASSERT_EQ(WriteSettingsFile(path, s, &thumbnail), kFileOk);

    // Starting from defaults rather than a copy of s means a field the reader skips keeps its
    // default and fails the comparison below.
    PlanetSettings back = Defaults();
    SettingsThumbnail got;
    const SettingsReadResult r = ReadSettingsFile(path, back, false, true, &got);
    ASSERT_EQ(r.status, kFileOk);
    EXPECT_EQ(r.version, 40);
    for (const ParameterSpec& spec : kParameters) {
        switch (spec.kind) {
            case ParamKind::ColourChannel:
                EXPECT_EQ(GetChannelField(back, spec), GetChannelField(s, spec)) << spec.name;
                break;
            case ParamKind::Float:
                // The tolerance follows the scale of the stored words: half a hundredth for keys
                // below "0057", one 65536th from there on. Keys are compared as text, character by
                // character.
                EXPECT_NEAR(GetFloatField(back, spec), GetFloatField(s, spec),
                            std::string(spec.key) >= "0057" ? 1.0 / 65536 : 0.005)
                    << spec.name;
                break;
            default: EXPECT_EQ(GetIntegerField(back, spec), GetIntegerField(s, spec)) << spec.name; break;
        }
    }
    EXPECT_EQ(back.SpareLevel1, 17);
    EXPECT_EQ(back.SpareLevel2, 13);
    EXPECT_EQ(back.SpareColour.blue, 3);
    EXPECT_TRUE(r.thumbnailFound);
    EXPECT_EQ(got.width, 20);
    EXPECT_EQ(got.bytes, thumbnail.bytes);

    // Opened positioned at the end, so tellg gives the file's size in bytes.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    // 75 words are the 72 fixed ones plus the thumbnail's width, height and byte count. The total
    // is 300 + 4 + 40 = 344 bytes.
    EXPECT_EQ(static_cast<std::size_t>(f.tellg()), 75u * 4u + 4u + 10u * 4u)
        << "72 words, the thumbnail header and its bytes, then the exact values: tag, count and eight values";
    f.close();
    std::remove(path.c_str());
}

TEST(SettingsFile, OldVersionsAreUpgraded) {
    {  // Version 1: no words after the cloud colours.
        PlanetSettings s = Defaults();
        Words w = Common(1);
        ASSERT_EQ(Decode(w, s).status, kFileOk);
        // Common() stores 20 here, which loads as 100 - 20 = 80.
        EXPECT_EQ(s.Desert, 80);             // inverted
        // The file does hold a cloud colour, with red 60000, but the upgrade replaces it with the
        // land colour's red, 1000.
        EXPECT_EQ(s.CloudColour.red, 1000);  // v < 7: the land colour
        EXPECT_EQ(s.Ice, 100);
        // The file stores 44 as its eleventh level, so 50 proves that the stored value is
        // replaced.
        EXPECT_EQ(s.AirBrightness, 50);
        EXPECT_EQ(s.OutputMode, 1);
        // Stored as 45, and the crater count below as 12: both are read and then overridden
        // because the version is too old.
        EXPECT_EQ(s.LandComplexity, 57);
        EXPECT_EQ(s.CraterCount, 0);
        EXPECT_EQ(s.Cities, 0);
        EXPECT_EQ(s.AirDepth, 100);                 // round(30 / 0.3)
        // Neither texture is in this file. CloudTexture stands at 50, so the result is 25.
        EXPECT_EQ(s.LandTexture, (50 * 50) / 100);  // 50, then CloudTexture x 50 / 100
    }
    {  // Version 7: through Ice and CloudTexture, no directions.
        PlanetSettings s = Defaults();
        Words w = Common(7);
        // After the spare colour come LandTexture 22, CloudCoverage 33, RealLuna 0, OutputMode 11,
        // a constant 1, Cities 44, CloudViscosity 55, LunarClimate 1, Ice 66 and CloudTexture 77.
        w.Colour(5, 6, 7) << 22 << 33 << 0 << 11 << 1 << 44 << 55 << 1 << 66 << 77;
        ASSERT_EQ(Decode(w, s).status, kFileOk);
        EXPECT_EQ(s.RealLuna, 1);    // v < 11: + 1
        EXPECT_EQ(s.OutputMode, 2);  // v < 32: 11 gives 2, others 1
        EXPECT_EQ(s.Ice, 66);
        // 100 - 77 = 23. The inversion has to happen before the land texture is scaled, because
        // the check below uses 23 and not 77.
        EXPECT_EQ(s.CloudTexture, 23);  // v <= 12: inverted
        // The format holds two cloud colours in a row, here with reds 111 and 60000, and the
        // second is the one loaded.
        EXPECT_EQ(s.CloudColour.red, 60000);
        // The stored 22 is dropped in favour of 50, then scaled: 50 * 23 / 100 = 11 in integer
        // arithmetic.
        EXPECT_EQ(s.LandTexture, 50 * 23 / 100);
    }
    {  // Version 14: the example of the format's notes.
        PlanetSettings s = Defaults();
        Words w = testing::Version14();
        ASSERT_EQ(Decode(w, s).status, kFileOk);
        EXPECT_EQ(s.Desert, 80);
        EXPECT_EQ(s.LandComplexity, 57);
        EXPECT_EQ(s.CraterCount, 0);
        EXPECT_EQ(s.Cities, 0);
        EXPECT_EQ(s.AirDepth, 100);
        EXPECT_EQ(s.CloudTexture, 77);
        // Integer division truncates 38.5 to 38.
        EXPECT_EQ(s.LandTexture, (77 * 50) / 100);
        // Directions are stored as hundredths, so the word -50 becomes -0.5.
        EXPECT_FLOAT_EQ(s.LightDirection[1], -0.5f);
        EXPECT_FLOAT_EQ(s.AxisDirection[1], -1.0f);
        EXPECT_EQ(s.RandomSeed, 1234);
        EXPECT_EQ(s.CloudCoriolis, 88);
        EXPECT_EQ(s.OutputMode, 2);  // 11 in a file before version 32
        // Stored as 1 and left alone: the + 1 applies only before version 11.
        EXPECT_EQ(s.RealLuna, 1);
    }
    {  // Version 22 with an old raw thumbnail of 64 x 64, then version-23 words are absent.
        PlanetSettings s = Defaults();
        // The old thumbnail is a flag of 1, the side 64, a status word of 5 and then 64 * 64 * 3 =
        // 12288 raw bytes. It sits after the ice colour.
        Words w = testing::Version22WithRawThumbnail();
        SettingsThumbnail t;
        const SettingsReadResult r = Decode(w, s, &t);
        ASSERT_EQ(r.status, kFileOk);
        EXPECT_TRUE(r.thumbnailFound);
        EXPECT_TRUE(t.raw);
        EXPECT_EQ(t.width, 64);
        EXPECT_EQ(t.bytes.size(), 64u * 64u * 3u);
        EXPECT_EQ(r.oldSlotStatus, 5);
        EXPECT_EQ(s.DownloadedClouds, 3);
        EXPECT_EQ(s.IceColour.blue, 600);
        EXPECT_EQ(s.LandComplexity, 45);  // v >= 19 keeps it
        EXPECT_EQ(s.CraterCount, 12);     // v >= 20 keeps it
        EXPECT_EQ(s.OutputMode, 1);       // 3 in a file before version 32
        // The file ends after the thumbnail, before any city colour, so the default must survive.
        EXPECT_EQ(s.CityColour.red, Defaults().CityColour.red);
    }
    {  // Version 31: mode 11 loads as 2, any other as 1; the centre is read.
        for (auto [stored, loaded] : {std::pair{11, 2}, std::pair{5, 1}}) {
            PlanetSettings s = Defaults();
            Words w = Common(31);
            w.Colour(5, 6, 7) << 22 << 33 << 1 << stored << 1 << 44 << 55 << 1 << 66 << 77;
            w << 50 << -50 << 27 << 0 << -100 << 0 << 1234 << 88 << 1 << 3;
            // The closing 0 says there is no old raw thumbnail, so its side and status words are
            // absent and the city colour follows at once.
            w.Colour(100, 200, 300).Colour(400, 500, 600) << 0;
            w.Colour(9, 8, 7) << 16384 << 49152;
            ASSERT_EQ(Decode(w, s).status, kFileOk);
            EXPECT_EQ(s.OutputMode, loaded);
            // The centre is stored in 65536ths: 16384 / 65536 = 0.25 and 49152 / 65536 = 0.75.
            EXPECT_FLOAT_EQ(s.CentreX, 0.25f);
            EXPECT_FLOAT_EQ(s.CentreY, 0.75f);
            EXPECT_EQ(s.CityColour.blue, 7);
            EXPECT_EQ(s.LandColour.red, 1000);  // only version 30 replaces the land colour
        }
    }
}

// A complete file of any version, built from the format's notes: each group
// of words appears from the version that introduced it. With cutAfterLight the
// file ends after the light direction (the words of versions 8 and later).
Words FileOfVersion(std::int32_t v, bool cutAfterLight = false) {
    // The appends below must stay in file order, because words carry no labels and a reader knows
    // them only by position. RealLuna is stored as 0 so that the + 1 of old versions is visible as
    // 1.
    Words w = Common(v);
    if (v >= 2) w.Colour(5, 6, 7) << 44 << 33 << 0;  // SpareColour, LandTexture, CloudCoverage, RealLuna
    if (v >= 3) w << 11 << 1;                        // OutputMode, a constant
    if (v >= 4) w << 9 << 55 << 0;                   // Cities, CloudViscosity, LunarClimate
    if (v >= 5) w << 66 << 77;                       // Ice, CloudTexture
    if (v >= 8) w << 50 << -50 << 27;                // light
    // Needed for the version 8 and 9 rows: later rules rewrite LandTexture when the file is
    // complete, which would hide the rule under test.
    if (cutAfterLight) return w;
    if (v >= 8) w << 0 << -100 << 0;                             // axis
    if (v >= 12) w << 1234;                                      // RandomSeed
    if (v >= 14) w << 88;                                        // CloudCoriolis
    if (v >= 16) w << 1;                                         // a constant
    if (v >= 17) w << 3;                                         // DownloadedClouds
    if (v >= 18) w.Colour(100, 200, 300).Colour(400, 500, 600);  // desert, ice
    if (v >= 22) w << 0;                                         // no old thumbnail
    if (v >= 23) w.Colour(9, 8, 7);                              // city
    if (v >= 30) w << 16384 << 49152;                            // centre
    if (v >= 40) w << 0;                                         // no JPEG thumbnail
    return w;
}

// Every upgrade rule at its boundaries: the last version it applies to and the first it does not.
TEST(SettingsFile, UpgradeRulesAtTheirVersionBoundaries) {
    // Each row decodes one generated file and looks at one field. LandTexture, stored as 44, shows
    // the rules combining: version 20 gives 50 * 77 / 100 = 38, version 21 gives 44 * 77 / 100 =
    // 33, and version 25 keeps 44.
    struct Row {
        const char* rule;
        std::int32_t version;
        bool cutAfterLight;
        // Lambdas without captures convert to this plain function pointer. Colour channels are
        // widened to std::int32_t so that all rows share one return type.
        std::int32_t (*field)(const PlanetSettings&);
        std::int32_t expected;
    } rows[] = {
        {"desert inverted", 14, false, [](const PlanetSettings& s) { return s.Desert; }, 80},
        {"desert inverted", 15, false, [](const PlanetSettings& s) { return s.Desert; }, 20},
        {"real luna + 1 (not read)", 1, false, [](const PlanetSettings& s) { return s.RealLuna; }, 0},
        {"real luna + 1", 2, false, [](const PlanetSettings& s) { return s.RealLuna; }, 1},
        {"real luna + 1", 10, false, [](const PlanetSettings& s) { return s.RealLuna; }, 1},
        {"real luna + 1", 11, false, [](const PlanetSettings& s) { return s.RealLuna; }, 0},
        {"mode 11 gives 2", 31, false, [](const PlanetSettings& s) { return s.OutputMode; }, 2},
        {"mode 11 gives 2", 32, false, [](const PlanetSettings& s) { return s.OutputMode; }, 11},
        {"cloud texture inverted (not read)", 4, false, [](const PlanetSettings& s) { return s.CloudTexture; }, 50},
        {"cloud texture inverted", 5, false, [](const PlanetSettings& s) { return s.CloudTexture; }, 23},
        {"cloud texture inverted", 12, false, [](const PlanetSettings& s) { return s.CloudTexture; }, 23},
        {"cloud texture inverted", 13, false, [](const PlanetSettings& s) { return s.CloudTexture; }, 77},
        {"clouds take the land colour", 6, false,
         [](const PlanetSettings& s) { return std::int32_t{s.CloudColour.red}; }, 1000},
        {"clouds take the land colour", 7, false,
         [](const PlanetSettings& s) { return std::int32_t{s.CloudColour.red}; }, 60000},
        {"ice 100", 6, false, [](const PlanetSettings& s) { return s.Ice; }, 100},
        {"ice 100", 7, false, [](const PlanetSettings& s) { return s.Ice; }, 66},
        // Cut short after the light, the later rules do not run: only the one of versions before 9 shows.
        {"no land texture", 8, true, [](const PlanetSettings& s) { return s.LandTexture; }, 0},
        {"no land texture", 9, true, [](const PlanetSettings& s) { return s.LandTexture; }, 44},
        {"complexity 57", 18, false, [](const PlanetSettings& s) { return s.LandComplexity; }, 57},
        {"complexity 57", 19, false, [](const PlanetSettings& s) { return s.LandComplexity; }, 45},
        {"no craters", 19, false, [](const PlanetSettings& s) { return s.CraterCount; }, 0},
        {"no craters", 20, false, [](const PlanetSettings& s) { return s.CraterCount; }, 12},
        {"land texture 50, then scaled", 20, false, [](const PlanetSettings& s) { return s.LandTexture; },
         50 * 77 / 100},
        {"land texture 50, then scaled", 21, false, [](const PlanetSettings& s) { return s.LandTexture; },
         44 * 77 / 100},
        {"no cities", 23, false, [](const PlanetSettings& s) { return s.Cities; }, 0},
        {"no cities", 24, false, [](const PlanetSettings& s) { return s.Cities; }, 9},
        {"air depth / 0.3", 23, false, [](const PlanetSettings& s) { return s.AirDepth; }, 100},
        {"air depth / 0.3", 24, false, [](const PlanetSettings& s) { return s.AirDepth; }, 30},
        {"land texture scaled by cloud texture", 24, false, [](const PlanetSettings& s) { return s.LandTexture; },
         44 * 77 / 100},
        {"land texture scaled by cloud texture", 25, false, [](const PlanetSettings& s) { return s.LandTexture; }, 44},
        {"green land of version 30", 29, false,
         [](const PlanetSettings& s) { return std::int32_t{s.LandColour.green}; }, 2000},
        {"green land of version 30", 30, false,
         [](const PlanetSettings& s) { return std::int32_t{s.LandColour.green}; }, 15420},
        {"green land of version 30", 31, false,
         [](const PlanetSettings& s) { return std::int32_t{s.LandColour.green}; }, 2000},
    };
    for (const Row& row : rows) {
        // Fresh settings for each row, so that nothing loaded from one version leaks into the
        // next.
        PlanetSettings s = Defaults();
        ASSERT_EQ(Decode(FileOfVersion(row.version, row.cutAfterLight), s).status, kFileOk);
        EXPECT_EQ(row.field(s), row.expected) << row.rule << ", version " << row.version;
    }
}

// Builds a version-40 file whose thumbnail header claims width 300, height 20 and count bytes. The
// header is written even when present is 0, so words then follow a flag that announces nothing.
Words VersionForty(std::int32_t present, std::int32_t count) {
    Words w = Common(40);
    w.Colour(5, 6, 7) << 22 << 33 << 1 << 13 << 1 << 44 << 55 << 1 << 66 << 77;
    w << 50 << -50 << 27 << 0 << -100 << 0 << 1234 << 88 << 1 << 3;
    w.Colour(100, 200, 300).Colour(400, 500, 600) << 0;
    w.Colour(9, 8, 7) << 16384 << 49152 << present << 300 << 20 << count;
    // A negative count would become a huge std::size_t, so it is raised to 0 first.
    w.Raw(static_cast<std::size_t>(std::max(count, 0)), 0xAB);
    return w;
}

TEST(SettingsFile, JpegThumbnailBlock) {
    struct Row {
        std::int32_t present, count;
        // Only a flag of exactly 1 with an acceptable count yields a thumbnail. A flag of 2 is
        // refused, and so are 49153 bytes although they are all in the file.
        bool found;
    } rows[] = {{1, 100, true}, {2, 100, false}, {1, 49153, false}, {0, 0, false}};
    for (const Row& row : rows) {
        PlanetSettings s = Defaults();
        SettingsThumbnail t;
        const SettingsReadResult r = Decode(VersionForty(row.present, row.count), s, &t);
        // A refused thumbnail is not an error of the file: the status stays kFileOk and the
        // settings before it are loaded, as the OutputMode check shows.
        ASSERT_EQ(r.status, kFileOk);
        EXPECT_EQ(r.thumbnailFound, row.found) << row.present << "," << row.count;
        EXPECT_EQ(s.OutputMode, 13);
        if (row.found) {
            // The header says 300, so only the width is changed; the height of 20 is kept.
            EXPECT_EQ(t.width, 128);  // clamped
            EXPECT_EQ(t.height, 20);
            EXPECT_EQ(t.bytes.size(), 100u);
        }
    }
}

// The version-40 words as the format defines them, built word by word: what
// every reader of the format reads, whatever comes after them.
Words FortyWordsOf(const PlanetSettings& s) {
    const auto colour = [](Words& w, const Rgb16& c) { w.Colour(c.red, c.green, c.blue); };
    // Rounds to the nearest hundredth, halves away from zero: -0.6812345 becomes -68.
    const auto hundredths = [](float v) { return static_cast<std::int32_t>(std::lround(v * 100.0)); };
    Words w;
    // Appends 71 words in all and stops before the JPEG thumbnail flag, word 72, which the caller
    // adds to suit its case.
    w << 40;
    colour(w, s.LandColour), colour(w, s.AirColour), colour(w, s.SeaColour);
    // The same twenty levels, in the same order, as Common() writes with fixed numbers; the two
    // lists must stay in step.
    for (std::int32_t v :
         {s.AirDepth,  s.CloudHeight, s.CloudShadows, s.Sunset,        s.PlanetSize, s.LandComplexity, s.SpareLevel1,
          s.StormSize, s.StormCount,  s.StormSwirl,   s.AirBrightness, s.RealClouds, s.Backlighting,   s.SeaLevel,
          s.Desert,    s.CraterCount, s.CraterSize,   s.CraterTexture, s.CloudEdges, s.SpareLevel2})
        w << v;
    // The cloud colour goes out twice on purpose, since the format has two places for it.
    colour(w, s.CloudColour), colour(w, s.CloudColour), colour(w, s.SpareColour);
    w << s.LandTexture << s.CloudCoverage << s.RealLuna << s.OutputMode << 1 << s.Cities << s.CloudViscosity
      << s.LunarClimate << s.Ice << s.CloudTexture;
    for (float v : s.LightDirection) w << hundredths(v);
    for (float v : s.AxisDirection) w << hundredths(v);
    w << s.RandomSeed << s.CloudCoriolis << 1 << s.DownloadedClouds;
    colour(w, s.DesertColour), colour(w, s.IceColour);
    // The flag of the old raw thumbnail, written as 0 so that the city colour follows directly.
    w << 0;
    colour(w, s.CityColour);
    w << static_cast<std::int32_t>(std::lround(s.CentreX * 65536.0))
      << static_cast<std::int32_t>(std::lround(s.CentreY * 65536.0));
    return w;
}

TEST(SettingsFile, ExactValuesFollowTheUnchangedWords) {
    PlanetSettings s = Defaults();
    // Values with more digits than a hundredth can hold, so the words alone cannot reproduce them
    // and an exact result must come from the block.
    const float light[3] = {-0.6812345f, -0.6798765f, 0.27422f}, axis[3] = {0.0123f, -0.99992f, 0.0049f};
    std::memcpy(s.LightDirection, light, sizeof light);
    std::memcpy(s.AxisDirection, axis, sizeof axis);
    s.CentreX = 0.30000114f;
    s.CentreY = 0.7123456f;
    SettingsThumbnail thumbnail;
    thumbnail.present = true;
    thumbnail.width = thumbnail.height = 16;
    thumbnail.bytes = {0xFF, 0xD8, 0xFF, 0xD9};
    for (const bool withThumbnail : {false, true}) {
        SCOPED_TRACE(withThumbnail ? "with a thumbnail" : "without a thumbnail");
        const std::vector<std::uint8_t> file = EncodeSettings(s, withThumbnail ? &thumbnail : nullptr);
        // The words every reader reads, then the thumbnail, then the block: a tag, a count and eight values.
        Words words = FortyWordsOf(s);
        // The four words are flag, width, height and byte count. C++17 evaluates the object of a
        // call before its arguments, so words.bytes.end() is taken after these appends and is not
        // left dangling by a reallocation.
        if (withThumbnail)
            (words << 1 << 16 << 16 << 4)
                .bytes.insert(words.bytes.end(), thumbnail.bytes.begin(), thumbnail.bytes.end());
        else
            words << 0;
        // 40 bytes are ten words: tag, count, three light, three axis and two centre values. This
        // must hold before the std::equal below, which would otherwise read past a shorter file.
        ASSERT_EQ(file.size(), words.bytes.size() + 40u);
        EXPECT_TRUE(std::equal(words.bytes.begin(), words.bytes.end(), file.begin())) << "the version-40 words changed";

        // A reader of the words alone (here: the words without the block) gets them to 1/100 and 1/65536.
        PlanetSettings old = Defaults();
        ASSERT_EQ(Decode(words, old).status, kFileOk);
        EXPECT_EQ(old.LightDirection[2], 0.27f);
        // 0.30000114 * 65536 is about 19660.87, which is stored as 19661.
        EXPECT_EQ(old.CentreX, static_cast<float>(19661 / 65536.0));

        // Ours reads back every bit.
        PlanetSettings back = Defaults();
        ASSERT_EQ(DecodeSettings(file.data(), file.size(), back, false, false, nullptr).status, kFileOk);
        // Compared as bytes, because float equality would not tell 0.0 from -0.0.
        EXPECT_EQ(std::memcmp(back.LightDirection, light, sizeof light), 0);
        EXPECT_EQ(std::memcmp(back.AxisDirection, axis, sizeof axis), 0);
        EXPECT_EQ(back.CentreX, s.CentreX);
        EXPECT_EQ(back.CentreY, s.CentreY);
    }

    // Where the words and the block disagree, or the block is not one, the words win.
    const std::vector<std::uint8_t> file = EncodeSettings(s, nullptr);
    // The block is always the last 40 bytes. Words are big-endian, so lightX + 3 is the low byte
    // of light x's word and block + 7 the low byte of the block's count.
    const std::size_t block = file.size() - 40, lightX = 49 * 4;  // word 50 is light x
    struct Row {
        const char* what;
        std::size_t at;  // the byte changed, or the length cut to
        bool cut;
        // Expected results, either the exact value from the block or the rounded word. Adding 1 to
        // the low byte turns light x from -68 to -67, so x falls back to -0.67 while y, whose word
        // still agrees, stays exact. Cutting at block + 12 leaves tag, count and one value, so
        // only x is exact.
        float lightX, lightY;
    } rows[] = {
        {"light x's word rewritten by another program", lightX + 3, false, -0.67f, light[1]},
        {"another tag", block + 1, false, -0.68f, -0.68f},
        {"a count too small for the values", block + 7, false, -0.68f, -0.68f},
        {"the block cut after its first value", block + 12, true, light[0], -0.68f},
        {"the block cut in its tag", block + 2, true, -0.68f, -0.68f},
    };
    for (const Row& row : rows) {
        // A new copy for each row, so that damage does not add up.
        std::vector<std::uint8_t> changed = file;
        if (row.cut)
            changed.resize(row.at);
        else
            changed[row.at] = row.at == block + 7 ? 3 : static_cast<std::uint8_t>(changed[row.at] + 1);
        PlanetSettings back = Defaults();
        ASSERT_EQ(DecodeSettings(changed.data(), changed.size(), back, false, false, nullptr).status, kFileOk);
        EXPECT_EQ(back.LightDirection[0], row.lightX) << row.what;
        EXPECT_EQ(back.LightDirection[1], row.lightY) << row.what;
    }
}

TEST(SettingsFile, ThumbnailOnlyShortAndForeignFiles) {
    // A thumbnail-only read of a version-10 file changes nothing.
    PlanetSettings s = Defaults();
    // Differs from the 80 that a full read would load (20 inverted), so a thumbnail-only read that
    // touched the settings would be noticed.
    s.Desert = 61;
    const PlanetSettings before = s;
    Words w10 = Common(10);
    // The words run through the axis direction, where a version-10 file ends; the random seed
    // arrives with version 12.
    w10.Colour(5, 6, 7) << 22 << 33 << 1 << 11 << 1 << 44 << 55 << 1 << 66 << 77 << 50 << -50 << 27 << 0 << -100 << 0;
    const SettingsReadResult r = DecodeSettings(w10.bytes.data(), w10.bytes.size(), s, true, true, nullptr);
    EXPECT_EQ(r.status, kFileOk);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);

    // A file cut short keeps the fields it lacks.
    Words full = VersionForty(0, 0);
    // Two whole words, twenty words and half of the next, and 49 words, which stops just before
    // the light direction. All end before RandomSeed (word 56), CloudCoriolis (57) and CityColour
    // (67 to 69), the fields checked below.
    for (std::size_t cut : {std::size_t{8}, std::size_t{4 * 20 + 2}, std::size_t{4 * 49}}) {
        PlanetSettings t = Defaults();
        t.CityColour = Rgb16{1, 2, 3};
        t.RandomSeed = 999;
        DecodeSettings(full.bytes.data(), cut, t, false, false, nullptr);
        EXPECT_EQ(t.RandomSeed, 999) << cut;
        EXPECT_EQ(t.CityColour.green, 2) << cut;
        EXPECT_EQ(t.CloudCoriolis, 100) << cut;
    }

    // A PNG renamed .q1q is refused and changes nothing.
    const std::string png = ::testing::TempDir() + std::to_string(getpid()) + "-renamed.q1q";
    {
        // The inner scope closes the stream, which flushes the bytes to disk before the reader
        // opens the file.
        std::ofstream f(png, std::ios::binary);
        // Twelve bytes, enough for a whole first word. Read as a big-endian version number,
        // 0x89504E47 is negative as a signed value and far outside the accepted range.
        const unsigned char header[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
        f.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    PlanetSettings u = Defaults();
    const PlanetSettings untouched = u;
    EXPECT_EQ(ReadSettingsFile(png, u, false).status, kNotSettingsFile);
    EXPECT_EQ(std::memcmp(&u, &untouched, sizeof u), 0);
    EXPECT_EQ(ReadSettingsFile(::testing::TempDir() + "missing.q1q", u, false).status, kFileOpenError);
    // 0 and 41 lie just outside versions 1 and 40, which other tests load. Three more words
    // follow, so the refusal does not come from a file with nothing after its version.
    for (std::int32_t bad : {0, 41, -1}) {
        Words w;
        w << bad << 1 << 2 << 3;
        EXPECT_EQ(Decode(w, u).status, kNotSettingsFile) << bad;
    }
    // The parent folder does not exist, so the file cannot be created and the writer must report
    // that it failed to open it.
    EXPECT_EQ(WriteSettingsFile("/nonexistent-folder/x.q1q", u), kFileOpenError);
    std::remove(png.c_str());
}

}  // namespace
}  // namespace orbivane
