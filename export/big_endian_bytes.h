// Building big-endian binary blocks (PSD headers and resources, IPTC records).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orbivane {

struct BigEndianBytes {
    std::vector<std::uint8_t> bytes;

    void U8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v & 255u)); }
    void U16(std::uint32_t v) {
        U8(v >> 8);
        U8(v);
    }
    void U32(std::uint32_t v) {
        U16(v >> 16);
        U16(v);
    }
    void F32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Text(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    void Append(const std::vector<std::uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    // Zero bytes up to a multiple of `unit`.
    void PadTo(std::size_t unit) {
        while (bytes.size() % unit != 0) bytes.push_back(0);
    }
    std::size_t Size() const { return bytes.size(); }
};

}  // namespace orbivane
