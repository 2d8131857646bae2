// The fourteen output modes: what each one renders and its scripting name.
#pragma once

#include <array>
#include <cstdint>

namespace orbivane {

struct OutputModeInfo {
    std::int32_t number;  // 1..14, the value of OutputMode
    const char* name;     // terminology name of the LGty enumeration value
    char code[5];         // LGty enumeration value, "LG01".."LG14"
    bool map;             // map view; the others show the globe
    bool lit;             // lit by the sun
    bool air;
    bool clouds;
    bool cities;
};

constexpr int kOutputModeCount = 14;
extern const std::array<OutputModeInfo, kOutputModeCount> kOutputModes;

// The entry for a mode number, or nullptr when the number is not 1..14.
const OutputModeInfo* FindOutputMode(std::int32_t mode);

// The mode for an LGty code ("LG01".."LG14"), or 0 for anything else.
std::int32_t OutputModeFromCode(const char* code);

// Renderer flags that hold for any stored value, also 0 after an unknown
// scripted value: the map view for modes 3 and above, light for 1, 2, 3, 8, 12, 13.
constexpr bool UsesMapProjection(std::int32_t mode) { return mode >= 3; }
constexpr bool IsLitMode(std::int32_t mode) {
    return mode == 1 || mode == 2 || mode == 3 || mode == 8 || mode == 12 || mode == 13;
}

}  // namespace orbivane
