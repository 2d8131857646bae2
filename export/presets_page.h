// The presets page: one framed thumbnail per settings file of a folder.
#pragma once

#include <string>

namespace orbivane {

// Writes the page for every "*.q1q" file of `folder` (in the order the system
// lists them), their embedded thumbnails as JPEG pictures beside it. A file
// without a JPEG thumbnail keeps its cell with no picture. False with a message
// when the page cannot be written.
bool WritePresetsPage(const std::string& folder, const std::string& pagePath, std::string& error);

}  // namespace orbivane
