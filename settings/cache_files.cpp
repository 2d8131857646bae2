/*
 * Turns names into paths inside the state or cache folder, and saves and loads settings, memory
 * dots and the dot map there. An empty path stands for an unusable folder; the save and load
 * functions test for it first and return false before any file is touched. Settings go through the
 * settings-file functions, while the dot map is read and written here as plain words.
 */
#include "settings/cache_files.h"

#include <cstdio>
#include <vector>

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "settings/settings_file.h"

namespace orbivane {

std::string StatePath(const std::string& name) {
    const std::string folder = StateFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

std::string CachePath(const std::string& name) {
    const std::string folder = CacheFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

std::string CacheFolderProblem() {
    std::string problem;
    // The condition is evaluated before either branch, so problem is already filled when the text
    // is joined.
    return CacheFolder(&problem).empty() ? "the cache folder " + problem : std::string();
}

std::string CachedSettingsPath() { return StatePath("Orbivane cached settings D"); }

bool SaveCachedSettings(const PlanetSettings& settings) {
    const std::string path = CachedSettingsPath();
    return !path.empty() && WriteSettingsFile(path, settings) == kFileOk;
}

bool LoadCachedSettings(PlanetSettings& settings) {
    const std::string path = CachedSettingsPath();
    return !path.empty() && ReadSettingsFile(path, settings, false).status == kFileOk;
}

bool SaveDotMap(const MemoryDotStates& states) {
    const std::string path = StatePath("Orbivane memdot map 3");
    if (path.empty()) return false;
    std::vector<std::uint8_t> bytes;
    // One leading word comes before the states, which is why LoadDotMap finds state i at byte 4 *
    // (i + 1).
    AppendWord(bytes, 40);
    for (std::int32_t s : states) AppendWord(bytes, s);
    std::string error;
    return WriteFileAtomically(path, bytes.data(), bytes.size(), error, AtLink::kReplace);
}

bool LoadDotMap(MemoryDotStates& states) {
    const std::string path = StatePath("Orbivane memdot map 3");
    if (path.empty()) return false;
    std::string why;
    std::FILE* f = OpenRegularFile(path, why);
    if (!f) return false;
    // Room for the leading word and 25 states, 104 bytes; anything beyond that in a longer file is
    // not read.
    unsigned char bytes[4 * (kMemoryDotCount + 1)];
    const std::size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    // Words the file lacks keep their values.
    for (int i = 0; i < kMemoryDotCount; ++i) {
        const std::size_t at = 4u * static_cast<std::size_t>(i + 1);
        // A word cut short is dropped: with n = 10, state 0 is read from bytes 4 to 7, and state 1
        // would need bytes 8 to 11, so the loop ends.
        if (at + 4 > n) break;
        states[static_cast<std::size_t>(i)] = WordAt(bytes + at);
    }
    return true;
}

std::string DotFilePath(int index) {
    char name[64];
    // Index 3 gives "Orbivane A memory dot 3.q1q"; even the longest int makes 37 characters, which
    // fits the buffer.
    std::snprintf(name, sizeof name, "%s A memory dot %d%s", "Orbivane", index, ".q1q");
    return StatePath(name);
}

bool SaveDot(int index, const PlanetSettings& settings) {
    const std::string path = DotFilePath(index);
    return !path.empty() && WriteSettingsFile(path, settings) == kFileOk;
}

bool LoadDot(int index, PlanetSettings& settings) {
    const std::string path = DotFilePath(index);
    return !path.empty() && ReadSettingsFile(path, settings, false).status == kFileOk;
}

std::string UndoFilePath(int slot) { return StatePath(slot == 0 ? "Orbivane undo 0" : "Orbivane undo 1"); }

}  // namespace orbivane
