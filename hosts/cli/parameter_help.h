// What a script may give a parameter, in its scripted units: the range, the
// default and one line on what it does, from the parameter tables. `describe`
// prints it; --set keeps to it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "hosts/common/module_resources.h"

namespace orbivane::cli {

struct ParameterHelp {
    bool known = false;
    nlohmann::json minimum, maximum, defaultValue;
    std::string meaning;
};

ParameterHelp HelpFor(const host::TerminologyParameter& p);

// Whether a number lies in the parameter's range; the range as "0..100" otherwise.
bool InRange(const host::TerminologyParameter& p, double value, std::string& range);

}  // namespace orbivane::cli
