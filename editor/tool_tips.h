// The editor's tool tips from one table: for each button a line on what it
// does; for the parameters' controls, their name, what they do and their range
// from the parameter table.
#pragma once

#include <string>

namespace orbivane::editor {

// The tool tip of a control; empty for ids that have none (labels, placeholders).
std::string ToolTipFor(int id);

}  // namespace orbivane::editor
