// The settings file (.q1q): 32-bit big-endian words carrying every planet
// setting, then an optional JPEG thumbnail. Version 40 is written; versions 1
// to 40 are read, old values upgraded in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/planet_settings.h"

namespace orbivane {

constexpr std::int32_t kSettingsFileVersion = 40;
constexpr std::int32_t kMaxThumbnailSide = 128;
constexpr std::int32_t kMaxThumbnailBytes = 128 * 128 * 3;

// File helper results.
constexpr std::int16_t kFileOk = 0;
constexpr std::int16_t kFileReadError = -19;
constexpr std::int16_t kFileWriteError = -20;
constexpr std::int16_t kFileOpenError = 99;
constexpr std::int16_t kNotSettingsFile = -21;  // the first word is not a version from 1 to 40

// A thumbnail as stored: JPEG bytes (version 40), or raw RGB rows from the old
// slot of versions 22 to 39.
struct SettingsThumbnail {
    bool present = false;
    bool raw = false;  // raw RGB (old slot) rather than JPEG
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

struct SettingsReadResult {
    std::int16_t status = kFileOk;
    std::int32_t version = 0;
    bool thumbnailFound = false;
    std::int32_t oldSlotStatus = 0;  // the status word of the old raw thumbnail slot
};

// The files' 32-bit big-endian words.
void AppendWord(std::vector<std::uint8_t>& bytes, std::int32_t value);
std::int32_t WordAt(const std::uint8_t* bytes);

// The file's bytes for the settings and an optional JPEG thumbnail.
std::vector<std::uint8_t> EncodeSettings(const PlanetSettings& settings, const SettingsThumbnail* thumbnail);

// Reads settings from file bytes. With thumbnailOnly no field changes; with
// wantThumbnail the thumbnail's bytes are returned. Fields a short file lacks
// keep their values.
SettingsReadResult DecodeSettings(const std::uint8_t* data, std::size_t size, PlanetSettings& settings,
                                  bool thumbnailOnly, bool wantThumbnail, SettingsThumbnail* thumbnail);

// Writes the file through a temporary file in the same folder renamed over the
// target, so a failed write never replaces a good file. 0, 99 or -20.
std::int16_t WriteSettingsFile(const std::string& path, const PlanetSettings& settings,
                               const SettingsThumbnail* thumbnail = nullptr);

// Reads a file; 99 when it cannot be opened, -21 when it is not a settings file
// (nothing changes then).
SettingsReadResult ReadSettingsFile(const std::string& path, PlanetSettings& settings, bool thumbnailOnly,
                                    bool wantThumbnail = false, SettingsThumbnail* thumbnail = nullptr);

}  // namespace orbivane
