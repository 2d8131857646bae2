// Working files kept between runs: the last-used settings, the memory-dot map
// and files, and the undo slots. They live in a private per-user folder,
// orbivane-<uid> (mode 0700) inside $TMPDIR or /tmp.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/planet_settings.h"

namespace orbivane {

constexpr int kMemoryDotCount = 25;
using MemoryDotStates = std::array<std::int32_t, kMemoryDotCount>;

// The private folder, created when missing; empty when it is unusable (a
// symlink, another user's, not a folder, not creatable or not writable), with
// the reason in *problem. A folder found open to other users is closed, and the
// files of ours already in it are removed: they cannot be trusted. Ends
// without a slash.
std::string TempFolder(std::string* problem = nullptr);
// TempFolder() + "/" + name; empty when there is no usable folder.
std::string TempPath(const std::string& name);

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
