/*
 * Checks how the URL of a cloud picture is found: dates are expanded into a URL pattern, the list
 * of sources is encoded and decoded, and GetCloudSource chooses between a list file and the
 * compiled-in table. The times are fixed UTC values, so the results do not depend on the day or
 * the time zone. Only the last test touches files, after sending the working folders to a
 * directory of its own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "clouds/cloud_source.h"
#include "settings/cache_files.h"
#include "tests/support/working_folders.h"

namespace orbivane {
namespace {

// tm counts years from 1900 and months from 0. timegm reads the fields as UTC, where mktime would
// apply the machine's time zone.
std::time_t Utc(int year, int month, int day, int hour) {
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = hour;
    return timegm(&t);
}

// From 1 March 2013 kind 1 goes back two days to 27 February and then one more, so the name starts
// with 130226. From 3 March two days lead to the 1st, which stays. Kind 2 goes back two days only
// and rounds hour 5 down to 03. An unknown letter, as in >z, is copied as it stands.
TEST(CloudSource, DateExpansion) {
    struct Row {
        std::int32_t kind;
        const char* url;
        std::time_t now;
        const char* expected;
    } rows[] = {
        {3, "x>c>y/>p/>q", Utc(2012, 7, 18, 9), "x2012/7/15"},  // two days back, then one more
        {3, "x>c>y/>m/>d", Utc(2012, 7, 18, 9), "x2012/07/15"},
        {3, "h>h i>i j>j k>k l>l n>n >z>", Utc(2012, 7, 18, 23), "h23 i21 j20 k18 l16 n12 >z>"},
        {1, "u/", Utc(2013, 3, 1, 1), "u/1302261200.gif"},  // 27 February, then the 26th
        {1, "u/", Utc(2013, 3, 3, 1), "u/1303011200.gif"},  // the 1st is not moved back
        {2, "u/", Utc(2013, 3, 1, 5), "u/1302270300.gif"},  // no extra day; hours by threes
        {0, "plain", Utc(2013, 3, 1, 5), "plain"},
    };
    for (const Row& row : rows) {
        CloudSource s;
        s.DateKind = row.kind;
        s.Url = row.url;
        EXPECT_EQ(ExpandCloudUrl(s, row.now), row.expected) << row.url << " kind " << row.kind;
    }
}

TEST(CloudSource, ListFileRoundTripAndRefusals) {
    CloudSources compiled;
    for (int i = 0; i < kCloudSourceCount; ++i) compiled.entries[static_cast<std::size_t>(i)] = CompiledCloudSource(i);
    compiled.entries[3].Valid = false;  // an absent entry
    const std::vector<std::uint8_t> bytes = EncodeCloudList(compiled);
    CloudSources read;
    ASSERT_TRUE(DecodeCloudList(bytes.data(), bytes.size(), read));
    EXPECT_TRUE(read.listLoaded);
    EXPECT_EQ(read.version, 6);
    EXPECT_FALSE(read.entries[3].Valid);
    EXPECT_FALSE(read.entries[10].Valid);
    const CloudSource& six = read.entries[6];
    EXPECT_EQ(six.Name, "GOES-West visible 4 km");
    EXPECT_FLOAT_EQ(six.DiskBottom, 2652.0f);
    EXPECT_FLOAT_EQ(six.LevelLow, 0.6f);
    EXPECT_EQ(six.DateKind, 3);
    EXPECT_EQ(six.SourceClass, 2);
    EXPECT_EQ(six.Url, CompiledCloudSource(6).Url);

    // Damaged lists are refused whole and change nothing.
    std::vector<std::uint8_t> wrongMagic = bytes;
    wrongMagic[3] ^= 1;
    std::vector<std::uint8_t> longUrl = bytes;
    const std::size_t urlLength = 8 + 4 + 4 * 20;  // the first entry's URL length word
    longUrl[urlLength] = 0x7F;
    std::vector<std::uint8_t> truncated(bytes.begin(), bytes.end() - 3);
    // One object serves all three lists, so whatever a refused list left behind would still show
    // after the next.
    CloudSources untouched;
    for (const auto* bad : {&wrongMagic, &longUrl, &truncated}) {
        EXPECT_FALSE(DecodeCloudList(bad->data(), bad->size(), untouched));
        EXPECT_FALSE(untouched.listLoaded);
    }
}

TEST(CloudSource, GetCloudSourcePrefersALoadedListElseTheTable) {
    const std::string folder = ::testing::TempDir() + "orbivane_clouds_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    orbivane::testing::UseWorkingFolders(folder);

    CloudSource s;
    CloudSources none;  // no list file: the compiled-in table
    EXPECT_EQ(GetCloudSource(none, 9, Utc(2012, 7, 18, 9), s), kCloudSourceOk);
    EXPECT_EQ(s.Url, std::string(kCloudServers[1]) + "/xrit/057.0E/MET/2012/7/15/1800/2012_7_15_1800_MET7_2_S1.jpeg");
    EXPECT_EQ(GetCloudSource(none, 10, 0, s), kNoSuchCloudSource);

    // A list file with a wrong magic word leaves the table in use.
    std::ofstream(CachePath("Orbivane URLs v3"), std::ios::binary) << "not a list";
    // Each stage begins with a fresh CloudSources, so no list or failed attempt carries over from
    // the stage before.
    CloudSources wrong;
    EXPECT_EQ(GetCloudSource(wrong, 0, 0, s), kCloudSourceOk);
    EXPECT_FALSE(wrong.listLoaded);

    std::string error;
    ASSERT_TRUE(WriteDefaultList(error)) << error;
    CloudSources loaded;
    EXPECT_EQ(GetCloudSource(loaded, 0, 0, s), kCloudSourceOk);
    EXPECT_TRUE(loaded.listLoaded);
    EXPECT_EQ(s.Name, "GOES-10 infrared 18 km");
    EXPECT_EQ(GetCloudSource(loaded, 11, 0, s), kNoSuchCloudSource) << "absent entries stay absent";

    orbivane::testing::ForgetWorkingFolders();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orbivane
