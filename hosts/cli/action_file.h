// Recorded actions as JSON files: the play mode and the descriptor in order,
// and the host's NAME=VALUE settings checked against the module's terminology.
#pragma once

#include <string>
#include <vector>

#include "hosts/common/descriptor.h"
#include "hosts/common/module_resources.h"

namespace orbivane::cli {

using namespace orbivane::host;

struct Action {
    std::int16_t playMode = hostapi::kPlaySilent;
    std::vector<DescriptorItem> items;
};

bool ReadAction(const std::string& path, const Terminology& terminology, Action& action, std::string& error);
// The JSON text of an action; names come from the terminology.
std::string ActionJson(const Action& action, const Terminology& terminology);
// Writes atomically (temporary file in the same folder, then rename).
bool WriteAction(const std::string& path, const Action& action, const Terminology& terminology, std::string& error);

// "sea level=70", "glue=hypsometric", "0022=70": one item, or false with a message.
bool ParseSetting(const std::string& text, const Terminology& terminology, DescriptorItem& item, std::string& error);

// Play mode names: "silent", "dontDisplay", "display".
bool PlayModeFromName(const std::string& name, std::int16_t& mode);
const char* PlayModeName(std::int16_t mode);

}  // namespace orbivane::cli
