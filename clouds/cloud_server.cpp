/*
 * Settles which server address cloud downloads start from. ReadCloudServerSetting takes the
 * environment variable first, then the file ConfigFilePath locates, and passes the value it finds
 * through CheckedServer, which fills in either url or problem. CloudServer turns that result into
 * an address, falling back to the compiled-in servers when url is empty. Nothing is cached, so a
 * new read sees the current environment and file.
 */
#include "clouds/cloud_server.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/bounded_read.h"
#include "clouds/cloud_source.h"

namespace orbivane {
namespace {

constexpr const char* kVariable = "ORBIVANE_CLOUD_SERVER";
constexpr const char* kKey = "cloud-server";

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// An http or https URL without spaces or control characters; the slashes at its end dropped.
bool CheckedServer(std::string value, CloudServerSetting& setting) {
    while (!value.empty() && value.back() == '/') value.pop_back();
    std::string lower;
    for (char c : value.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t schemeEnd = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
    bool clean = schemeEnd != 0 && value.size() > schemeEnd;
    for (char c : value) clean = clean && static_cast<unsigned char>(c) > ' ' && c != 0x7f;
    if (!clean) {
        setting.problem = setting.origin + ": \"" + value +
                          "\" is not a server address; expected one such as https://mirror.example.org/orbivane";
        return false;
    }
    setting.url = value;
    return true;
}

}  // namespace

std::string ConfigFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value is passed over as if unset, and HOME is tried next.
    if (config != nullptr && config[0] == '/') return std::string(config) + "/orbivane/orbivane.conf";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/orbivane/orbivane.conf";
    return {};
}

CloudServerSetting ReadCloudServerSetting() {
    CloudServerSetting setting;
    // A non-empty variable settles the matter: even a bad value ends here with a problem, and the
    // file is not consulted.
    if (const char* value = std::getenv(kVariable); value != nullptr && *value != 0) {
        setting.origin = kVariable;
        CheckedServer(Trimmed(value), setting);
        return setting;
    }
    const std::string path = ConfigFilePath();
    std::vector<std::uint8_t> bytes;
    std::string error;
    struct stat st {};
    // Other stat failures go on to the read, whose error becomes the problem.
    if (path.empty() || (stat(path.c_str(), &st) != 0 && errno == ENOENT)) return setting;  // no file: no setting
    if (!ReadFileBounded(path, 1u << 16, bytes, error)) {
        setting.origin = path;
        setting.problem = error;
        return setting;
    }
    const std::string text(bytes.begin(), bytes.end());
    int lineNumber = 0;
    for (std::size_t at = 0; at <= text.size();) {
        // With no newline left, end is text.size(), so the next at lies one past it and the loop
        // stops.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = Trimmed(text.substr(at, end - at));
        ++lineNumber;
        at = end + 1;
        const std::size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        if (Trimmed(line.substr(0, equals)) != kKey) continue;
        setting.origin = path + ":" + std::to_string(lineNumber);
        // Clearing first lets a bad later line undo a good earlier one.
        setting.url.clear();
        setting.problem.clear();
        CheckedServer(Trimmed(line.substr(equals + 1)), setting);  // the last line of the key holds
    }
    return setting;
}

std::string CloudServer(const CloudServerSetting& setting, int index) {
    if (!setting.url.empty()) return setting.url;
    return index == 2 ? kMakerDownloadServer : kCloudServers[index == 1 ? 1 : 0];
}

}  // namespace orbivane
