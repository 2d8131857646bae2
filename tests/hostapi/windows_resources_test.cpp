// The Windows module's property list and terminology, generated for both
// architectures, against the Linux module's exported ones: the public
// Windows form around the same content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "hosts/common/module_resources.h"
#include "hosts/common/plugin_module.h"

namespace orbivane::host {
namespace {

// Runs the resource generator for each Windows architecture and compares the files it writes with
// what the loaded Linux module reports. The property list is first walked byte by byte, with
// ReadBytes and U32At, to check its framing, then parsed with ParsePiPL and compared field by
// field; the terminology goes through ParseAETE in the same way. The module has to load and the
// generator has to succeed before any file is read.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector, which the size assertions in the test
    // catch before any byte is indexed.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Little-endian, so bytes 10 00 00 00 in hex give 16. The caller makes sure that four bytes exist
// at the position. The cast keeps the top byte's shift out of the sign bit of int.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(WindowsResources, ThePublicFormAroundTheModulesOwnContent) {
    PluginModule linux;
    std::string error;
    ASSERT_TRUE(LoadPluginModule(ORBIVANE_MODULE, linux, error)) << error;
    // The process id keeps test runs going on at the same time out of each other's files.
    const std::string folder = ::testing::TempDir() + "orbivane_windows_resources_" + std::to_string(getpid());
    struct Case {
        const char* arch;
        ResourceForm form;
        const char* entryKey;
    };
    for (const Case& c :
         {Case{"x86_64", ResourceForm::Windows64, "8664"}, Case{"i686", ResourceForm::Windows32, "wx86"}}) {
        SCOPED_TRACE(c.arch);
        const std::string dir = folder + "/" + c.arch;
        const std::string script = dir + "/module_resources.rc";
        ASSERT_EQ(std::system(("mkdir -p '" + dir + "' && '" ORBIVANE_GEN_RESOURCES "' --windows " + c.arch + " '" +
                               script + "'")
                                  .c_str()),
                  0);
        // The temporary stream lives until the end of this full expression, long enough for the
        // string to be read from it.
        const std::string rc(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(script)), {});
        EXPECT_NE(rc.find("16000 PiPL \"" + dir + "/PiPL_16000.bin\""), std::string::npos) << rc;
        EXPECT_NE(rc.find("16000 AETE \"" + dir + "/AETE_16000.bin\""), std::string::npos) << rc;

        // Header: int16 1, int32 version 0, int32 count; every property's length a multiple of 4.
        const std::vector<std::uint8_t> pipl = ReadBytes(dir + "/PiPL_16000.bin");
        // The header is 2 + 4 + 4 bytes, and the count read below occupies bytes 6 to 9.
        ASSERT_GE(pipl.size(), 10u);
        EXPECT_EQ(pipl[0] | pipl[1] << 8, 1);
        EXPECT_EQ(U32At(pipl, 2), 0u);
        const std::uint32_t count = U32At(pipl, 6);
        EXPECT_EQ(count, 10u);
        std::size_t at = 10;
        std::vector<std::string> keys;
        // Each property has 16 fixed bytes, with the key at 4 and the data length at 12, then its
        // data. The bound keeps those reads inside the file.
        for (std::uint32_t i = 0; i < count && at + 16 <= pipl.size(); ++i) {
            // The key's four characters are stored in reverse, so the bytes "4668" become "8664".
            keys.push_back({static_cast<char>(pipl[at + 7]), static_cast<char>(pipl[at + 6]),
                            static_cast<char>(pipl[at + 5]), static_cast<char>(pipl[at + 4])});
            const std::uint32_t length = U32At(pipl, at + 12);
            EXPECT_EQ(length % 4, 0u) << keys.back();
            // With a length of 8, the first property leads from 10 to 34.
            at += 16 + length;
        }
        // Fails both when bytes are left over and when a length runs past the end.
        EXPECT_EQ(at, pipl.size());
        EXPECT_EQ(std::count(keys.begin(), keys.end(), c.entryKey), 1);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), std::string(c.arch) == "x86_64" ? "wx86" : "8664"), 0);

        const std::optional<PiPLInfo> windows = ParsePiPL(pipl.data(), pipl.size(), error, c.form);
        ASSERT_TRUE(windows) << error;
        EXPECT_EQ(windows->kind, linux.pipl.kind);
        EXPECT_EQ(windows->name, "Orbivane...");
        EXPECT_EQ(windows->category, "Tarnwick");
        EXPECT_EQ(windows->version, linux.pipl.version);
        EXPECT_EQ(windows->entryName, "PluginMain");
        EXPECT_EQ(windows->modeFlags, linux.pipl.modeFlags);
        EXPECT_EQ(windows->enableConditions, linux.pipl.enableConditions);
        EXPECT_EQ(windows->scope, linux.pipl.scope);
        EXPECT_EQ(windows->filterCases, linux.pipl.filterCases);
        // The Linux reader refuses the Windows form rather than misreading it.
        EXPECT_FALSE(ParsePiPL(pipl.data(), pipl.size(), error, ResourceForm::Symbols));

        // The terminology: a reserved int16 1, then the same bytes.
        const std::vector<std::uint8_t> aete = ReadBytes(dir + "/AETE_16000.bin");
        ASSERT_GE(aete.size(), 2u);
        EXPECT_EQ(aete[0] | aete[1] << 8, 1);
        const std::optional<Terminology> t = ParseAETE(aete.data(), aete.size(), error, c.form);
        ASSERT_TRUE(t) << error;
        // Fatal, because the loop below indexes both lists with one counter.
        ASSERT_EQ(t->parameters.size(), linux.terminology.parameters.size());
        for (std::size_t i = 0; i < t->parameters.size(); ++i) {
            EXPECT_EQ(t->parameters[i].key, linux.terminology.parameters[i].key);
            EXPECT_EQ(t->parameters[i].type, linux.terminology.parameters[i].type);
            EXPECT_EQ(t->parameters[i].flags, linux.terminology.parameters[i].flags);
        }
        EXPECT_EQ(t->enumValues.size(), linux.terminology.enumValues.size());
        EXPECT_EQ(t->eventId, "TWOV");
    }
    // A failed ASSERT returns before this, leaving the generated files in place.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orbivane::host
