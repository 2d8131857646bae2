// The POSIX form.
#include "base/plain_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace orbivane {

bool IsOwnWritableRegularFile(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), W_OK) == 0;
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
    // A hard link fails when the name is taken, so nothing is replaced.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    // Where links cannot be made (some file systems), a rename when the name is still free.
    struct stat st {};
    if (errno != EEXIST && lstat(to.c_str(), &st) != 0) return std::rename(from.c_str(), to.c_str()) == 0;
    return false;
}

}  // namespace orbivane
