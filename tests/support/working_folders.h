// Test helper: the folders the program keeps its files in (temporary, state,
// cache and configuration), all placed under one root of a test's own.
#pragma once

#include <cstdlib>
#include <string>

namespace orbivane::testing {

inline void UseWorkingFolders(const std::string& root) {
    setenv("TMPDIR", root.c_str(), 1);
    setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
}

inline void ForgetWorkingFolders() {
    for (const char* name : {"TMPDIR", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) unsetenv(name);
}

// The same as assignments for a shell command line.
inline std::string WorkingFoldersEnvironment(const std::string& root) {
    return "TMPDIR=" + root + " XDG_STATE_HOME=" + root + "/state XDG_CACHE_HOME=" + root +
           "/cache XDG_CONFIG_HOME=" + root + "/config";
}

inline std::string StateFileIn(const std::string& root, const std::string& name) {
    return root + "/state/orbivane/" + name;
}

inline std::string CacheFileIn(const std::string& root, const std::string& name) {
    return root + "/cache/orbivane/" + name;
}

}  // namespace orbivane::testing
