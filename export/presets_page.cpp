#include "export/presets_page.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/atomic_file.h"
#include "export/page_writer.h"
#include "settings/settings_file.h"

namespace orbivane {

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
        // A picture that cannot be written leaves its cell without one.
        if (read.status != kFileOk || !thumbnail.present || thumbnail.raw ||
            !page.WritePicture(base, thumbnail.bytes.data(), thumbnail.bytes.size()))
            page.RemovePicture(base);
        page.WriteCell(base, 88, 88);
    }
    closedir(dir);
    return page.EndPage(error);
}

}  // namespace orbivane
