// Small questions about files and one careful rename, for the folder jobs
// that rewrite files in place (the thumbnail refresh).
#pragma once

#include <string>

namespace orbivane {

// Whether path names a regular file that is the folder's own (not reached
// through a symbolic link or another reparse point) and that this process may write.
bool IsOwnWritableRegularFile(const std::string& path);

// Renames from to `to` unless a file is already there (that file is kept, and
// from stays). False when nothing was moved.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace orbivane
