// Weather-satellite image sources for real clouds: where each image lies, where
// the Earth's disk is inside it, and how it becomes a cloud mask. A table of
// ten is compiled in; a list file of the same records can replace it.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace orbivane {

constexpr int kCloudSourceCount = 12;
constexpr std::int32_t kCompiledCloudListVersion = 6;
constexpr std::uint32_t kCloudListMagic = 0xFEDCABB0u;

// Statuses of GetCloudSource.
constexpr std::int32_t kCloudSourceOk = 0;
constexpr std::int32_t kNoSuchCloudSource = 3;

struct CloudSource {
    float DiskLeft = 1, DiskRight = 473, DiskTop = 15, DiskBottom = 450;
    float LevelLow = 0, LevelHigh = 1;
    std::int32_t KeyA = -1, KeyB = -1;
    std::int32_t SourceClass = 1;  // 1 GIF, 2 JPEG
    std::int32_t DateKind = 0;     // 0 none, 1 day stamp, 2 three-hour stamp, 3 date codes in the template
    std::int32_t Flags = 0;        // bit 0: remove overlay pixels KeyA/KeyB; bit 1: re-measure the disk
    float Threshold = 0.5f;
    std::array<std::int32_t, 8> reserved{};
    bool Valid = false;
    std::string Url;  // a template until expanded
    std::string Name = "n/a";
};

// The servers the compiled-in sources live on, and the maker's download server.
extern const char* const kCloudServers[2];
extern const char* const kMakerDownloadServer;
extern const char* const kCloudListPath;  // the list file's path on the maker's server

// The compiled-in entry of an index 0..9, Valid set; others come back not Valid.
CloudSource CompiledCloudSource(int index);

// The sources in use in a run: a loaded list file, or the compiled-in table.
struct CloudSources {
    bool listLoaded = false;
    std::int32_t version = kCompiledCloudListVersion;
    std::array<CloudSource, kCloudSourceCount> entries{};
};

// A list file's bytes; false (and `list` unchanged) for a wrong magic word, a
// short file, or an entry that does not parse.
bool DecodeCloudList(const std::uint8_t* data, std::size_t size, CloudSources& list);
std::vector<std::uint8_t> EncodeCloudList(const CloudSources& list);

// The list file in the cache folder ("Orbivane URLs v3").
bool WriteDefaultList(std::string& error);
bool LoadList(CloudSources& sources);

// The URL with its date filled in for the time `now` (UTC), by the source's DateKind.
std::string ExpandCloudUrl(const CloudSource& source, std::time_t now);

// Entry `index` with its URL expanded; loads the cached list first when none is
// loaded yet. kNoSuchCloudSource when there is none.
std::int32_t GetCloudSource(CloudSources& sources, int index, std::time_t now, CloudSource& out);

}  // namespace orbivane
