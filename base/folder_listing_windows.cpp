// The Windows form: FindFirstFileW and FindNextFileW over "FOLDER\*", with the
// names in UTF-8. The first entry comes with the listing; it is handed out first.
#include "base/folder_listing.h"
#include "base/wide_path.h"

namespace orbivane {
namespace {

bool IsRegularFile(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

FolderListing::~FolderListing() {
    if (handle_ != nullptr) FindClose(handle_);
}

bool FolderListing::Open(const std::string& folder, std::string& error) {
    folder_ = folder;
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileW(WidePath(folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return true;  // a folder without a single entry
        return error = folder + ": " + SystemErrorText(code), false;
    }
    handle_ = find;
    firstTaken_ = !IsRegularFile(entry);
    if (!firstTaken_) first_ = Utf8(entry.cFileName);
    return true;
}

bool FolderListing::NextRegularFile(std::string& name) {
    if (!firstTaken_) {
        firstTaken_ = true;
        name = first_;
        return true;
    }
    if (handle_ == nullptr) return false;
    WIN32_FIND_DATAW entry{};
    while (FindNextFileW(handle_, &entry)) {
        if (!IsRegularFile(entry)) continue;
        name = Utf8(entry.cFileName);
        return true;
    }
    return false;
}

}  // namespace orbivane
