#include "settings/cache_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "settings/settings_file.h"

namespace orbivane {

namespace {

// Files of ours in a folder that was open to others: anyone could have put them there.
void RemoveUntrustedFiles(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind("Orbivane ", 0) == 0) unlinkat(dirfd(dir), name.c_str(), 0);
    }
    closedir(dir);
}

}  // namespace

std::string TempFolder(std::string* problem) {
    const auto refuse = [&](const std::string& folder, const std::string& why) {
        if (problem) *problem = folder + " " + why;
        return std::string();
    };
    const char* base = std::getenv("TMPDIR");
    std::string root = (base && *base) ? base : "/tmp";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const std::string folder = root + "/orbivane-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(folder, std::string("cannot be created (") + std::strerror(errno) + ")");
    struct stat st {};
    // lstat: a symlink planted by someone else is refused, not followed.
    if (lstat(folder.c_str(), &st) != 0)
        return refuse(folder, std::string("cannot be read (") + std::strerror(errno) + ")");
    if (S_ISLNK(st.st_mode)) return refuse(folder, "is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return refuse(folder, "is not a folder");
    if (st.st_uid != getuid()) return refuse(folder, "belongs to another user");
    if ((st.st_mode & 0077) != 0) {
        if (chmod(folder.c_str(), 0700) != 0)
            return refuse(folder,
                          std::string("is open to other users and cannot be closed (") + std::strerror(errno) + ")");
        RemoveUntrustedFiles(folder);
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) return refuse(folder, "is not writable");
    if (problem) problem->clear();
    return folder;
}

std::string TempPath(const std::string& name) {
    const std::string folder = TempFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

std::string CachedSettingsPath() { return TempPath("Orbivane cached settings D"); }

bool SaveCachedSettings(const PlanetSettings& settings) {
    const std::string path = CachedSettingsPath();
    return !path.empty() && WriteSettingsFile(path, settings) == kFileOk;
}

bool LoadCachedSettings(PlanetSettings& settings) {
    const std::string path = CachedSettingsPath();
    return !path.empty() && ReadSettingsFile(path, settings, false).status == kFileOk;
}

bool SaveDotMap(const MemoryDotStates& states) {
    const std::string path = TempPath("Orbivane memdot map 3");
    if (path.empty()) return false;
    std::vector<std::uint8_t> bytes;
    AppendWord(bytes, 40);
    for (std::int32_t s : states) AppendWord(bytes, s);
    std::string error;
    return WriteFileAtomically(path, bytes.data(), bytes.size(), error, AtLink::kReplace);
}

bool LoadDotMap(MemoryDotStates& states) {
    const std::string path = TempPath("Orbivane memdot map 3");
    if (path.empty()) return false;
    std::string why;
    std::FILE* f = OpenRegularFile(path, why);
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
