// The cloud chooser's services as the module's record (OrbivaneEditorHost)
// gives them: its C callbacks as the chooser's plain functions.
#pragma once

#include "editor/cloud_choice.h"
#include "editor/editor_entry.h"

namespace orbivane::editor {

struct CloudServices {
    CloudFetch fetch;
    CloudImport import;
    CloudSourcesQuery sources;
    CloudListUpdate updateList;
};

// Each service the record has; those of an older module's shorter record, or
// left null, stay empty. The functions hold `host`, which must outlive them.
CloudServices CloudServicesOf(const OrbivaneEditorHost& host);

}  // namespace orbivane::editor
