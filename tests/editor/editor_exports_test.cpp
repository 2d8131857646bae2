// The editor's exports with a host whose renders are patterns: the layered
// document in its progress window, the two gallery pages and the thumbnail
// refresh of a folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/progress_window.h"
#include "export/psd_writer.h"
#include "hostapi/host_types.h"
#include "settings/cache_files.h"
#include "settings/settings_file.h"
#include "tests/editor/editor_test_hosts.h"
#include "tests/support/working_folders.h"

namespace orbivane::editor {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// A folder of its own, also the private cache folder while it lives.
struct Scratch {
    std::string folder;
    explicit Scratch(const std::string& name)
        : folder(::testing::TempDir() + "orbivane_" + name + "_" + std::to_string(getpid())) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        orbivane::testing::UseWorkingFolders(folder);
    }
    ~Scratch() {
        orbivane::testing::ForgetWorkingFolders();
        fs::remove_all(folder);
    }
};

// Renders as the module would be asked to: every call recorded, the pixels a
// grey level of the output mode, progress told halfway and at the end.
struct Renders {
    std::vector<std::int32_t> modes, bits, seaLevels;
    std::int32_t failOnMode = 0, failWith = 0;
    bool cancelOnThird = false;
};

EditorHost ExportHost(PreviewCounts& counts, Renders& renders, PlanetSettings& settings, std::vector<QString>& opened) {
    EditorHost host = PreviewHost(counts, 40, 30);
    host.renderImage = [&renders, &settings](std::int32_t mode, int width, int height, int bits, std::uint8_t* pixels,
                                             const RenderProgress& progress) -> std::int32_t {
        renders.modes.push_back(mode);
        renders.bits.push_back(bits);
        renders.seaLevels.push_back(settings.SeaLevel);
        if (mode == renders.failOnMode) return renders.failWith;
        if (renders.cancelOnThird && renders.modes.size() == 3)
            ProgressWindow::Open()->findChild<QPushButton*>()->click();
        if (progress && !progress(0.5)) return hostapi::kUserCanceledErr;
        const std::size_t samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        for (std::size_t i = 0; i < samples; ++i) {
            if (bits == 8) pixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : mode * 20);
            if (bits == 16) reinterpret_cast<std::uint16_t*>(pixels)[i] = static_cast<std::uint16_t>(mode * 1000);
        }
        return progress && !progress(1.0) ? hostapi::kUserCanceledErr : 0;
    };
    host.openPage = [&opened](const QString& page) { opened.push_back(page); };
    return host;
}

// The settings an export test edits and what its host records.
struct Exporting {
    PlanetSettings settings = Defaults();
    PreviewCounts counts;
    Renders renders;
    std::vector<QString> opened;
    EditorHost Host() { return ExportHost(counts, renders, settings, opened); }
};

