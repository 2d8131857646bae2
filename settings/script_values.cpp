/*
 * Converts between record fields and script values, and reads a script's items into a record.
 * ScriptReading takes the items one at a time through Item, which applies planet parameters at
 * once but only remembers full 16-bit colours. Finish must come after the last item: it then
 * compares each remembered colour with the 8-bit value, so the two keys may arrive in either
 * order.
 */
#include "settings/script_values.h"

#include <cmath>
#include <limits>

#include "base/four_char_code.h"
#include "settings/output_modes.h"

namespace orbivane {

std::uint32_t OutputModeEnumType() { return KeyCode("LGty"); }

ScriptValue ScriptValueOf(const PlanetSettings& settings, const ParameterSpec& spec) {
    ScriptValue v;
    switch (spec.kind) {
        case ParamKind::ColourChannel: v.integer = High8(GetChannelField(settings, spec)); break;
        case ParamKind::Slider:
        case ParamKind::Seed: v.integer = GetIntegerField(settings, spec); break;
        case ParamKind::Switch:
            v.type = ScriptValue::Type::Boolean;
            // Only the low byte counts, so a stored 256 reads as false.
            v.integer = (GetIntegerField(settings, spec) & 0xFF) ? 1 : 0;
            break;
        case ParamKind::Float:
            v.type = ScriptValue::Type::Float;
            v.number = static_cast<double>(GetFloatField(settings, spec));
            break;
        case ParamKind::Enumeration: {
            v.type = ScriptValue::Type::Enumerated;
            v.enumType = OutputModeEnumType();
            const OutputModeInfo* info = FindOutputMode(GetIntegerField(settings, spec));
            // A stored mode outside 1..14 has no row and is written as the code "<NO>".
            v.enumValue = info ? KeyCode(info->code) : KeyCode("<NO>");
            break;
        }
    }
    return v;
}

bool ApplyScriptValue(PlanetSettings& settings, const ParameterSpec& spec, const ScriptValue& v) {
    const bool number = v.type == ScriptValue::Type::Float;
    const auto integer = [&v, number]() -> std::int32_t {
        return number ? static_cast<std::int32_t>(v.number) : v.integer;
    };
    const bool integerKind =
        spec.kind == ParamKind::ColourChannel || spec.kind == ParamKind::Slider || spec.kind == ParamKind::Seed;
    // Checked before the cast, which is undefined out of range. The cast drops the fraction, so
    // 2147483647.9 still fits; NaN fails both comparisons and is refused.
    if (number && integerKind && !(v.number > -2147483649.0 && v.number < 2147483648.0)) return false;
    // Refuses finite numbers too large for a float; infinities and NaN pass through to the field.
    if (number && spec.kind == ParamKind::Float && std::isfinite(v.number) &&
        std::fabs(v.number) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    switch (spec.kind) {
        case ParamKind::ColourChannel:
            // Keeps the value before it wraps, for Planet to record. The word stored is the value
            // times 256, modulo 65536: 59 gives 15104, 300 gives 11264 and -1 gives 65280.
            settings.ScratchWord = integer();
            SetChannelField(
                settings, spec,
                static_cast<std::uint16_t>((static_cast<std::uint32_t>(settings.ScratchWord) * 256u) % 65536u));
            return true;
        case ParamKind::Slider:
        case ParamKind::Seed: SetIntegerField(settings, spec, integer()); return true;
        case ParamKind::Switch:
            SetIntegerField(settings, spec,
                            (v.type == ScriptValue::Type::Float ? v.number != 0.0 : v.integer != 0) ? 1 : 0);
            return true;
        case ParamKind::Float:
            SetFloatField(
                settings, spec,
                static_cast<float>(v.type == ScriptValue::Type::Float ? v.number : static_cast<double>(v.integer)));
            return true;
        case ParamKind::Enumeration: {
            // Stays 0 when the type or code is unknown, and 0 is then stored and reported as
            // success.
            std::int32_t mode = 0;
            if (v.type == ScriptValue::Type::Enumerated && v.enumType == OutputModeEnumType()) {
                for (const OutputModeInfo& info : kOutputModes)
                    if (KeyCode(info.code) == v.enumValue) mode = info.number();
            }
            SetIntegerField(settings, spec, mode);
            return true;
        }
    }
    return true;
}

ScriptReading::ScriptReading(PlanetSettings& settings) : settings_(settings) {}

bool ScriptReading::Planet(const ParameterSpec& spec, const ScriptValue& value) {
    // A refused value leaves the field and the remembered 8-bit value as they were.
    if (!ApplyScriptValue(settings_, spec, value)) return false;
    if (spec.kind != ParamKind::ColourChannel) return true;
    for (const FullColourKey& full : FullColourKeys())
        if (full.channel == &spec) eightBit_[static_cast<std::size_t>(FullColourIndex(full))] = settings_.ScratchWord;
    return true;
}

void ScriptReading::FullColour(const FullColourKey& full, const ScriptValue& value) {
    // Only a whole channel value counts; anything else leaves the 8-bit key alone.
    std::optional<std::uint16_t>& slot = full_[static_cast<std::size_t>(FullColourIndex(full))];
    // Cleared first, so a later unusable value also drops an earlier good one.
    slot.reset();
    double v = -1;
    if (value.type == ScriptValue::Type::Integer) v = value.integer;
    if (value.type == ScriptValue::Type::Float) v = value.number;
    if (v >= 0 && v <= 65535 && v == std::floor(v)) slot = static_cast<std::uint16_t>(v);
}

// False means either an unknown key or a refused planet value; an unusable full colour still
// returns true.
bool ScriptReading::Item(std::uint32_t key, const ScriptValue& value) {
    for (const ParameterSpec& spec : kParameters) {
        if (KeyCode(spec.key) == key) return Planet(spec, value);
    }
    if (const FullColourKey* full = FindFullColourKey(key)) {
        FullColour(*full, value);
        return true;
    }
    return false;
}

void ScriptReading::Finish() {
    for (const FullColourKey& full : FullColourKeys()) {
        const auto i = static_cast<std::size_t>(FullColourIndex(full));
        if (!full_[i]) continue;
        // Without an 8-bit item, the channel already in the record is the one compared.
        const std::int32_t eightBit = eightBit_[i].value_or(High8(GetChannelField(settings_, *full.channel)));
        // The full value wins only if its high byte agrees: with 59 scripted, 15132 replaces
        // 15104, but 40133, whose high byte is 156, is ignored.
        if (eightBit == High8(*full_[i])) SetChannelField(settings_, *full.channel, *full_[i]);
    }
}

}  // namespace orbivane
