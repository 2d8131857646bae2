/*
 * Reads a regular file in blocks of 64 KiB and gives up, with the bytes cleared, once it exceeds
 * the caller's limit.
 */
#include "base/bounded_read.h"

#include <cstdio>

namespace orbivane {

bool ReadFileBounded(const std::string& path, std::size_t most, std::vector<std::uint8_t>& bytes, std::string& error) {
    bytes.clear();
    std::FILE* file = OpenRegularFile(path, error);
    if (file == nullptr) return false;
    std::uint8_t buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // `bytes` never holds more than `most`, so the subtraction cannot wrap. With a limit of
        // 100000, one full block leaves 34464, and a second full block is refused.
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
