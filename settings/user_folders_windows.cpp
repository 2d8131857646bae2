// Where the per-user folders are on Windows: %LOCALAPPDATA%\Orbivane for the
// state and its Cache folder for downloads. Both are made inside the user's
// profile, whose permissions keep them private to the user; a folder that is
// a link (a junction planted there) is refused, not followed.
#include <shlobj.h>

#include "base/atomic_file.h"
#include "base/wide_path.h"
#include "settings/cache_files.h"

namespace orbivane {
namespace {

std::string LocalApplicationData() {
    wchar_t* folder = nullptr;
    std::string path;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder) == S_OK && folder != nullptr)
        path = Utf8(folder);
    CoTaskMemFree(folder);
    return path;
}

std::string FolderPath(bool state) {
    const std::string base = LocalApplicationData();
    if (base.empty()) return {};
    return base + "\\Orbivane" + (state ? "" : "\\Cache");
}

std::string CheckedFolder(bool state, std::string* problem) {
    const std::string folder = FolderPath(state);
    if (folder.empty()) {
        if (problem) *problem = "cannot be placed: the user has no local application data folder";
        return {};
    }
    std::string error;
    if (!state && !MakeOwnFolder(FolderPath(true), error)) {
        if (problem) *problem = error;
        return {};
    }
    if (!MakeOwnFolder(folder, error)) {
        if (problem) *problem = error;
        return {};
    }
    if (problem) problem->clear();
    return folder;
}

}  // namespace

std::string StateFolder(std::string* problem) { return CheckedFolder(true, problem); }
std::string CacheFolder(std::string* problem) { return CheckedFolder(false, problem); }

bool IsPrivateFolder(const std::string& folder) { return folder == FolderPath(true) || folder == FolderPath(false); }

}  // namespace orbivane
