// The value conversions between PlanetSettings and scripting descriptors,
// shared by the module's scripting and by hosts that build descriptors from
// settings (presets, the dice).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "settings/full_colour_keys.h"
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
// ScratchWord, an enumeration of another type or value as mode 0. False, with
// nothing stored, for a number the field cannot hold (beyond a 32-bit integer's
// or a float's range).
bool ApplyScriptValue(PlanetSettings& settings, const ParameterSpec& spec, const ScriptValue& value);

std::uint32_t OutputModeEnumType();

// A descriptor read into settings as the module reads it: each planet value
// stored with its conversion as it comes, each full colour key kept aside and
// applied at the end, when its high byte is the 8-bit key's value (or, without
// the 8-bit key, the channel's): otherwise a host or a user edited the 8-bit
// key, and it wins.
class ScriptReading {
public:
    explicit ScriptReading(PlanetSettings& settings);
    // False when the value cannot be held (ApplyScriptValue).
    bool Planet(const ParameterSpec& spec, const ScriptValue& value);
    void FullColour(const FullColourKey& full, const ScriptValue& value);
    // Reads one item by key; false when the key is neither a planet key nor a
    // full colour key, or its value cannot be held.
    bool Item(std::uint32_t key, const ScriptValue& value);
    void Finish();

private:
    PlanetSettings& settings_;
    std::array<std::optional<std::int32_t>, kColourChannelCount> eightBit_;  // the 8-bit values read
    std::array<std::optional<std::uint16_t>, kColourChannelCount> full_;     // the full values read
};

}  // namespace orbivane
