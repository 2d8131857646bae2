// The filter parameter block a host hands to PluginMain for selectors 1 to 5,
// the about record of selector 0, and the host services they reference.
#pragma once

#include "hostapi/descriptor_procs.h"
#include "hostapi/handle_procs.h"
#include "hostapi/host_types.h"

namespace hostapi {

extern "C" {
using TestAbortProc = Boolean (*)();
using ProgressProc = void (*)(std::int32_t done, std::int32_t total);
using AdvanceStateProc = OSErr (*)();
}

// The host's 32-bit coordinates, used by the plug-in when present and in use.
struct BigDocumentData {
    std::int32_t PluginUsing32BitCoordinates;  // non-zero: the 32-bit fields below are in use
    Point32 imageSize32;
    Rect32 filterRect32;
    Rect32 inRect32;
    Rect32 outRect32;
    Rect32 maskRect32;
    Point32 floatCoord32;
    Point32 wholeSize32;
};

// A block of pixels the display service shows in the plug-in's window.
struct PixelMap {
    std::int32_t version;
    Rect32 bounds;
    std::int32_t imageMode;
    std::int32_t rowBytes;
    std::int32_t colBytes;
    std::int32_t planeBytes;
    void* baseAddr;
};

// Colour-picker request: choose-colour selector, RGB spaces, 8-bit components.
constexpr std::int16_t kChooseColour = 0;
constexpr std::int16_t kColourSpaceRGB = 0;
struct ColourServicesInfo {
    std::int32_t infoSize;
    std::int16_t selector;
    std::int16_t sourceSpace;
    std::int16_t resultSpace;
    Boolean resultGamutInfoValid;
    Boolean resultInGamut;
    std::int16_t colourComponents[4];
    const unsigned char* pickerPrompt;  // length-prefixed
};

extern "C" {
using DisplayPixelsProc = OSErr (*)(const PixelMap* source, const Rect32* sourceRect, std::int32_t destinationRow,
                                    std::int32_t destinationColumn, void* platformContext);
using ColourServicesProc = OSErr (*)(ColourServicesInfo* info);
}

struct PlatformData {
    std::intptr_t hwnd;  // the host's window
};

struct BasicSuite;  // the host's suite directory; the module uses no suites

struct FilterRecord {
    std::int32_t serialNumber;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    Handle parameters;
    Point16 imageSize;
    std::int16_t planes;
    Rect16 filterRect;
    RGBColour background;
    RGBColour foreground;
    std::int32_t maxSpace;
    std::int32_t bufferSpace;
    Rect16 inRect;
    std::int16_t inLoPlane, inHiPlane;
    Rect16 outRect;
    std::int16_t outLoPlane, outHiPlane;
    void* inData;
    std::int32_t inRowBytes;
    void* outData;
    std::int32_t outRowBytes;
    Boolean isFloating;
    Boolean haveMask;
    Boolean autoMask;
    Rect16 maskRect;
    void* maskData;
    std::int32_t maskRowBytes;
    std::uint8_t backColour[4];
    std::uint8_t foreColour[4];
    OSType hostSig;
    std::int16_t imageMode;
    Fixed imageHRes, imageVRes;
    Point16 floatCoord;
    Point16 wholeSize;
    PlatformData* platformData;
    DisplayPixelsProc displayPixels;
    HandleProcs* handleProcs;
    ColourServicesProc colorServices;
    AdvanceStateProc advanceState;
    std::int16_t filterCase;
    Fixed inputRate;
    Fixed maskRate;
    std::int16_t inputPadding, outputPadding, maskPadding;  // -1: replicate the edge
    std::int16_t inLayerPlanes;                             // index of the transparency sample within a pixel
    std::int16_t inTransparencyMask;
    std::int16_t inLayerMasks;
    std::int16_t inInvertedLayerMasks;
    std::int16_t inNonLayerPlanes;
    std::int16_t inPreDummyPlanes, inPostDummyPlanes;
    std::int16_t outPreDummyPlanes, outPostDummyPlanes;
    PIDescriptorParameters* descriptorParameters;
    BasicSuite* sSPBasic;
    std::int32_t depth;  // bits per channel: 8, 16 or 32
    BigDocumentData* bigDocumentData;
};

struct AboutRecord {
    PlatformData* platformData;
    BasicSuite* sSPBasic;
    void* plugInRef;
};

// The module's one entry point, exported by name.
extern "C" {
using PluginMainProc = void (*)(std::int16_t selector, void* filterRecord, std::intptr_t* dataSlot,
                                std::int16_t* result);
}
constexpr const char* kPluginMainName = "PluginMain";

}  // namespace hostapi
