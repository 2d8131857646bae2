/*
 * Checks exported bytes at three levels: whole PSD files, PackBits rows and IPTC records. The file
 * tests write into a temporary folder named after the process, feed the writer from a renderer
 * with known pixels, then read the file back and look at fixed offsets and block names. The
 * failure test starts from an existing file that three refused exports must leave as it was. The
 * PackBits and IPTC tests work in memory alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "export/iptc_record.h"
#include "export/pack_bits.h"
#include "export/psd_writer.h"
#include "tests/support/slurp.h"

namespace orbivane {
namespace {

using testing::Slurp;

// Reads four bytes with the highest first, so 00 00 00 05 gives 5. The cast to unsigned char keeps
// a byte of 0x80 or more from being sign-extended over the bits already gathered. The caller must
// leave four bytes after the offset.
std::uint32_t WordAt(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// Layers of one flat colour per layer, so every sample is known.
PsdLayerRenderer FlatLayers(const PsdJob& job, std::vector<int>* rendered = nullptr) {
    // The job is copied into the renderer, but the list is held by pointer and must outlive it.
    return [job, rendered](int index, std::int32_t, std::vector<std::uint8_t>& pixels, std::string&) {
        if (rendered) rendered->push_back(index);
        const std::size_t b = static_cast<std::size_t>(job.bytesPerChannel);
        pixels.assign(static_cast<std::size_t>(job.width * job.height) * 4u * b, 0);
        // Sets just the last byte of a sample: with two bytes per channel, layer 3 is stored as 00
        // 03.
        for (std::size_t i = 0; i < pixels.size(); i += b) pixels[i + b - 1] = static_cast<std::uint8_t>(index);
        return true;
    };
}

TEST(PsdWriter, SectionsAtEveryDepth) {
    const std::string folder = ::testing::TempDir() + "orbivane_psd_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    struct Row {
        int bytes;
        std::uint16_t channels;
        std::uint32_t colourModeLength;
        const char* layerBlock;  // the tagged block that holds the layers, or none
    } rows[] = {{1, 3, 0, nullptr}, {2, 4, 0, "8BIMLr16"}, {4, 3, 74, "8BIMLr32"}};
    for (const Row& row : rows) {
        PsdJob job;
        job.width = 5;
        job.height = 3;
        job.bytesPerChannel = row.bytes;
        job.realClouds = true;
        job.outputMode = 4;
        job.dateCreated = "20261213";
        // The three depths share one path, so the second and third exports also replace a file
        // that is already there.
        const std::string path = folder + "/layers.psd";
        std::vector<int> rendered;
        std::string error;
        ASSERT_TRUE(WritePsd(path, job, FlatLayers(job, &rendered), nullptr, error)) << error;
        EXPECT_EQ(rendered, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})) << "one layer at a time, in order";
        const std::string file = Slurp(path);
        // The explicit length of 6 is needed because the literal holds a zero byte, where a plain
        // C string would end.
        ASSERT_EQ(file.substr(0, 6), std::string("8BPS\0\1", 6));
        // Compares the low byte of the two-byte channel count at 12. Height follows at 14 and
        // width at 18; the sides differ, 3 and 5, so swapping them would show.
        EXPECT_EQ(static_cast<unsigned char>(file[13]), row.channels);
        EXPECT_EQ(WordAt(file, 14), 3u);
        EXPECT_EQ(WordAt(file, 18), 5u);
        EXPECT_EQ(static_cast<unsigned char>(file[23]), 8 * row.bytes);
        EXPECT_EQ(WordAt(file, 26), row.colourModeLength);
        // The IPTC record carries the render's keywords.
        EXPECT_NE(file.find("realclouds"), std::string::npos);
        EXPECT_NE(file.find("map color"), std::string::npos);
        EXPECT_EQ(file.find("high dynamic range") != std::string::npos, row.bytes == 4);
        if (row.layerBlock) {
            const std::size_t block = file.find(row.layerBlock);
            ASSERT_NE(block, std::string::npos);
            // The signature and key take eight bytes, so the block's length word starts at offset
            // 8.
            EXPECT_EQ(WordAt(file, block + 8) % 4, 0u) << "tagged blocks are padded to four bytes";
            EXPECT_EQ(file.find("8BIMLMsk") != std::string::npos, row.bytes == 4);
        }
        for (int index = 1; index <= kPsdLayerCount; ++index)
            EXPECT_NE(file.find(PsdLayerName(index)), std::string::npos) << index;
    }
    std::filesystem::remove_all(folder);
}

TEST(PsdWriter, AFailedOrCancelledExportKeepsTheOldFile) {
    const std::string folder = ::testing::TempDir() + "orbivane_psd_keep_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/kept.psd";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // first export starts.
    std::ofstream(path) << "precious";
    PsdJob job;
    job.width = 4;
    job.height = 4;
    std::string error;
    const PsdLayerRenderer failsAtFour = [&](int index, std::int32_t mode, std::vector<std::uint8_t>& pixels,
                                             std::string& why) {
        // The comma expression stores the reason first and then returns false. Layers 1 to 3
        // succeed, so the failure comes when rendering is already under way.
        if (index == 4) return why = "no memory", false;
        return FlatLayers(job)(index, mode, pixels, why);
    };
    EXPECT_FALSE(WritePsd(path, job, failsAtFour, nullptr, error));
    // The progress callback asks for a stop by returning false, here from 50 percent on.
    EXPECT_FALSE(WritePsd(
        path, job, FlatLayers(job), [](int percent) { return percent < 50; }, error));
    EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
    // This change stays last because the two earlier attempts need a width that is accepted.
    job.width = kPsdMostSide + 1;
    EXPECT_FALSE(WritePsd(path, job, FlatLayers(job), nullptr, error));
    EXPECT_EQ(Slurp(path), "precious");
    // Counts what the three attempts left behind; the kept file is the one entry allowed.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left";
    std::filesystem::remove_all(folder);
}

// Rows that meet PackBits' edges unpack to themselves, and runs shrink.
TEST(PackBits, RowsRoundTripAtEveryEdge) {
    const auto unpack = [](const std::vector<std::uint8_t>& packed) {
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < packed.size();) {
            // The header is signed. From 0 to 127 it announces header + 1 literal bytes, so 01 05
            // 06 gives 5, 6. From -1 to -127 it repeats the next byte 1 - header times, so FE 05
            // gives 5, 5, 5. The value -128 is skipped and yields nothing.
            const int header = static_cast<std::int8_t>(packed[i++]);
            if (header >= 0) {
                out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                           packed.begin() + static_cast<std::ptrdiff_t>(i) + header + 1);
                i += static_cast<std::size_t>(header) + 1;
            } else if (header != -128) {
                out.insert(out.end(), static_cast<std::size_t>(1 - header), packed[i++]);
            }
        }
        return out;
    };
    const auto runs = [](std::initializer_list<std::pair<int, int>> parts) {
        std::vector<std::uint8_t> row;
        for (const auto& [count, value] : parts)
            row.insert(row.end(), static_cast<std::size_t>(count), static_cast<std::uint8_t>(value));
        return row;
    };
    std::vector<std::uint8_t> ramp(300);
    // Neighbours differ by 7 modulo 256, so the ramp holds no run and its 300 bytes must be split
    // into several literal packets.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 7);
    // The lengths 128, 129 and 130 lie around the longest packet, and the mixed rows put short
    // runs before, between and after literals.
    const std::vector<std::vector<std::uint8_t>> rows = {{},
                                                         {5},
                                                         {5, 5},
                                                         {5, 6},
                                                         {5, 5, 5},
                                                         runs({{128, 1}}),
                                                         runs({{129, 1}}),
                                                         runs({{130, 1}}),
                                                         runs({{1, 2}, {2, 3}, {1, 4}}),
                                                         runs({{2, 3}, {1, 4}, {2, 3}}),
                                                         runs({{127, 0}, {1, 9}, {256, 0}}),
                                                         ramp,
                                                         runs({{3, 1}, {1, 2}, {3, 1}})};
    for (const std::vector<std::uint8_t>& row : rows) {
        std::vector<std::uint8_t> packed;
        PackBits(row.data(), row.size(), packed);
        EXPECT_EQ(unpack(packed), row) << row.size();
        // The bound allows one header per 128 bytes or part of them: 300 bytes may grow to 303,
        // and an empty row must stay empty.
        EXPECT_LE(packed.size(), row.size() + (row.size() + 127) / 128);
    }
    std::vector<std::uint8_t> packed;
    const std::vector<std::uint8_t> black = runs({{1600, 0}});
    PackBits(black.data(), black.size(), packed);
    EXPECT_EQ(packed.size(), 2u * 13u);  // 12 runs of 128 and one of 64
}

TEST(IptcRecord, DatasetsInOrderAndTheRenderKeywords) {
    IptcFacts facts;
    facts.source = "S";
    facts.dateCreated = "20261213";
    facts.extraKeywords = RenderKeywords(true, 12, 32);
    EXPECT_EQ(facts.extraKeywords, (std::vector<std::string>{"realclouds", "mural", "HDR", "high dynamic range"}));
    EXPECT_TRUE(RenderKeywords(false, 1, 8).empty());
    const std::vector<std::uint8_t> record = BuildIptcRecord(facts);
    const std::string text(record.begin(), record.end());
    // Marker 1C, record 2, dataset 0, a two-byte length of 2 and the value 00 02 make seven bytes,
    // so the next dataset starts at offset 7.
    EXPECT_EQ(text.substr(0, 7), std::string("\x1c\x02\x00\x00\x02\x00\x02", 7));
    EXPECT_EQ(text.substr(7, 6), std::string("\x1c\x02\x73\x00\x01S", 6));
    // The date is a separate literal because its digits would otherwise be read as part of the hex
    // escape before it.
    EXPECT_NE(text.find(std::string("\x1c\x02\x37\x00\x08", 5) + "20261213"), std::string::npos);
    // The length byte 0x12 is 18, the number of characters in the text.
    EXPECT_NE(text.find(std::string("\x1c\x02\x78\x00\x12", 5) + "Made with Orbivane"), std::string::npos);
    // The marker after the name ties the match to the end of a value, with the next dataset
    // directly behind it.
    EXPECT_LT(text.find("Orbivane\x1c"), text.find("realclouds"));
    EXPECT_EQ(record.size() % 2, 0u);
    const std::vector<std::uint8_t> segment = BuildIptcRecord(facts, true);
    // Fourteen bytes are the thirteen visible characters and their closing zero.
    EXPECT_EQ(std::string(segment.begin(), segment.begin() + 14), std::string("Photoshop 3.0\0", 14));
}

}  // namespace
}  // namespace orbivane
