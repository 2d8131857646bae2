// Opening a file for reading only when it is a regular file: the Windows form.
// A device, a pipe or a folder is refused without reading from it.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "base/bounded_read.h"
#include "base/wide_path.h"

namespace orbivane {

std::FILE* OpenRegularFile(const std::string& path, std::string& error) {
    HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = path + ": " + SystemErrorText(GetLastError());
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        error = path + ": not a regular file";
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        error = path + ": cannot be opened";
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (file == nullptr) {
        _close(fd);
        error = path + ": cannot be opened";
    }
    return file;
}

}  // namespace orbivane