TEST(LayersExport, EveryLayerAtTheHostsDepthAndAFailureKeepsTheOldFile) {
    Scratch scratch("layers");
    Exporting x;
    auto& [settings, counts, renders, opened] = x;
    EditorHost host = x.Host();
    host.bitsPerChannel = 16;
    EditorDialog dialog(settings, host);
    const std::string out = scratch.folder + "/out";
    fs::create_directories(out);
    const std::string path = out + "/layers.psd";
    // Typing not yet committed is committed before the export begins, not by
    // its timer in the middle of it.
    QLineEdit* box = dialog.NumberBox(BoxFor("sea level"));
    box->selectAll();
    QTest::keyClicks(box, "61");
    ASSERT_TRUE(dialog.CommitTimerActive());
    QString problem;
    ASSERT_TRUE(dialog.ExportLayersTo(QString::fromStdString(path), problem)) << problem.toStdString();
    EXPECT_FALSE(dialog.CommitTimerActive());
    EXPECT_EQ(renders.seaLevels.front(), 61);
    const std::string psd = Slurp(path);
    ASSERT_GE(psd.size(), 26u);
    EXPECT_EQ(psd.substr(0, 4), "8BPS");
    EXPECT_EQ(BigEndian(psd, 14, 4), 30u) << "the selection's height";
    EXPECT_EQ(BigEndian(psd, 18, 4), 40u) << "the selection's width";
    EXPECT_EQ(BigEndian(psd, 22, 2), 16u) << "the host's depth";
    ASSERT_EQ(renders.modes.size(), static_cast<std::size_t>(kPsdLayerCount));
    for (int i = 1; i <= kPsdLayerCount; ++i) {
        EXPECT_EQ(renders.modes[static_cast<std::size_t>(i - 1)], PsdLayerMode(i)) << i;
        EXPECT_EQ(renders.bits[static_cast<std::size_t>(i - 1)], 16) << i;
    }
    EXPECT_EQ(ProgressWindow::Open(), nullptr) << "the window closes when done";

    // A layer that does not render, and Cancel in the window, leave the
    // document as it was and nothing else in the folder.
    renders = Renders{};
    renders.failOnMode = PsdLayerMode(3);
    renders.failWith = hostapi::kMemFullErr;
    EXPECT_FALSE(dialog.ExportLayersTo(QString::fromStdString(path), problem));
    EXPECT_EQ(problem.toStdString(), path + ": layer \"land color\": not enough memory to render it");
    renders = Renders{};
    renders.cancelOnThird = true;
    EXPECT_FALSE(dialog.ExportLayersTo(QString::fromStdString(path), problem));
    EXPECT_TRUE(problem.isEmpty()) << "a cancelled export says nothing";
    EXPECT_EQ(renders.modes.size(), 3u);
    EXPECT_EQ(Slurp(path), psd);
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

TEST(GalleryPages, MemoryDotsAreRenderedAnewAndTheSettingsPutBack) {
    Scratch scratch("dots_page");
    std::int32_t words[kMemoryDots] = {};
    Exporting x;
    auto& [settings, counts, renders, opened] = x;
    EditorHost host = x.Host();
    host.dotWords = words;
    EditorDialog dialog(settings, host);
    dialog.show();  // the incoming settings fill dot 1
    const std::int32_t firstSea = settings.SeaLevel;
    dialog.Command(kDiceButton);
    ClickDot(dialog, 3);  // the diced settings in dot 4
    const std::int32_t dicedSea = settings.SeaLevel;
    dialog.Command(kResetButton);
    const PlanetSettings before = settings;
    renders = Renders{};
    const std::string page = scratch.folder + "/dots.html";
    QString problem;
    ASSERT_TRUE(dialog.WriteMemoryDotsPageTo(QString::fromStdString(page), problem)) << problem.toStdString();
    EXPECT_EQ(renders.seaLevels, (std::vector<std::int32_t>{firstSea, dicedSea}));
    EXPECT_EQ(renders.bits, (std::vector<std::int32_t>{8, 8}));
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0) << "the settings are put back";
    const std::string html = Slurp(page);
    EXPECT_NE(html.find("<title>Orbivane memory dots</title>"), std::string::npos);
    EXPECT_NE(html.find("alt=\"dot 1.jpg\""), std::string::npos);
    EXPECT_NE(html.find("alt=\"dot 4.jpg\""), std::string::npos);
    const QImage picture(QString::fromStdString(scratch.folder + "/web_images/dot 4.jpg"));
    EXPECT_EQ(picture.size(), QSize(300, 225)) << "the selection's proportions, 300 on the longer side";
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toStdString(), page);

    // No filled dots: the heading and an empty table.
    ClickDot(dialog, 0, Qt::RightButton);
    ClickDot(dialog, 3, Qt::RightButton);
    ASSERT_TRUE(dialog.WriteMemoryDotsPageTo(QString::fromStdString(page), problem));
    EXPECT_EQ(Slurp(page).find("<img"), std::string::npos);
    // A page that cannot be written is not shown.
    EXPECT_FALSE(dialog.WriteMemoryDotsPageTo(QString::fromStdString(scratch.folder + "/none/x.html"), problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(opened.size(), 2u);
}

// Without a browser the desktop's opener fails, and the editor says where the
// page was written; with one that opens it, nothing is said.
TEST(GalleryPages, WithoutABrowserTheEditorSaysWhereThePageIs) {
    Scratch scratch("no_browser");
    const std::string bin = scratch.folder + "/bin";
    fs::create_directories(bin);
    const char* oldPath = std::getenv("PATH");
    const std::string keptPath = oldPath ? oldPath : "/usr/bin:/bin";
    setenv("PATH", (bin + ":" + keptPath).c_str(), 1);
    Exporting x;
    EditorHost host = x.Host();
    host.openPage = nullptr;
    EditorDialog dialog(x.settings, host);
    dialog.show();
    const std::string presets = scratch.folder + "/presets";
    fs::create_directories(presets);
    QString problem;
    ASSERT_TRUE(dialog.SaveSettingsTo(QString::fromStdString(presets + "/Blue"), problem));
    for (const int code : {0, 3}) {
        // xdg-open's status 3: no program to open the page with.
        std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho \"$1\" > " << bin << "/asked\nexit " << code << "\n";
        fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
        const std::string page = scratch.folder + "/page" + std::to_string(code) + ".html";
        ASSERT_TRUE(
            dialog.WritePresetsPageFrom(QString::fromStdString(presets), QString::fromStdString(page), problem));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Slurp(bin + "/asked") == page + "\n"; }, 5000));
        QTest::qWait(300);  // the opener's end reaches the dialog
        QMessageBox* box = dialog.findChild<QMessageBox*>();
        EXPECT_EQ(box != nullptr, code != 0) << code;
        if (box != nullptr) {
            EXPECT_TRUE(box->text().contains(QString::fromStdString(page))) << box->text().toStdString();
            box->close();
        }
        QTest::qWait(50);
    }
    setenv("PATH", keptPath.c_str(), 1);
}

