// libFuzzer target: any bytes as a satellite source list; what reads must write
// back to bytes that read the same.
#include <cstddef>
#include <cstdint>

#include "clouds/cloud_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbivane::CloudSources list;
    if (!orbivane::DecodeCloudList(data, size, list)) return 0;
    const std::vector<std::uint8_t> once = orbivane::EncodeCloudList(list);
    orbivane::CloudSources again;
    if (!orbivane::DecodeCloudList(once.data(), once.size(), again)) __builtin_trap();
    if (orbivane::EncodeCloudList(again) != once) __builtin_trap();
    return 0;
}
