// libFuzzer target: any bytes as a settings file, read fully and thumbnail-only.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbivane::PlanetSettings settings;
    std::memset(&settings, 0, sizeof settings);
    orbivane::ResetSettings(settings);
    orbivane::SettingsThumbnail thumbnail;
    orbivane::DecodeSettings(data, size, settings, false, true, &thumbnail);
    orbivane::PlanetSettings unchanged = settings;
    orbivane::DecodeSettings(data, size, settings, true, true, &thumbnail);
    if (std::memcmp(&unchanged, &settings, sizeof settings) != 0) __builtin_trap();  // thumbnail-only changed a field
    return 0;
}
