// libFuzzer target: any bytes as an action file, and as one --set text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hosts/cli/action_file.h"
#include "settings/parameter_table.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

// The terminology the module's resources describe, built from the parameter table.
const orbivane::host::Terminology& Names() {
    // Built on the first call and kept, so later inputs do not pay for it again.
    static const orbivane::host::Terminology terminology = [] {
        orbivane::host::Terminology t;
        t.enumerationId = "LGty";
        for (const orbivane::ParameterSpec& spec : orbivane::kParameters) {
            // Any kind other than Float and Enumeration is described as "long".
            const bool isDouble = spec.kind == orbivane::ParamKind::Float;
            const bool isEnum = spec.kind == orbivane::ParamKind::Enumeration;
            t.parameters.push_back({spec.name, spec.key, isEnum ? "LGty" : (isDouble ? "doub" : "long"), 0});
        }
        // Numbers below ten get a zero in front: 9 gives "LG09", 10 gives "LG10".
        for (int mode = 1; mode <= 14; ++mode)
            t.enumValues.push_back(
                {"mode " + std::to_string(mode), "LG" + std::string(mode < 10 ? "0" : "") + std::to_string(mode)});
        return t;
    }();
    return terminology;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = orbivane::fuzz::WriteInput(data, size, ".json");
    orbivane::cli::Action action;
    std::string error;
    // Refusing an input is a normal outcome. What counts as a crash is a refusal whose message is
    // longer than 400 characters, as when input is echoed without a limit.
    if (!orbivane::cli::ReadAction(path, Names(), action, error) && error.size() > 400) __builtin_trap();
    orbivane::host::DescriptorItem item;
    // The size is passed along so that zero bytes stay part of the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!orbivane::cli::ParseSetting(text, Names(), item, error) && error.size() > 400) __builtin_trap();
    return 0;
}
