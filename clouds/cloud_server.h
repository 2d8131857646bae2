// Where the compiled-in cloud sources and the source list are fetched from.
// Their servers are out of reach for many users, so a mirror holding the same
// paths can stand in for them: ORBIVANE_CLOUD_SERVER, else a line
//     cloud-server = https://mirror.example.org/orbivane
// in $XDG_CONFIG_HOME/orbivane/orbivane.conf (default ~/.config/orbivane/).
#pragma once

#include <string>

namespace orbivane {

struct CloudServerSetting {
    std::string url;      // without a trailing slash; empty: the compiled-in servers
    std::string origin;   // where it was set, for messages
    std::string problem;  // a value that is not an http(s) URL: a sentence naming where it was set
};

std::string ConfigFilePath();  // empty when there is no configuration folder
CloudServerSetting ReadCloudServerSetting();

// The compiled-in server `index` (0 or 1 of kCloudServers, 2 for the maker's
// download server), or the setting when there is one.
std::string CloudServer(const CloudServerSetting& setting, int index);

}  // namespace orbivane
