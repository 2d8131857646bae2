// Test helper: a whole file's bytes.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace orbivane::testing {

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace orbivane::testing
