// The 59 scripted parameters, declared once. Scripting, the terminology
// resource, the host's name lookup, settings files and the editor all derive
// from this table. Its order is the terminology's resource order, which is also
// the order of the scripting key list and of the written keys.
#pragma once

#include <array>
#include <cstdint>

#include "settings/planet_settings.h"

namespace orbivane {

enum class ParamKind : std::uint8_t {
    ColourChannel,  // one 16-bit channel of an Rgb16; scripted as its 8-bit value
    Slider,         // 32-bit integer level (0..100 in the editor) or plain integer
    Switch,         // 32-bit integer 0/1, scripted as a boolean
    Float,          // 32-bit float, scripted as a double
    Enumeration,    // the output mode, scripted as an LGty value
    Seed,           // the random seed
};

struct ParameterSpec {
    const char* name;         // terminology name, "sea level"
    char key[5];              // four-character key, "0022"
    ParamKind kind;
    std::uint16_t offset;     // byte offset of the field inside PlanetSettings
    std::int16_t control;     // editor control id, -1 when the editor has none
    double defaultValue;      // 16-bit value for colour channels
};

constexpr int kParameterCount = 59;
extern const std::array<ParameterSpec, kParameterCount> kParameters;

// Lookup by key ("0022") or by terminology name ("sea level"); nullptr when unknown.
const ParameterSpec* FindParameterByKey(const char* key);
const ParameterSpec* FindParameterByName(const char* name);

// The four-character key as a 32-bit code, first character in the high byte.
std::uint32_t KeyCode(const char* key);

// Field access through the table. Integers cover sliders, switches, the seed
// and the output mode; colour channels read and write the 16-bit word.
std::int32_t GetIntegerField(const PlanetSettings& settings, const ParameterSpec& spec);
void SetIntegerField(PlanetSettings& settings, const ParameterSpec& spec, std::int32_t value);
std::uint16_t GetChannelField(const PlanetSettings& settings, const ParameterSpec& spec);
void SetChannelField(PlanetSettings& settings, const ParameterSpec& spec, std::uint16_t value);
float GetFloatField(const PlanetSettings& settings, const ParameterSpec& spec);
void SetFloatField(PlanetSettings& settings, const ParameterSpec& spec, float value);

// Writes the parameter's default into the record.
void ApplyDefault(PlanetSettings& settings, const ParameterSpec& spec);

}  // namespace orbivane
