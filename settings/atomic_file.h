// Writing files so that a failure never leaves a half-written file in place of
// a good one: write a temporary file beside the target, then rename it over.
#pragma once

#include <cstddef>
#include <string>

namespace orbivane {

struct TemporaryFile {
    int fd = -1;
    std::string path;
};

// Creates the temporary file in the target's folder, readable like a normal file.
bool CreateTemporaryBeside(const std::string& target, TemporaryFile& file, std::string& error);
// Flushes and renames it over the target; on failure removes it.
bool CommitTemporary(TemporaryFile& file, const std::string& target, std::string& error);
void DiscardTemporary(TemporaryFile& file);

// Writes every byte; false on a write error.
bool WriteAll(TemporaryFile& file, const void* data, std::size_t size);

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace orbivane
