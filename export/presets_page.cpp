#include "export/presets_page.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <gd.h>

#include "base/atomic_file.h"
#include "export/page_writer.h"
#include "settings/settings_file.h"

namespace orbivane {
namespace {

// An older file's raw RGB thumbnail as the JPEG picture the page shows; empty
// when the rows do not hold width x height pixels.
std::vector<std::uint8_t> RawThumbnailAsJpeg(const SettingsThumbnail& thumbnail) {
    const std::size_t pixels = static_cast<std::size_t>(thumbnail.width) * static_cast<std::size_t>(thumbnail.height);
    if (thumbnail.width <= 0 || thumbnail.height <= 0 || thumbnail.bytes.size() < pixels * 3) return {};
    gdImagePtr image = gdImageCreateTrueColor(thumbnail.width, thumbnail.height);
    if (image == nullptr) return {};
    const std::uint8_t* rgb = thumbnail.bytes.data();
    for (int y = 0; y < thumbnail.height; ++y)
        for (int x = 0; x < thumbnail.width; ++x, rgb += 3)
            gdImageSetPixel(image, x, y, gdTrueColor(rgb[0], rgb[1], rgb[2]));
    int size = 0;
    void* jpeg = gdImageJpegPtr(image, &size, 90);
    gdImageDestroy(image);
    if (jpeg == nullptr) return {};
    std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(jpeg),
                                    static_cast<const std::uint8_t*>(jpeg) + size);
    gdFree(jpeg);
    return bytes;
}

}  // namespace

bool WritePresetsPage(const std::string& folder, const std::string& pagePath, std::string& error) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return error = folder + ": " + std::strerror(errno), false;
    PageWriter page;
    if (!page.BeginPage(pagePath, folder, PageType::kPresets, 5, error)) {
        closedir(dir);
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".q1q") != 0) continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // folders, FIFOs, devices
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
    closedir(dir);
    return page.EndPage(error);
}

}  // namespace orbivane
