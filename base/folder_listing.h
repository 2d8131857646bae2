// The regular files of one folder, in the order the system lists them.
#pragma once

#include <string>

namespace orbivane {

class FolderListing {
public:
    FolderListing() = default;
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // False, with the folder and the reason, when it cannot be listed.
    bool Open(const std::string& folder, std::string& error);
    // The next entry that is a regular file (after links; folders, pipes and
    // devices are passed over); false at the end.
    bool NextRegularFile(std::string& name);

private:
    std::string folder_;
    void* handle_ = nullptr;  // the system's listing
    std::string first_;       // Windows: the first entry's name, read when the listing opened
    bool firstTaken_ = true;
};

}  // namespace orbivane
