// A thin layer over the host's filter record: handle memory with a fallback
// for hosts without a usable handle suite, 16/32-bit rectangle accessors,
// pixel-format predicates and typed accessors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/filter_record.h"
#include "render/output/sample_layout.h"
#include "settings/planet_settings.h"

namespace orbivane {

bool HostHandleSuiteUsable();
hostapi::Handle NewHandle(std::int32_t size);
char* LockHandle(hostapi::Handle h, bool moveHigh);
void UnlockHandle(hostapi::Handle h);
void DisposeHandle(hostapi::Handle h);
// Whether the handle holds at least `size` bytes: a handle NewHandle made
// holds what it was made for; any other as the host's size procedure tells
// (a host without a usable suite has none to tell, and is believed).
bool HandleHolds(hostapi::Handle h, std::size_t size);
// Disposes of a handle the host made (a descriptor) through the host's own
// procedure; false, the handle left to the host, when it offers none.
bool DisposeHostHandle(hostapi::Handle h);
// The last internal handle error (-109 after disposing a null handle).
std::int16_t HandleError();

// Rectangles as top, left, bottom, right; the host's 32-bit coordinates when
// it supplies them and has them in use, its 16-bit fields otherwise.
bool UsesBigDocument();
Rect32 GetFilterRect();
Rect32 GetInRect();
Rect32 GetOutRect();
Rect32 GetMaskRect();
void SetInRect(const Rect32& r);
void SetOutRect(const Rect32& r);
void SetMaskRect(const Rect32& r);
// The floating selection's origin as (v, h).
hostapi::Point32 GetFloatOrigin();

bool IsGreyPixel();
bool IsColourPixel();
bool IsGreyMode();
bool IsRgbMode();
bool IsMultichannel();
bool Is8Bit();
bool Is16Bit();
bool IsFloat();
// The sample size the image mode implies agrees with the record's depth (0 and
// 1..8 count as 8): a host that disagrees with itself would have the module
// read and write past its buffers.
bool ModeMatchesDepth();
bool HasEditableTransparency();
bool HasAdvanceState();

// 16- and 32-bit modes map to their 8-bit counterparts.
std::int16_t BaseMode(std::int16_t mode);

Colour4 ForegroundColour();
Colour4 BackgroundColour();

// The host's window, which owns the module's windows: the platform data of the
// filter record, or of the about record during About; 0 when the host gives none.
std::intptr_t OwnerWindow();

// The maker's web address, opened in the default browser.
bool OpenMakerWebPage();

}  // namespace orbivane
