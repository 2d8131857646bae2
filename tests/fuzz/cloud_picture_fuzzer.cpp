// libFuzzer target: any bytes as a downloaded satellite picture (GIF through
// libgd, JPEG), with both clean-ups on. Pictures over a megapixel are passed
// over: the conversion takes them, they only slow the search down (the size
// limit itself is a unit test's).
#include <cstddef>
#include <cstdint>

#include "clouds/cloud_image.h"
#include "procgen/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::int64_t kLargest = 1 << 20;
    if (size >= 10 && data[0] == 'G' && std::int64_t{data[6] | data[7] << 8} * (data[8] | data[9] << 8) > kLargest)
        return 0;
    if (size >= 2 && data[0] == 0xFF) {
        const orbivane::JpegProbe probe = orbivane::ProbeJpegData(data, size);
        if (std::int64_t{probe.width} * probe.height > kLargest) return 0;
    }
    orbivane::CloudSource source = orbivane::CompiledCloudSource(0);
    source.Flags = 3;
    orbivane::CloudImage clouds;
    std::string error;
    orbivane::ConvertCloudPicture(data, size, source, clouds, error);
    return 0;
}
