// Reading a whole file that has a known largest size, so that a wrong or
// hostile file never makes the reader take more memory than the format needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace orbivane {

// Opens a regular file for reading ("rb"). A FIFO, a device or a folder is
// refused without blocking (error: the path and "not a regular file"); null
// with the path and the reason in error when it cannot be opened.
std::FILE* OpenRegularFile(const std::string& path, std::string& error);

// The file's bytes (a regular file only). False, with the path and the reason in error, when it
// cannot be opened or read, or when it holds more than `most` bytes.
bool ReadFileBounded(const std::string& path, std::size_t most, std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace orbivane
