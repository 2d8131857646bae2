// How a host finds the module's resources without running its code: each is an
// exported read-only byte array "<type>_<id>" with a uint32 "<type>_<id>_size".
#pragma once

#include <cstdint>

namespace hostapi {

constexpr const char* kPiPLSymbol = "PiPL_16000";
constexpr const char* kPiPLSizeSymbol = "PiPL_16000_size";
constexpr const char* kAETESymbol = "AETE_16000";
constexpr const char* kAETESizeSymbol = "AETE_16000_size";

// PiPL layout (all integers little-endian, four-character codes stored as
// little-endian 32-bit values, so their characters appear reversed):
//   int32 version (1), int32 property count,
//   per property: vendor code, key code, int32 id, int32 data length, data
//   padded with zeros to a multiple of 4 bytes.
// Property data: 'kind' a code; 'name' and 'catg' length-prefixed strings;
// 'vers' int32 (major << 16 | minor); 'wx86' a zero-terminated entry name;
// 'hstm' int32 version, class code, event code, int16 terminology id,
// zero-terminated scope; 'mode' two bytes, big-endian flag word with bit
// (15 - mode) set for each supported image mode; 'enbl' the condition text;
// 'fici' seven four-byte entries (input handling, output handling, flags 1, flags 2).
constexpr std::int32_t kPiPLVersion = 1;

}  // namespace hostapi
