// The layered document export: every map-like output mode of the planet as a
// layer of one RGB document at 8, 16 or 32 bits per channel, rendered and
// written one layer at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orbivane {

constexpr int kPsdLayerCount = 11;

// The output mode of layer index 1..11, in file order.
std::int32_t PsdLayerMode(int index);
// The layer's name: its output mode's name, "a layer" for any other index.
std::string PsdLayerName(int index);

struct PsdJob {
    std::int32_t width = 0, height = 0;  // the selection's size
    int bytesPerChannel = 1;             // 1, 2 or 4 (float)
    bool realClouds = false;             // for the IPTC keywords
    std::int32_t outputMode = 1;
    std::string dateCreated;               // "YYYYMMDD"; empty: today (UTC)
    std::vector<std::uint8_t> iccProfile;  // the host's, when it gives one
};

// Fills `pixels` with layer `index`'s render: width x height pixels of R, G, B
// and transparency, interleaved, in the host's units (8-bit 0..255, 16-bit
// 0..32768, float 0..1). False (with a message) stops the export.
using PsdLayerRenderer =
    std::function<bool(int index, std::int32_t outputMode, std::vector<std::uint8_t>& pixels, std::string& error)>;
// Told the percentage done as rows are written; false cancels.
using PsdProgress = std::function<bool(int percent)>;

// Writes the document to a temporary file beside `path` and renames it over
// `path` only when complete, so a failed or cancelled export never replaces
// a good file. False with a message naming the file.
bool WritePsd(const std::string& path, const PsdJob& job, const PsdLayerRenderer& render, const PsdProgress& progress,
              std::string& error);

// The largest side the document format (version 1) holds.
constexpr std::int32_t kPsdMostSide = 30000;

}  // namespace orbivane