TEST(GalleryPages, PresetsPageAndTheThumbnailRefreshOfAFolder) {
    Scratch scratch("presets_page");
    Exporting x;
    auto& [settings, counts, renders, opened] = x;
    EditorDialog dialog(settings, x.Host());
    dialog.show();
    const std::string presets = scratch.folder + "/presets";
    fs::create_directories(presets);
    QString problem;
    ASSERT_TRUE(dialog.SaveSettingsTo(QString::fromStdString(presets + "/Blue & green"), problem));
    dialog.Command(kDiceButton);
    ASSERT_TRUE(dialog.SaveSettingsTo(QString::fromStdString(presets + "/Dry"), problem));
    const std::string page = scratch.folder + "/presets.html";
    ASSERT_TRUE(dialog.WritePresetsPageFrom(QString::fromStdString(presets), QString::fromStdString(page), problem));
    const std::string html = Slurp(page);
    EXPECT_NE(html.find("src=\"web_images/Blue%20%26%20green.jpg\""), std::string::npos) << html;
    EXPECT_TRUE(fs::exists(scratch.folder + "/web_images/Dry.jpg"));
    ASSERT_EQ(opened.size(), 1u);

    // Refresh: files without thumbnails get one; "q9q" becomes ".q5q" unless
    // that name is taken, whose file is then kept as it is.
    const std::string old = scratch.folder + "/old";
    fs::create_directories(old);
    PlanetSettings diced = settings;
    WriteSettingsFile(old + "/a.q9q", diced);
    WriteSettingsFile(old + "/b.q5q", diced);
    WriteSettingsFile(old + "/c.q9q", diced);
    std::ofstream(old + "/c.q5q") << "someone's file";
    std::ofstream(old + "/d.q9q") << "not settings";
    // A link planted in the folder leads out of it: it is not followed.
    fs::create_directories(scratch.folder + "/elsewhere");
    WriteSettingsFile(scratch.folder + "/elsewhere/target.q1q", diced);
    const std::string target = Slurp(scratch.folder + "/elsewhere/target.q1q");
    fs::create_symlink(scratch.folder + "/elsewhere/target.q1q", old + "/e.q5q");
    dialog.Command(kResetButton);
    const PlanetSettings before = settings;
    EXPECT_EQ(dialog.RefreshThumbnailsIn(QString::fromStdString(old)), 3);
    for (const char* name : {"a.q5q", "b.q5q", "c.q9q"}) {
        PlanetSettings read = Defaults();
        SettingsThumbnail thumbnail;
        ASSERT_EQ(ReadSettingsFile(old + "/" + name, read, false, true, &thumbnail).status, 0) << name;
        EXPECT_TRUE(thumbnail.present) << name;
        EXPECT_EQ(read.SeaLevel, diced.SeaLevel) << name;
    }
    EXPECT_FALSE(fs::exists(old + "/a.q9q"));
    EXPECT_EQ(Slurp(old + "/c.q5q"), "someone's file");
    EXPECT_EQ(Slurp(old + "/d.q9q"), "not settings");
    EXPECT_EQ(Slurp(scratch.folder + "/elsewhere/target.q1q"), target);
    EXPECT_TRUE(fs::is_symlink(old + "/e.q5q"));
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0) << "the settings are put back";
}

}  // namespace
}  // namespace orbivane::editor
