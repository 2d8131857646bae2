/*
 * Walks one folder through a POSIX directory stream that Open starts, NextRegularFile reads onward
 * and the destructor closes.
 */
#include "base/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace orbivane {

FolderListing::~FolderListing() {
    if (handle_ != nullptr) closedir(static_cast<DIR*>(handle_));
}

bool FolderListing::Open(const std::string& folder, std::string& error) {
    folder_ = folder;
    handle_ = opendir(folder.c_str());
    if (handle_ == nullptr) return error = folder + ": " + std::strerror(errno), false;
    return true;
}

bool FolderListing::NextRegularFile(std::string& name) {
    if (handle_ == nullptr) return false;
    while (const dirent* entry = readdir(static_cast<DIR*>(handle_))) {
        struct stat st {};
        // stat follows links, so a link to a regular file counts, while a dangling link or an
        // entry already gone is passed over.
        if (stat((folder_ + "/" + entry->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        name = entry->d_name;
        return true;
    }
    return false;
}

}  // namespace orbivane
