// Files kept between runs, in two private per-user folders (mode 0700):
// - the state folder, $XDG_STATE_HOME/orbivane (default ~/.local/state/orbivane):
//   the last-used settings, the memory-dot map and files, and the undo slots;
// - the cache folder, $XDG_CACHE_HOME/orbivane (default ~/.cache/orbivane):
//   the cloud cache, the list of cloud sources and downloads in progress.
// Earlier versions kept all of them in $TMPDIR/orbivane-<uid>; what is found
// there is moved over the first time a folder is used.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/planet_settings.h"

namespace orbivane {

constexpr int kMemoryDotCount = 25;
using MemoryDotStates = std::array<std::int32_t, kMemoryDotCount>;

// A private folder, created when missing (with its missing parents, 0700);
// empty when it is unusable (a symlink, another user's, not a folder, not
// creatable or not writable), with the folder and the reason in *problem. A
// folder found open to other users is closed, and the files of ours already
// in it are removed: they cannot be trusted. Ends without a slash.
std::string StateFolder(std::string* problem = nullptr);
std::string CacheFolder(std::string* problem = nullptr);
// The folder + "/" + name; empty when there is no usable folder.
std::string StatePath(const std::string& name);
std::string CachePath(const std::string& name);
// Why the cache folder cannot be used, as a sentence ("the cache folder
// /home/ann/.cache/orbivane is a symbolic link"), for errors that need it.
std::string CacheFolderProblem();
// Whether a folder is one of the two, without creating either.
bool IsPrivateFolder(const std::string& folder);

// Where the last-used settings are kept; empty when there is no usable folder.
std::string CachedSettingsPath();
bool SaveCachedSettings(const PlanetSettings& settings);
// Reads over the current values without resetting them first.
bool LoadCachedSettings(PlanetSettings& settings);

bool SaveDotMap(const MemoryDotStates& states);
bool LoadDotMap(MemoryDotStates& states);

std::string DotFilePath(int index);
bool SaveDot(int index, const PlanetSettings& settings);
bool LoadDot(int index, PlanetSettings& settings);

std::string UndoFilePath(int slot);

}  // namespace orbivane
