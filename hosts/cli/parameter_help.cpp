/*
 * Finds the range, default and meaning of a scripted parameter. HelpFor looks its key up in the
 * frame parameters, then the full-colour keys, then the parameter table, and the first match
 * decides; a key in none of them comes back as not known. InRange tests a value against that
 * answer.
 */
#include "hosts/cli/parameter_help.h"

#include <cstdio>

#include "base/four_char_code.h"
#include "clouds/cloud_source.h"
#include "settings/frame_parameters.h"
#include "settings/full_colour_keys.h"
#include "settings/output_modes.h"
#include "settings/parameter_table.h"
#include "settings/script_values.h"

namespace orbivane::cli {

using host::TerminologyParameter;

ParameterHelp HelpFor(const TerminologyParameter& p) {
    ParameterHelp help;
    for (const FrameParameterSpec& frame : kFrameParameters)
        if (p.key == frame.key) return {true, frame.minimum, frame.maximum, 0, frame.meaning};
    PlanetSettings defaults{};
    // Defaults are mostly read from freshly reset settings, in the form a script would see.
    ResetSettings(defaults);
    if (const FullColourKey* full = FindFullColourKey(KeyCode(p.key.c_str())))
        return {true, 0, 65535, GetChannelField(defaults, *full->channel), full->meaning};
    const ParameterSpec* spec = FindParameterByKey(p.key.c_str());
    if (spec == nullptr) return help;
    const ScriptValue v = ScriptValueOf(defaults, *spec);
    help.known = true;
    help.meaning = spec->meaning;
    help.minimum = spec->minimum;
    help.maximum = spec->maximum;
    switch (v.type) {
        case ScriptValue::Type::Integer:
            help.defaultValue = v.integer;
            if (spec->kind == ParamKind::ColourChannel) help.minimum = 0, help.maximum = 255;  // scripted as a byte
            break;
        case ScriptValue::Type::Boolean: help.defaultValue = v.integer; break;
        case ScriptValue::Type::Float: help.defaultValue = v.number; break;
        case ScriptValue::Type::Enumerated: {
            // An output mode's default is given by name, while its bounds stay numbers.
            const OutputModeInfo* mode = FindOutputMode(static_cast<std::int32_t>(spec->defaultValue));
            help.defaultValue = mode != nullptr ? mode->name : "";
            break;
        }
    }
    // The source index runs over the compiled-in sources (the table keeps the editor's 0..100 box).
    if (spec->field.integer == &PlanetSettings::DownloadedClouds) help.maximum = kCloudSourceCount - 1;
    // Makes the bounds whole numbers, so that JSON shows 100 and not 100.0.
    if (spec->kind != ParamKind::Float) {
        help.minimum = static_cast<std::int64_t>(help.minimum.get<double>());
        help.maximum = static_cast<std::int64_t>(help.maximum.get<double>());
    }
    return help;
}

// A parameter that is unknown or has no numeric bounds passes. Both bounds are included, NaN
// fails, and range is written only on failure, for example as 0..255.
bool InRange(const TerminologyParameter& p, double value, std::string& range) {
    const ParameterHelp help = HelpFor(p);
    if (!help.known || !help.minimum.is_number() || !help.maximum.is_number()) return true;
    const double low = help.minimum.get<double>(), high = help.maximum.get<double>();
    if (value >= low && value <= high) return true;
    const auto shown = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", v);
        return std::string(text);
    };
    range = shown(low) + ".." + shown(high);
    return false;
}

}  // namespace orbivane::cli
