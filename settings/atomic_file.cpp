/*
 * Replaces a file's contents by way of a temporary file in the same folder. WriteFileAtomically
 * runs CreateBeside, Write and Commit in that order. They share fd_ and path_, where -1 and an
 * empty string mean nothing to close or remove, so a repeated Discard has no effect.
 */
#include "settings/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace orbivane {

bool TemporaryFile::CreateBeside(const std::string& target, std::string& error) {
    Discard();
    const std::size_t slash = target.find_last_of('/');
    // "/a/b" gives "/a", "/b" gives "/" and a bare name gives "."; rename cannot cross file
    // systems, so the temporary file starts out here.
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    std::string pattern = folder + "/.orbivane-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
        error = target + ": cannot write in " + folder + " (" + std::strerror(errno) + ")";
        return false;
    }
    path_ = name.data();
    // umask can only be read by setting it, so it is put back at once; a mask of 022 turns
    // mkstemp's 0600 into 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
    return true;
}

bool TemporaryFile::Write(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd_, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool TemporaryFile::Commit(const std::string& target, std::string& error) {
    bool ok = !path_.empty();
    if (fd_ >= 0) {
        // Each call stands left of && so that close still runs after a failed fsync.
        ok = fsync(fd_) == 0 && ok;
        ok = close(fd_) == 0 && ok;
        fd_ = -1;
    }
    if (ok && std::rename(path_.c_str(), target.c_str()) == 0) {
        path_.clear();
        return true;
    }
    error = target + ": " + std::strerror(errno);
    Discard();
    return false;
}

void TemporaryFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!path_.empty()) std::remove(path_.c_str());
    path_.clear();
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& error) {
    TemporaryFile file;
    if (!file.CreateBeside(path, error)) return false;
    if (!file.Write(data, size)) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return file.Commit(path, error);
}

}  // namespace orbivane
