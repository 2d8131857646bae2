// The 59 scripted parameters, declared once. Scripting, the terminology
// resource, the host's name lookup, settings files and the editor all derive
// from this table. Its order is the terminology's resource order, which is also
// the order of the scripting key list and of the written keys.
#pragma once

#include <array>
#include <cstdint>

#include "base/four_char_code.h"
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

// Where a parameter lives in PlanetSettings, as typed member pointers: exactly
// one of them is set, and the row constructors below only accept the member
// type their kind stores, so a kind that does not match its field's type does
// not compile.
struct FieldRef {
    std::int32_t PlanetSettings::*integer = nullptr;  // sliders, switches, the seed, the output mode
    Rgb16 PlanetSettings::*colour = nullptr;          // colour channels: the colour ...
    std::uint16_t Rgb16::*channel = nullptr;          // ... and its channel
    float PlanetSettings::*real = nullptr;            // plain floats
    float (PlanetSettings::*vector)[3] = nullptr;     // direction components: the vector ...
    std::int32_t index = 0;                           // ... and the component
};

struct ParameterSpec {
    const char* name;  // terminology name, "sea level"
    const char* key;   // four-character key, "0022"
    ParamKind kind;
    FieldRef field;
    std::int16_t control;     // editor control id, -1 when the editor has none
    double defaultValue;      // 16-bit value for colour channels
    double minimum, maximum;  // the value range the editor and the dice keep to
    const char* label;        // the editor's label text, nullptr when it draws none
    const char* meaning;      // one line on what it does, for help texts
    // The type the terminology declares: "long" for integers, colour channels,
    // switches and also the light and axis (read and written as floats),
    // "doub" for the centre's fractions, "LGty" for the output mode.
    const char* terminologyType = "long";
    // Whether the settings snapshot holds it (an undo step, CopySettings); the
    // centre and the downloaded clouds are kept apart.
    bool inSnapshot = true;
};

// The same row, kept out of the settings snapshot.
constexpr ParameterSpec OutsideSnapshot(ParameterSpec row) {
    row.inSnapshot = false;
    return row;
}

// Row constructors, one per kind; each takes only the member type its kind stores.
constexpr ParameterSpec ChannelRow(const char* name, const char* key, Rgb16 PlanetSettings::*colour,
                                   std::uint16_t Rgb16::*channel, std::int16_t control, double defaultValue,
                                   const char* meaning = "") {
    FieldRef f;
    f.colour = colour;
    f.channel = channel;
    return {name, key, ParamKind::ColourChannel, f, control, defaultValue, 0, 65535, nullptr, meaning};
}
constexpr ParameterSpec SliderRow(const char* name, const char* key, std::int32_t PlanetSettings::*field,
                                  std::int16_t control, double defaultValue, const char* label,
                                  const char* meaning = "") {
    FieldRef f;
    f.integer = field;
    return {name, key, ParamKind::Slider, f, control, defaultValue, 0, 100, label, meaning};
}
constexpr ParameterSpec SwitchRow(const char* name, const char* key, std::int32_t PlanetSettings::*field,
                                  std::int16_t control, const char* label, const char* meaning = "") {
    FieldRef f;
    f.integer = field;
    return {name, key, ParamKind::Switch, f, control, 0, 0, 1, label, meaning};
}
constexpr ParameterSpec DirectionRow(const char* name, const char* key, float (PlanetSettings::*vector)[3],
                                     std::int32_t index, std::int16_t control, double defaultValue,
                                     const char* meaning = "") {
    FieldRef f;
    f.vector = vector;
    f.index = index;
    return {name, key, ParamKind::Float, f, control, defaultValue, -1, 1, nullptr, meaning};
}
constexpr ParameterSpec FractionRow(const char* name, const char* key, float PlanetSettings::*field,
                                    double defaultValue, const char* meaning = "") {
    FieldRef f;
    f.real = field;
    return {name, key, ParamKind::Float, f, -1, defaultValue, 0, 1, nullptr, meaning, "doub", false};
}
constexpr ParameterSpec ModeRow(const char* name, const char* key, std::int32_t PlanetSettings::*field,
                                std::int16_t control, double defaultValue, const char* meaning = "") {
    FieldRef f;
    f.integer = field;
    return {name, key, ParamKind::Enumeration, f, control, defaultValue, 1, 14, nullptr, meaning, "LGty"};
}
constexpr ParameterSpec SeedRow(const char* name, const char* key, std::int32_t PlanetSettings::*field,
                                double defaultValue, const char* meaning = "") {
    FieldRef f;
    f.integer = field;
    return {name, key, ParamKind::Seed, f, -1, defaultValue, 0, 2047, nullptr, meaning};
}

constexpr int kParameterCount = 59;
extern const std::array<ParameterSpec, kParameterCount> kParameters;

// Lookup by key ("0022") or by terminology name ("sea level"); nullptr when unknown.
const ParameterSpec* FindParameterByKey(const char* key);
const ParameterSpec* FindParameterByName(const char* name);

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
