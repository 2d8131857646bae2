// Basic types, codes and constants of the filter host interface shared by the
// Orbivane module and its hosts. The binary layout is the public filter interface's.
#pragma once

#include <cstdint>

#include "base/four_char_code.h"
#include "base/rect32.h"
#include "base/status.h"

namespace hostapi {

using OSErr = std::int16_t;
using OSType = std::uint32_t;  // four-character code, first character in the high byte
using Fixed = std::int32_t;    // 16.16 fixed point
using Boolean = std::uint8_t;

// A relocatable block: a pointer to the pointer that holds the data.
using Handle = char**;

struct Rect16 {
    std::int16_t top, left, bottom, right;
};
using Rect32 = ::orbivane::Rect32;
using ::orbivane::Status;
using ::orbivane::StatusCode;
struct Point16 {
    std::int16_t v, h;
};
struct Point32 {
    std::int32_t v, h;
};
struct RGBColor {
    std::uint16_t red, green, blue;
};

constexpr OSType MakeOSType(const char (&code)[5]) { return ::orbivane::KeyCode(code); }

// The 16-bit rectangle fields and the 32-bit ones: coordinates beyond 16 bits are clamped.
constexpr std::int16_t Clamp16(std::int32_t v) {
    return static_cast<std::int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}
constexpr Rect16 To16(const Rect32& r) {
    return Rect16{Clamp16(r.top), Clamp16(r.left), Clamp16(r.bottom), Clamp16(r.right)};
}
constexpr Rect32 From16(const Rect16& r) { return Rect32{r.top, r.left, r.bottom, r.right}; }

// Selectors of PluginMain.
constexpr std::int16_t kSelectorAbout = 0;
constexpr std::int16_t kSelectorParameters = 1;
constexpr std::int16_t kSelectorPrepare = 2;
constexpr std::int16_t kSelectorStart = 3;
constexpr std::int16_t kSelectorContinue = 4;
constexpr std::int16_t kSelectorFinish = 5;

// Image modes.
constexpr std::int16_t kModeBitmap = 0;
constexpr std::int16_t kModeGrayScale = 1;
constexpr std::int16_t kModeIndexedColor = 2;
constexpr std::int16_t kModeRGBColor = 3;
constexpr std::int16_t kModeCMYKColor = 4;
constexpr std::int16_t kModeHSLColor = 5;
constexpr std::int16_t kModeHSBColor = 6;
constexpr std::int16_t kModeMultichannel = 7;
constexpr std::int16_t kModeDuotone = 8;
constexpr std::int16_t kModeLabColor = 9;
constexpr std::int16_t kModeGray16 = 10;
constexpr std::int16_t kModeRGB48 = 11;
constexpr std::int16_t kModeLab48 = 12;
constexpr std::int16_t kModeCMYK64 = 13;
constexpr std::int16_t kModeDeepMultichannel = 14;
constexpr std::int16_t kModeDuotone16 = 15;
constexpr std::int16_t kModeRGB96 = 16;
constexpr std::int16_t kModeGray32 = 17;

// The 8-bit counterpart of a 16- or 32-bit image mode; other modes unchanged.
constexpr std::int16_t BaseMode(std::int16_t mode) {
    switch (mode) {
        case kModeGray16:
        case kModeGray32: return kModeGrayScale;
        case kModeRGB48:
        case kModeRGB96: return kModeRGBColor;
        case kModeLab48: return kModeLabColor;
        case kModeCMYK64: return kModeCMYKColor;
        case kModeDeepMultichannel: return kModeMultichannel;
        case kModeDuotone16: return kModeDuotone;
        default: return mode;
    }
}

// Filter cases.
constexpr std::int16_t kFilterCaseUnsupported = -1;
constexpr std::int16_t kFilterCaseFlatImageNoSelection = 1;
constexpr std::int16_t kFilterCaseFlatImageWithSelection = 2;
constexpr std::int16_t kFilterCaseFloatingSelection = 3;
constexpr std::int16_t kFilterCaseEditableTransparencyNoSelection = 4;
constexpr std::int16_t kFilterCaseEditableTransparencyWithSelection = 5;
constexpr std::int16_t kFilterCaseProtectedTransparencyNoSelection = 6;
constexpr std::int16_t kFilterCaseProtectedTransparencyWithSelection = 7;

// Result codes.
constexpr OSErr kNoErr = StatusCode(Status::Ok);
constexpr OSErr kMemFullErr = StatusCode(Status::MemoryFull);
constexpr OSErr kNilHandleErr = StatusCode(Status::NilHandle);
constexpr OSErr kUserCanceledErr = StatusCode(Status::UserCancelled);
constexpr OSErr kErrMissingParameter = StatusCode(Status::MissingParameter);
constexpr OSErr kFilterBadParameters = StatusCode(Status::BadParameters);
constexpr OSErr kErrReportedToUser = StatusCode(Status::ReportedToUser);  // the plug-in has shown its own error
constexpr OSErr kErrWorkingImages = StatusCode(Status::WorkingImages);    // the working images could not be allocated
constexpr OSErr kErrJobFailed = StatusCode(Status::JobFailed);            // a render job failed on its worker

// Play modes of the descriptor parameters.
constexpr std::int16_t kPlayDontDisplay = 0;
constexpr std::int16_t kPlayDisplay = 1;
constexpr std::int16_t kPlaySilent = 2;

}  // namespace hostapi
