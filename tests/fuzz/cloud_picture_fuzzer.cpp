// libFuzzer target: any bytes as a downloaded satellite picture (GIF through
// libgd, JPEG), with both clean-ups on.
#include <cstddef>
#include <cstdint>

#include "clouds/cloud_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbivane::CloudSource source = orbivane::CompiledCloudSource(0);
    source.Flags = 3;
    orbivane::CloudImage clouds;
    std::string error;
    orbivane::ConvertCloudPicture(data, size, source, clouds, error);
    return 0;
}
