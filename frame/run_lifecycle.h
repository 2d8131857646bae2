// Per-run set-up and tear-down of the instance record (start and finish).
#pragma once

namespace orbivane {

// Prepares the instance for a run: the renderer's working memory, the
// last-used settings when the host passes no descriptor, the editor's view
// after a fresh invocation, the per-run fields. False when memory ran out.
bool BeginRun(bool hostHasDescriptor);

// Writes what outlives the run and frees the renderer's working memory.
void EndRun();

// Settings and files that outlive a run. Each returns false when there is
// nothing to load or nowhere to save.
bool LoadLastUsedSettings();
bool SaveLastUsedSettings();
bool LoadMemoryDotMap();
bool SaveMemoryDotMap();

}  // namespace orbivane
