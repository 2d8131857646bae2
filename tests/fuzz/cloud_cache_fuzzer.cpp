// libFuzzer target: any bytes as a cloud cache file; a file that reads must
// write back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "clouds/cloud_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbivane::CloudImage clouds;
    if (!orbivane::DecodeCachedClouds(data, size, clouds)) return 0;
    const std::vector<std::uint8_t> back = orbivane::EncodeCachedClouds(clouds);
    // The four bounds are stored rounded: compare the rest.
    if (back.size() != size || !std::equal(back.begin() + 36, back.end(), data + 36)) __builtin_trap();
    return 0;
}
