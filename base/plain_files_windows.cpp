// The Windows form: attributes for the questions, MoveFileExW without
// MOVEFILE_REPLACE_EXISTING for the rename (it fails when the name is taken).
#include <windows.h>

#include "base/plain_files.h"
#include "base/wide_path.h"

namespace orbivane {

bool IsOwnWritableRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    constexpr DWORD kNotPlain =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY;
    return (attributes & kNotPlain) == 0;
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
    return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_COPY_ALLOWED) != 0;
}

}  // namespace orbivane
