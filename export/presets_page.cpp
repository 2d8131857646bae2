#include "export/presets_page.h"

#include <vector>

#include "base/folder_listing.h"
#include "export/page_writer.h"
#include "export/picture_encoders.h"
#include "settings/settings_file.h"

namespace orbivane {
namespace {

// An older file's raw RGB thumbnail as the JPEG picture the page shows; empty
// when the rows do not hold width x height pixels.
std::vector<std::uint8_t> RawThumbnailAsJpeg(const SettingsThumbnail& thumbnail) {
    const std::size_t pixels = static_cast<std::size_t>(thumbnail.width) * static_cast<std::size_t>(thumbnail.height);
    if (thumbnail.width <= 0 || thumbnail.height <= 0 || thumbnail.bytes.size() < pixels * 3) return {};
    std::vector<std::uint8_t> jpeg;
    std::string ignored;
    EncodeJpegPicture(thumbnail.bytes.data(), thumbnail.width, thumbnail.height, 90, jpeg, ignored);
    return jpeg;
}

}  // namespace

bool WritePresetsPage(const std::string& folder, const std::string& pagePath, std::string& error) {
    FolderListing files;
    if (!files.Open(folder, error)) return false;
    PageWriter page;
    if (!page.BeginPage(pagePath, folder, PageType::kPresets, 5, error)) return false;
    std::string name;
    while (files.NextRegularFile(name)) {  // folders, FIFOs and devices are passed over
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".q1q") != 0) continue;
        const std::string path = folder + "/" + name;
        const std::string base = name.substr(0, name.size() - 4);
        PlanetSettings settings{};
        ResetSettings(settings);
        SettingsThumbnail thumbnail;
        const SettingsReadResult read = ReadSettingsFile(path, settings, true, true, &thumbnail);
        // Older files keep raw rows: the page shows them as JPEG like the rest.
        if (read.status == kFileOk && thumbnail.present && thumbnail.raw)
            thumbnail.bytes = RawThumbnailAsJpeg(thumbnail);
        // A picture that cannot be written leaves its cell without one.
        if (read.status != kFileOk || !thumbnail.present || thumbnail.bytes.empty() ||
            !page.WritePicture(base, thumbnail.bytes.data(), thumbnail.bytes.size()))
            page.RemovePicture(base);
        page.WriteCell(base, 88, 88);
    }
    return page.EndPage(error);
}

}  // namespace orbivane
