// The GIMP procedure's parameters, made from the module's scripting
// terminology so that there is one list: their names and kinds, and the
// descriptor items a call's values become.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/descriptor.h"
#include "hosts/common/module_resources.h"

namespace orbivane::gimp {

// Numbers are passed as floats: the terminology calls the light and axis
// directions whole numbers, yet the filter takes fractions for them.
enum class ValueKind { Number, Choice };

struct ProcedureParameter {
    std::string name;         // "sea-level"
    std::string description;  // shown in GIMP's procedure browser
    ValueKind kind = ValueKind::Number;
    host::TerminologyParameter source;
};

// "sea level" -> "sea-level", "X center" -> "x-center".
std::string ProcedureName(const std::string& terminologyName);

// Which of a render's optional inputs a procedure takes after the planet's
// values: none, an animation frame's angles, or the map projection and graticule.
enum class Extras { None, Frame, Projection };

// One parameter per terminology parameter, in its order; the optional inputs
// only as extras says. A choice (the output mode) is a whole number 1..N
// counting the enumeration's values.
std::vector<ProcedureParameter> ProcedureParameters(const host::Terminology& terminology, Extras extras = Extras::None);

// Whether a descriptor key is one of a render's optional inputs (a frame's
// angles, the cube face, the map projection and graticule), which the last
// values drop.
bool IsFrameKey(std::uint32_t key);

// A call's value as a descriptor item: a whole number for a whole-number
// parameter as an integer, other numbers as floats, a choice 1..N as its
// enumeration code. False with a message for a value the
// parameter cannot take.
bool ItemFromValue(const host::Terminology& terminology, const ProcedureParameter& parameter, std::int32_t integer,
                   double number, host::DescriptorItem& item, std::string& error);

}  // namespace orbivane::gimp
