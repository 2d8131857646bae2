#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "export/page_writer.h"
#include "export/presets_page.h"
#include "settings/settings_file.h"
#include "tests/support/grey_jpeg.h"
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

    const std::string out = Folder("out");
    const std::string page = out + "/presets.html";
    std::string error;
    ASSERT_TRUE(WritePresetsPage(presets, page, error)) << error;
    const std::string html = Slurp(page);
    EXPECT_NE(html.find("charset=UTF-8"), std::string::npos);
    EXPECT_NE(html.find("Orbivane presets from " + presets), std::string::npos);
    // Seven presets: a full row of five, then two cells and three empty ones.
    EXPECT_EQ(Count(html, "<table id=\"Table_01\""), 7);
    EXPECT_EQ(Count(html, "<b></b></font></p>"), 3);
    EXPECT_EQ(Count(html, "<p>&nbsp;</p>"), 10) << "a spacer row after each of the two rows";
    EXPECT_NE(html.find("src=\"web_images/A%26B%20%3c1%3e.jpg\" alt=\"A&amp;B &lt;1&gt;.jpg\""), std::string::npos);
    EXPECT_NE(html.find(">Mondé</font>"), std::string::npos);
    for (const std::string& name : names)
        EXPECT_EQ(Slurp(out + "/web_images/" + name + ".jpg").size(), thumbnail.bytes.size()) << name;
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

}  // namespace
}  // namespace orbivane
