/*
 * Writes one buffer as a whole file through CreateBeside, Write and Commit; on an early return the
 * TemporaryFile destructor removes the partial file.
 */
#include <cerrno>
#include <cstring>

#include "base/atomic_file.h"

namespace orbivane {

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& error,
                         AtLink atLink) {
    TemporaryFile file;
    if (!file.CreateBeside(path, error, atLink)) return false;
    if (!file.Write(data, size)) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return file.Commit(path, error);
}

}  // namespace orbivane
