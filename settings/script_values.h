// The value conversions between PlanetSettings and scripting descriptors,
// shared by the module's scripting and by hosts that build descriptors from
// settings (presets, the dice).
#pragma once

#include <cstdint>

#include "settings/parameter_table.h"

namespace orbivane {

struct ScriptValue {
    enum class Type { Integer, Float, Boolean, Enumerated } type = Type::Integer;
    std::int32_t integer = 0;  // integers and booleans
    double number = 0.0;       // floats
    std::uint32_t enumType = 0;
    std::uint32_t enumValue = 0;
};

// The value written for a parameter: a colour channel's high byte, an integer
// as is, a switch's low byte as a boolean, a float as a double, the output mode
// as LG01..LG14 (or <NO>).
ScriptValue ScriptValueOf(const PlanetSettings& settings, const ParameterSpec& spec);

// Stores a value read for a parameter: a colour as (v * 256) mod 65536 through
// ScratchWord, an enumeration of another type or value as mode 0.
void ApplyScriptValue(PlanetSettings& settings, const ParameterSpec& spec, const ScriptValue& value);

std::uint32_t OutputModeEnumType();

}  // namespace orbivane
