// Fuzz inputs as files, for readers that take a path: one file per process,
// rewritten for every input.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace orbivane::fuzz {

inline const std::string& InputPath(const char* suffix) {
    static const std::string path = "/tmp/orbivane-fuzz-" + std::to_string(getpid()) + suffix;
    return path;
}

inline const std::string& WriteInput(const std::uint8_t* data, std::size_t size, const char* suffix) {
    const std::string& path = InputPath(suffix);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) __builtin_trap();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) __builtin_trap();
    std::fclose(f);
    return path;
}

}  // namespace orbivane::fuzz
