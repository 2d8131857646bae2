#include "settings/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace orbivane {

bool CreateTemporaryBeside(const std::string& target, TemporaryFile& file, std::string& error) {
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    std::string pattern = folder + "/.orbivane-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    file.fd = mkstemp(name.data());
    if (file.fd < 0) {
        error = target + ": cannot write in " + folder + " (" + std::strerror(errno) + ")";
        return false;
    }
    file.path = name.data();
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(file.fd, 0666 & ~mask);
    return true;
}

bool CommitTemporary(TemporaryFile& file, const std::string& target, std::string& error) {
    bool ok = true;
    if (file.fd >= 0) {
        ok = fsync(file.fd) == 0;
        ok = close(file.fd) == 0 && ok;
        file.fd = -1;
    }
    if (ok && std::rename(file.path.c_str(), target.c_str()) == 0) return true;
    error = target + ": " + std::strerror(errno);
    DiscardTemporary(file);
    return false;
}

void DiscardTemporary(TemporaryFile& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    if (!file.path.empty()) std::remove(file.path.c_str());
    file.path.clear();
}

bool WriteAll(TemporaryFile& file, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(file.fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    TemporaryFile file;
    if (!CreateTemporaryBeside(path, file, error)) return false;
    if (!WriteAll(file, text.data(), text.size())) {
        error = path + ": " + std::strerror(errno);
        DiscardTemporary(file);
        return false;
    }
    return CommitTemporary(file, path, error);
}

}  // namespace orbivane
