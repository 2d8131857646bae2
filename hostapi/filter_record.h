// The filter parameter block a host hands to PluginMain for selectors 1 to 5,
// the about record of selector 0, and the host services they reference, laid
// out as the public filter interface has them on every platform: fixed-width
// fields, the filter record packed to 4 bytes, the service records naturally
// aligned. Records and services the module never uses are declared only as
// the pointers the layout needs.
#pragma once

#include "hostapi/descriptor_procs.h"
#include "hostapi/handle_procs.h"
#include "hostapi/host_types.h"

namespace hostapi {

extern "C" {
using TestAbortProc = Boolean (*)();
using ProgressProc = void (*)(std::int32_t done, std::int32_t total);
using AdvanceStateProc = OSErr (*)();
using ProcessEventProc = void (*)(void* event);
using GetPropertyObsoleteProc = OSErr (*)(OSType signature, OSType key, std::int32_t index, std::intptr_t* simple,
                                          Handle* complex);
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

// Optional parts of a pixel map the display service may honour; the module sets none.
struct PSPixelMatte;
struct PSPixelMask;

// A block of pixels the display service shows in the plug-in's window.
constexpr std::int32_t kPixelMapVersion = 1;
struct PSPixelMap {
    std::int32_t version;
    Rect32 bounds;
    std::int32_t imageMode;
    std::int32_t rowBytes;
    std::int32_t colBytes;
    std::int32_t planeBytes;
    void* baseAddr;
    // Version 1.
    PSPixelMatte* mat;
    PSPixelMask* masks;
    std::int32_t maskPhaseRow;
    std::int32_t maskPhaseCol;
};

// Colour-picker request: choose-colour selector, RGB spaces, 8-bit components.
constexpr std::int16_t kChooseColor = 0;
constexpr std::int16_t kColorSpaceRGB = 0;
struct ColorServicesInfo {
    std::int32_t infoSize;
    std::int16_t selector;
    std::int16_t sourceSpace;
    std::int16_t resultSpace;
    Boolean resultGamutInfoValid;
    Boolean resultInGamut;
    void* reservedSourceSpaceInfo;
    void* reservedResultSpaceInfo;
    std::int16_t colorComponents[4];
    void* reserved;
    union {
        const unsigned char* pickerPrompt;  // length-prefixed
        Point16* globalSamplePoint;
        std::int32_t specialColorID;
    } selectorParameter;
};

extern "C" {
// The platform context is where the host draws: on Windows the window's device
// context, elsewhere the plug-in window's DisplaySurface.
using DisplayPixelsProc = OSErr (*)(const PSPixelMap* source, const Rect32* sourceRect, std::int32_t destinationRow,
                                    std::int32_t destinationColumn, void* platformContext);
using ColorServicesProc = OSErr (*)(ColorServicesInfo* info);
}

struct PlatformData {
    std::intptr_t hwnd;  // the host's window
};

// Calibration of the host's monitor, 16.16 fixed point.
struct MonitorInfo {
    Fixed gamma;
    Fixed redX, redY;
    Fixed greenX, greenY;
    Fixed blueX, blueY;
    Fixed whiteX, whiteY;
    Fixed ambient;
};

struct BasicSuite;  // the host's suite directory; the module uses no suites
struct BufferProcs;
struct ResourceProcs;
struct PropertyProcs;
struct ImageServicesProcs;
struct ChannelPortProcs;
struct ReadImageDocumentDesc;

#pragma pack(push, 4)
struct FilterRecord {
    std::int32_t serialNumber;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    Handle parameters;
    Point16 imageSize;
    std::int16_t planes;
    Rect16 filterRect;
    RGBColor background;
    RGBColor foreground;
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
    std::uint8_t backColor[4];
    std::uint8_t foreColor[4];
    OSType hostSig;
    void* hostProcs;
    std::int16_t imageMode;
    Fixed imageHRes, imageVRes;
    Point16 floatCoord;
    Point16 wholeSize;
    MonitorInfo monitor;
    PlatformData* platformData;
    BufferProcs* bufferProcs;
    ResourceProcs* resourceProcs;
    ProcessEventProc processEvent;
    DisplayPixelsProc displayPixels;
    HandleProcs* handleProcs;
    Boolean supportsDummyChannels;
    Boolean supportsAlternateLayouts;
    std::int16_t wantLayout;
    std::int16_t filterCase;
    std::int16_t dummyPlaneValue;
    void* premiereHook;
    AdvanceStateProc advanceState;
    Boolean supportsAbsolute;
    Boolean wantsAbsolute;
    GetPropertyObsoleteProc getPropertyObsolete;
    Boolean cannotUndo;
    Boolean supportsPadding;
    std::int16_t inputPadding, outputPadding, maskPadding;  // -1: replicate the edge
    char samplingSupport;
    char reservedByte;
    Fixed inputRate;
    Fixed maskRate;
    ColorServicesProc colorServices;
    std::int16_t inLayerPlanes;  // index of the transparency sample within a pixel
    std::int16_t inTransparencyMask;
    std::int16_t inLayerMasks;
    std::int16_t inInvertedLayerMasks;
    std::int16_t inNonLayerPlanes;
    std::int16_t outLayerPlanes;
    std::int16_t outTransparencyMask;
    std::int16_t outLayerMasks;
    std::int16_t outInvertedLayerMasks;
    std::int16_t outNonLayerPlanes;
    std::int16_t absLayerPlanes;
    std::int16_t absTransparencyMask;
    std::int16_t absLayerMasks;
    std::int16_t absInvertedLayerMasks;
    std::int16_t absNonLayerPlanes;
    std::int16_t inPreDummyPlanes, inPostDummyPlanes;
    std::int16_t outPreDummyPlanes, outPostDummyPlanes;
    std::int32_t inColumnBytes;
    std::int32_t inPlaneBytes;
    std::int32_t outColumnBytes;
    std::int32_t outPlaneBytes;
    ImageServicesProcs* imageServicesProcs;
    PropertyProcs* propertyProcs;
    std::int16_t inTileHeight, inTileWidth;
    Point16 inTileOrigin;
    std::int16_t absTileHeight, absTileWidth;
    Point16 absTileOrigin;
    std::int16_t outTileHeight, outTileWidth;
    Point16 outTileOrigin;
    std::int16_t maskTileHeight, maskTileWidth;
    Point16 maskTileOrigin;
    PIDescriptorParameters* descriptorParameters;
    unsigned char (*errorString)[256];
    ChannelPortProcs* channelPortProcs;
    ReadImageDocumentDesc* documentInfo;
    BasicSuite* sSPBasic;
    void* plugInRef;
    std::int32_t depth;  // bits per channel: 8, 16 or 32
    Handle iCCprofileData;
    std::int32_t iCCprofileSize;
    std::int32_t canUseICCProfiles;
    std::int32_t hasImageScrap;
    BigDocumentData* bigDocumentData;
};
#pragma pack(pop)

struct AboutRecord {
    PlatformData* platformData;
    BasicSuite* sSPBasic;
    void* plugInRef;
    char reserved[244];
};

// The module's one entry point, exported by name.
extern "C" {
using PluginMainProc = void (*)(std::int16_t selector, void* filterRecord, std::intptr_t* dataSlot,
                                std::int16_t* result);
}
constexpr const char* kPluginMainName = "PluginMain";

}  // namespace hostapi
