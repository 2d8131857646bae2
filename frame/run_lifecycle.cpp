#include "frame/run_lifecycle.h"

#include <new>

#include "frame/plugin_globals.h"
#include "render/render_context.h"

namespace orbivane {

bool BeginRun(bool hostHasDescriptor) {
    InstanceRecord& instance = *Instance;
    if (instance.render == nullptr) {
        instance.render = new (std::nothrow) RenderContext();
        if (instance.render == nullptr) return false;
    }
    instance.runGuard = 1;
    instance.mapsPrepared = 0;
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
    Instance->render = nullptr;
    Instance->runGuard = 0;
    Instance->mapsPrepared = 0;
}

// The cache files of the temporary folder are not kept yet: there is nothing
// to load, and nothing is saved.
bool LoadLastUsedSettings() { return false; }
bool SaveLastUsedSettings() { return false; }
bool LoadMemoryDotMap() { return false; }
bool SaveMemoryDotMap() { return false; }

}  // namespace orbivane
