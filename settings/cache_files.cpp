#include "settings/cache_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "settings/atomic_file.h"
#include "settings/settings_file.h"

namespace orbivane {

std::string TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string root = (base && *base) ? base : "/tmp";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const std::string folder = root + "/orbivane-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
    struct stat st {};
    // lstat: a symlink planted by someone else is refused, not followed.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return "";
    if ((st.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0) return "";
    return folder;
}

std::string TempPath(const std::string& name) {
    const std::string folder = TempFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

bool SaveCachedSettings(const PlanetSettings& settings) {
    const std::string path = TempPath("Orbivane cached settings D");
    return !path.empty() && WriteSettingsFile(path, settings) == kFileOk;
}

bool LoadCachedSettings(PlanetSettings& settings) {
    const std::string path = TempPath("Orbivane cached settings D");
    return !path.empty() && ReadSettingsFile(path, settings, false).status == kFileOk;
}

bool SaveDotMap(const MemoryDotStates& states) {
    const std::string path = TempPath("Orbivane memdot map 3");
    if (path.empty()) return false;
    std::vector<std::uint8_t> bytes;
    AppendWord(bytes, 40);
    for (std::int32_t s : states) AppendWord(bytes, s);
    std::string error;
    return WriteFileAtomically(path, bytes.data(), bytes.size(), error);
}

bool LoadDotMap(MemoryDotStates& states) {
    const std::string path = TempPath("Orbivane memdot map 3");
    if (path.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char bytes[4 * (kMemoryDotCount + 1)];
    const std::size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    // Words the file lacks keep their values.
    for (int i = 0; i < kMemoryDotCount; ++i) {
        const std::size_t at = 4u * static_cast<std::size_t>(i + 1);
        if (at + 4 > n) break;
        states[static_cast<std::size_t>(i)] = WordAt(bytes + at);
    }
    return true;
}

std::string DotFilePath(int index) {
    char name[64];
    std::snprintf(name, sizeof name, "%s A memory dot %d%s", "Orbivane", index, ".q1q");
    return TempPath(name);
}

bool SaveDot(int index, const PlanetSettings& settings) {
    const std::string path = DotFilePath(index);
    return !path.empty() && WriteSettingsFile(path, settings) == kFileOk;
}

bool LoadDot(int index, PlanetSettings& settings) {
    const std::string path = DotFilePath(index);
    return !path.empty() && ReadSettingsFile(path, settings, false).status == kFileOk;
}

std::string UndoFilePath(int slot) { return TempPath(slot == 0 ? "Orbivane undo 0" : "Orbivane undo 1"); }

}  // namespace orbivane
