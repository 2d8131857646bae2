// A filter module loaded into the host: its entry point and its resources.
#pragma once

#include <string>

#include "hostapi/filter_record.h"
#include "hosts/common/module_resources.h"

namespace orbivane::host {

struct PluginModule {
    void* library = nullptr;
    hostapi::PluginMainProc entry = nullptr;
    PiPLInfo pipl;
    Terminology terminology;

    PluginModule() = default;
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;
    ~PluginModule();
};

// Loads the module, reads and checks its property list (a filter with an entry
// point) and its terminology. False with a message naming the problem.
bool LoadPluginModule(const std::string& path, PluginModule& module, std::string& error);

// Orbivane.8bf beside the running executable.
std::string DefaultModulePath();

}  // namespace orbivane::host
