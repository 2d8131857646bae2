// The editor dialog, run modally at start when ShowDialog is set.
#pragma once

struct OrbivaneEditorHost;

namespace orbivane {

// True when the user accepted (OK), false when the editor was cancelled.
bool RunEditor();

// The editor record's real-clouds services, done by this module: fetch and
// import into the cloud cache, the satellite sources and their list's update.
void FillCloudServices(OrbivaneEditorHost& host);

}  // namespace orbivane
