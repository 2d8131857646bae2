/*
 * Turns a module's scripting terminology into a list of procedure arguments, and an argument's
 * value back into a descriptor item. ProcedureParameters keeps each terminology entry as the
 * argument's source, and ItemFromValue takes the key and type from there. Both need the same
 * terminology, because a choice is passed as a position in its enumeration values.
 */
#include "hosts/gimp/gimp_parameters.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "settings/frame_parameters.h"
#include "settings/full_colour_keys.h"
#include "settings/parameter_table.h"

namespace orbivane::gimp {

// Each run of other characters becomes one dash, with none at either end: "Field of View (deg)"
// gives "field-of-view-deg".
std::string ProcedureName(const std::string& terminologyName) {
    std::string name;
    for (char c : terminologyName) {
        // The cast matters because isalnum and tolower are undefined for negative char values
        // other than EOF.
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    while (!name.empty() && name.back() == '-') name.pop_back();
    return name;
}

// Takes the packed key code, while FindFrameRow compares the four-character text.
bool IsFrameKey(std::uint32_t key) {
    for (const FrameParameterSpec& frame : kFrameParameters)
        if (host::FourCharCode(frame.key) == key) return true;
    return false;
}

namespace {

const FrameParameterSpec* FindFrameRow(const std::string& key) {
    for (const FrameParameterSpec& frame : kFrameParameters)
        if (key == frame.key) return &frame;
    return nullptr;
}

}  // namespace

std::vector<ProcedureParameter> ProcedureParameters(const host::Terminology& terminology, Extras extras) {
    std::vector<ProcedureParameter> parameters;
    for (const host::TerminologyParameter& p : terminology.parameters) {
        const FrameParameterSpec* frame = FindFrameRow(p.key);
        // A cube face is for map exports, which GIMP does not make: the
        // procedures keep the arguments scripts already pass.
        if (frame != nullptr && frame->use == FrameUse::CubeFace) continue;
        const bool map = frame != nullptr && frame->use == FrameUse::Map;
        // Map rows appear only with Extras::Projection and the remaining frame rows only with
        // Extras::Frame; a parameter that is no frame row passes either way.
        if (map ? extras != Extras::Projection : frame != nullptr && extras != Extras::Frame) continue;
        // The colours' full 16 bits come back through the last values, not as arguments.
        if (FindFullColourKey(host::FourCharCode(p.key)) != nullptr) continue;
        ProcedureParameter out;
        out.name = ProcedureName(p.name);
        out.source = p;
        if (frame != nullptr) {
            out.description = p.name + ": " + frame->meaning;
        } else if (p.type == terminology.enumerationId) {
            out.kind = ValueKind::Choice;
            out.description = p.name + ":";
            // Choices are numbered from 1, as ItemFromValue expects them: two values A and B read
            // "1 A, 2 B".
            for (std::size_t i = 0; i < terminology.enumValues.size(); ++i)
                out.description += " " + std::to_string(i + 1) + " " + terminology.enumValues[i].name + ",";
            if (out.description.back() == ',') out.description.pop_back();
        } else {
            const ParameterSpec* spec = FindParameterByKey(p.key.c_str());
            out.description = spec != nullptr ? p.name + ": " + spec->meaning : p.name;
        }
        parameters.push_back(out);
    }
    return parameters;
}

// A Number parameter uses only number and a Choice only integer. The item is reset first, so
// nothing from an earlier use remains; on a reported error it holds just the key.
bool ItemFromValue(const host::Terminology& terminology, const ProcedureParameter& parameter, std::int32_t integer,
                   double number, host::DescriptorItem& item, std::string& error) {
    item = host::DescriptorItem{};
    item.key = host::FourCharCode(parameter.source.key);
    switch (parameter.kind) {
        case ValueKind::Number:
            if (!std::isfinite(number)) {
                error = parameter.name + ": not a number";
                return false;
            }
            // A whole value for a "long" parameter becomes an integer item, so 3.0 is sent as 3. A
            // fraction such as 2.5 is not rounded but goes as a float.
            if (parameter.source.type == "long" && number == std::floor(number)) {
                // The range is checked before the cast, because converting a double that does not
                // fit the integer type is undefined.
                if (!(number >= -2147483648.0 && number <= 2147483647.0)) {
                    char shown[32];  // 1e+300, not three hundred digits
                    std::snprintf(shown, sizeof shown, "%.6g", number);
                    error = parameter.name + ": " + shown + " is out of range for a whole number";
                    return false;
                }
                item.type = hostapi::kTypeInteger;
                item.integer = static_cast<std::int64_t>(number);
            } else {
                item.type = hostapi::kTypeFloat;
                item.number = number;
            }
            return true;
        case ValueKind::Choice:
            // The test against 1 comes first, so a negative number never reaches the cast, where
            // it would wrap to a huge value.
            if (integer < 1 || static_cast<std::size_t>(integer) > terminology.enumValues.size()) {
                error = parameter.name + ": " + std::to_string(integer) + " is not one of 1.." +
                        std::to_string(terminology.enumValues.size());
                return false;
            }
            item.type = hostapi::kTypeEnumerated;
            item.enumType = host::FourCharCode(parameter.source.type);
            // Position 1 is element 0, and the item carries that value's four-character code, not
            // its position.
            item.integer = host::FourCharCode(terminology.enumValues[static_cast<std::size_t>(integer) - 1].code);
            return true;
    }
    return false;
}

}  // namespace orbivane::gimp
