#include <gtest/gtest.h>

#include <gd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "export/page_writer.h"
#include "export/presets_page.h"
#include "settings/settings_file.h"
#include "tests/support/grey_jpeg.h"
#include "tests/support/old_settings_file.h"
#include "tests/support/slurp.h"

namespace orbivane {
namespace {

using testing::Slurp;

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string Folder(const std::string& name) {
    const std::string folder = ::testing::TempDir() + "orbivane_page_" + name + "_" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// tidy's error count for a page: 0 when it finds only warnings or nothing.
int TidyErrors(const std::string& page) {
    const int status = std::system(("tidy -errors -quiet " + page + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) < 2 ? 0 : 1;
}

TEST(PageWriter, Escaping) {
    struct Row {
        std::string text, html, url;
    } rows[] = {
        {"A&B <1>", "A&amp;B &lt;1&gt;", "A%26B%20%3c1%3e"},
        {"say \"hi\"", "say &quot;hi&quot;", "say%20%22hi%22"},
        {"{x}~", "&#123;x&#125;&#126;", "%7bx%7d%7e"},
        {"Mondé", "Mondé", "Mond%c3%a9"},  // UTF-8 passes through; the address carries its bytes
        // Control bytes and what is not UTF-8 become U+FFFD; the address still carries the bytes.
        {"a\x1b]0;x\x07\r\n", "a\uFFFD]0;x\uFFFD\uFFFD\uFFFD", "a%1b%5d0%3bx%07%0d%0a"},
        {"Mond\xe9 \xc3", "Mond\uFFFD \uFFFD", "Mond%e9%20%c3"},  // Latin-1, a cut sequence
        {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "\uFFFD\uFFFD \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD\uFFFD\uFFFD",
         "%c0%af%20%ed%a0%80%20%f4%90%80%80"},  // overlong, surrogate, past U+10FFFF
        {"\xf0\x9f\x8c\x8d\x7f", "\U0001F30D\uFFFD", "%f0%9f%8c%8d%7f"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(EscapeHtml(row.text), row.html) << row.text;
        EXPECT_EQ(EscapeUrl(row.text), row.url) << row.text;
    }
    const std::string date = FormatPageDate();
    EXPECT_EQ(date.rfind("on ", 0), 0u);
    EXPECT_NE(date.find(" at "), std::string::npos);
}

TEST(PageWriter, PresetsPageRowsCellsAndPictures) {
    const std::string presets = Folder("presets");
    const std::vector<std::string> names = {"A&B <1>", "Mondé", "p3", "p4", "p5", "p6", "p7"};
    PlanetSettings settings{};
    ResetSettings(settings);
    SettingsThumbnail thumbnail;
    thumbnail.present = true;
    thumbnail.width = thumbnail.height = 88;
    thumbnail.bytes = testing::GreyJpeg(88, 88, [](int x, int y) { return (x + y) % 256; });
    for (const std::string& name : names)
        ASSERT_EQ(WriteSettingsFile(presets + "/" + name + ".q1q", settings, &thumbnail), kFileOk);
    std::ofstream(presets + "/notes.txt") << "not a preset";
    std::filesystem::create_directory(presets + "/folder.q1q");
    // An older file with a raw thumbnail: shown as a JPEG picture like the rest.
    const testing::Words old = testing::Version22WithRawThumbnail(0xC0);
    std::ofstream(presets + "/Old.q1q", std::ios::binary)
        .write(reinterpret_cast<const char*>(old.bytes.data()), static_cast<std::streamsize>(old.bytes.size()));

    const std::string out = Folder("out");
    const std::string page = out + "/presets.html";
    std::string error;
    ASSERT_TRUE(WritePresetsPage(presets, page, error)) << error;
    const std::string html = Slurp(page);
    EXPECT_NE(html.find("charset=UTF-8"), std::string::npos);
    EXPECT_NE(html.find("Orbivane presets from " + presets), std::string::npos);
    // Eight presets: a full row of five, then three cells and two empty ones.
    EXPECT_EQ(Count(html, "<table id=\"Table_"), 8);
    for (const char* id : {"Table_01", "Table_08"}) EXPECT_EQ(Count(html, id), 1) << id;
    EXPECT_EQ(Count(html, "<b></b></font></p>"), 2);
    EXPECT_EQ(Count(html, "<p>&nbsp;</p>"), 10) << "a spacer row after each of the two rows";
    EXPECT_NE(html.find("src=\"web_images/A%26B%20%3c1%3e.jpg\" alt=\"A&amp;B &lt;1&gt;.jpg\""), std::string::npos);
    EXPECT_NE(html.find(">Mondé</font>"), std::string::npos);
    for (const std::string& name : names)
        EXPECT_EQ(Slurp(out + "/web_images/" + name + ".jpg").size(), thumbnail.bytes.size()) << name;
    const std::string oldPicture = Slurp(out + "/web_images/Old.jpg");
    ASSERT_GT(oldPicture.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(oldPicture[0]), 0xFF) << "a JPEG";
    EXPECT_EQ(static_cast<unsigned char>(oldPicture[1]), 0xD8);
    gdImagePtr decoded =
        gdImageCreateFromJpegPtr(static_cast<int>(oldPicture.size()), const_cast<char*>(oldPicture.data()));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(gdImageSX(decoded), 64);
    EXPECT_NEAR(gdTrueColorGetRed(gdImageGetTrueColorPixel(decoded, 10, 10)), 0xC0, 3);
    gdImageDestroy(decoded);
    for (const char* frame : {"top", "left", "right", "bottom"})
        EXPECT_EQ(Slurp(out + "/web_images/" + frame + ".gif").substr(0, 6), "GIF89a") << frame;
    EXPECT_EQ(TidyErrors(page), 0);

    // An empty folder: the heading and an empty table.
    const std::string none = Folder("none");
    ASSERT_TRUE(WritePresetsPage(none, out + "/empty.html", error)) << error;
    const std::string empty = Slurp(out + "/empty.html");
    EXPECT_EQ(Count(empty, "<td"), 0);
    EXPECT_NE(empty.find("<table width=\"100%\""), std::string::npos);
    EXPECT_EQ(TidyErrors(out + "/empty.html"), 0);

    // A page that cannot be made leaves nothing behind.
    EXPECT_FALSE(WritePresetsPage(presets, out + "/missing/page.html", error));
    EXPECT_FALSE(WritePresetsPage(out + "/no-such-folder", page, error));
    EXPECT_EQ(Slurp(page), html);
    std::filesystem::remove_all(presets);
    std::filesystem::remove_all(out);
    std::filesystem::remove_all(none);
}

// The pictures folder beside a page is the program's own: another user's
// folder, or a link, is refused before anything is written; links inside are
// replaced, never followed; a preset without a picture shows none, not the
// picture an earlier page left under its name.
TEST(PageWriter, PicturesGoOnlyIntoAFolderOfOurOwnAndNeverThroughLinks) {
    const std::string presets = Folder("own_presets");
    PlanetSettings settings{};
    ResetSettings(settings);
    SettingsThumbnail thumbnail;
    thumbnail.present = true;
    thumbnail.width = thumbnail.height = 88;
    thumbnail.bytes = testing::GreyJpeg(88, 88, [](int x, int) { return x; });
    ASSERT_EQ(WriteSettingsFile(presets + "/Pictured.q1q", settings, &thumbnail), kFileOk);
    ASSERT_EQ(WriteSettingsFile(presets + "/Bare.q1q", settings, nullptr), kFileOk);
    ASSERT_EQ(mkfifo((presets + "/Pipe.q1q").c_str(), 0600), 0);  // skipped, never waited on

    const std::string victim = Folder("own_victim");
    std::ofstream(victim + "/precious.txt") << "keep me";
    const std::string out = Folder("own_out");
    namespace fs = std::filesystem;
    std::string error;

    // Another user's folder, and a link to a folder: refused, nothing written.
    fs::create_directory(out + "/web_images");
    ASSERT_EQ(chown((out + "/web_images").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(WritePresetsPage(presets, out + "/page.html", error));
    EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
    fs::remove(out + "/web_images");
    fs::create_directory_symlink(victim, out + "/web_images");
    EXPECT_FALSE(WritePresetsPage(presets, out + "/page.html", error));
    EXPECT_NE(error.find("is a link"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(out + "/page.html"));
    EXPECT_EQ(fs::directory_iterator(victim) == fs::directory_iterator(), false);
    fs::remove(out + "/web_images");

    // Our own folder holding links planted in place of the pictures, and a stale picture.
    fs::create_directory(out + "/web_images");
    fs::create_symlink(victim + "/precious.txt", out + "/web_images/Pictured.jpg");
    fs::create_symlink(victim + "/precious.txt", out + "/web_images/top.gif");
    std::ofstream(out + "/web_images/Bare.jpg") << "an earlier page's picture";
    ASSERT_TRUE(WritePresetsPage(presets, out + "/page.html", error)) << error;
    EXPECT_EQ(Slurp(victim + "/precious.txt"), "keep me");
    EXPECT_FALSE(fs::is_symlink(out + "/web_images/Pictured.jpg"));
    EXPECT_EQ(Slurp(out + "/web_images/Pictured.jpg").size(), thumbnail.bytes.size());
    EXPECT_FALSE(fs::exists(out + "/web_images/Bare.jpg"));
    const std::string html = Slurp(out + "/page.html");
    EXPECT_EQ(Count(html, "<table id=\"Table_"), 2) << "the FIFO is no preset";
    for (const std::string& folder : {presets, victim, out}) fs::remove_all(folder);
}

}  // namespace
}  // namespace orbivane
