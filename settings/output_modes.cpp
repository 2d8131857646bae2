#include "settings/output_modes.h"

#include <cstring>

namespace orbivane {

const std::array<OutputModeInfo, kOutputModeCount> kOutputModes = {{
    //  #  name              code    map    lit    air    clouds cities
    {1, "normal", "LG01", false, true, true, true, true},
    {2, "composite", "LG02", false, true, true, true, true},
    {3, "lit map", "LG03", true, true, true, true, true},
    {4, "map color", "LG04", true, false, false, false, false},
    {5, "land color", "LG05", true, false, false, false, false},
    {6, "land bump", "LG06", true, false, false, false, false},
    {7, "ocean mask", "LG07", true, false, false, false, false},
    {8, "air color", "LG08", true, true, true, false, false},
    {9, "cloud mask", "LG09", true, false, false, true, false},
    {10, "cloud bump", "LG10", true, false, false, true, false},
    {11, "cities", "LG11", true, false, false, false, true},
    {12, "mural", "LG12", true, true, true, true, true},
    {13, "hypsometric", "LG13", true, true, false, false, false},
    {14, "bump w/o ocean", "LG14", true, false, false, false, false},
}};

const OutputModeInfo* FindOutputMode(std::int32_t mode) {
    if (mode < 1 || mode > kOutputModeCount) return nullptr;
    return &kOutputModes[static_cast<std::size_t>(mode - 1)];
}

std::int32_t OutputModeFromCode(const char* code) {
    if (code == nullptr) return 0;
    for (const OutputModeInfo& info : kOutputModes) {
        if (std::memcmp(info.code, code, 4) == 0) return info.number;
    }
    return 0;
}

}  // namespace orbivane
