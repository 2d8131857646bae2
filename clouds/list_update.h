// Replacing the source list with the maker's current one.
#pragma once

#include <string>

#include "clouds/cloud_source.h"
#include "clouds/download.h"

namespace orbivane {

// Downloads the maker's list, and only when it reads as a whole list puts it in
// place of the cached one and loads it. A download code (kDownloadOk on success);
// a list that does not read gives kDownloadUrlRefused and changes nothing.
int UpdateList(CloudSources& sources, const DownloadOptions& options, std::string& error);

}  // namespace orbivane
