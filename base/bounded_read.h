// Reading a whole file that has a known largest size, so that a wrong or
// hostile file never makes the reader take more memory than the format needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orbivane {

// The file's bytes. False, with the path and the reason in error, when it
// cannot be opened or read, or when it holds more than `most` bytes.
bool ReadFileBounded(const std::string& path, std::size_t most, std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace orbivane
