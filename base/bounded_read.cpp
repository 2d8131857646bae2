#include "base/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orbivane {

std::FILE* OpenRegularFile(const std::string& path, std::string& error) {
    // Non-blocking, so that opening a FIFO with no writer returns at once.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = path + ": not a regular file";
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        close(fd);
    }
    return file;
}

bool ReadFileBounded(const std::string& path, std::size_t most, std::vector<std::uint8_t>& bytes, std::string& error) {
    bytes.clear();
    std::FILE* file = OpenRegularFile(path, error);
    if (file == nullptr) return false;
    std::uint8_t buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (got > most - bytes.size()) {
            std::fclose(file);
            bytes.clear();
            error = path + ": larger than " + std::to_string(most) + " bytes";
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        bytes.clear();
        error = path + ": read error";
        return false;
    }
    return true;
}

}  // namespace orbivane
