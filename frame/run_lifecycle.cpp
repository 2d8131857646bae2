/*
 * Brackets one run: BeginRun allocates the render context and fills the shared Instance and
 * Settings from the cache files, and EndRun saves the dot map and frees the context. BeginRun
 * needs both globals set, while EndRun accepts a null Instance.
 */
#include "frame/run_lifecycle.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "frame/plugin_globals.h"
#include "render/render_context.h"
#include "settings/cache_files.h"

namespace orbivane {

bool BeginRun(bool hostHasDescriptor) {
    InstanceRecord& instance = *Instance;
    // A context left by an earlier BeginRun is reused, so a repeated start does not leak it.
    if (instance.render == nullptr) {
        instance.render = new (std::nothrow) RenderContext();
        if (instance.render == nullptr) return false;
    }
    instance.runGuard = 1;
    instance.mapsPrepared = 0;
    // Must come before the resets below, or cached values would overwrite them.
    if (!hostHasDescriptor) LoadLastUsedSettings();
    if (instance.FreshInvocation) {
        instance.FreshInvocation = 0;
        Settings->PreviewZoom = 1;
        Settings->PanOffset[0] = 0;
        Settings->PanOffset[1] = 0;
        // A run with the dialog starts the layered export from its default size.
        Settings->exportSizeChoice = 0;
        Settings->exportWidth = 100;
        Settings->exportHeight = 100;
    }
    SetTextField(Settings->SaveDialogPath, "");
    SetTextField(Settings->PresetFolder, "");
    Settings->LoadedCloudIndex = -1;
    LoadMemoryDotMap();
    return true;
}

void EndRun() {
    if (Instance == nullptr) return;
    SaveMemoryDotMap();
    delete Instance->render;
    // Null makes the next BeginRun allocate again and a repeated EndRun delete nothing.
    Instance->render = nullptr;
    Instance->runGuard = 0;
    Instance->mapsPrepared = 0;
}

bool LoadLastUsedSettings() { return LoadCachedSettings(*Settings); }
bool SaveLastUsedSettings() { return SaveCachedSettings(*Settings); }

// Works on a copy, so a failed load leaves the instance's dots unchanged.
bool LoadMemoryDotMap() {
    MemoryDotStates states{};
    std::copy(std::begin(Instance->memoryDots), std::end(Instance->memoryDots), states.begin());
    if (!LoadDotMap(states)) return false;
    std::copy(states.begin(), states.end(), std::begin(Instance->memoryDots));
    return true;
}

bool SaveMemoryDotMap() {
    MemoryDotStates states{};
    std::copy(std::begin(Instance->memoryDots), std::end(Instance->memoryDots), states.begin());
    return SaveDotMap(states);
}

}  // namespace orbivane
