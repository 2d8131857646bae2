// The planet parameter record. The host keeps it with the document, so its
// layout and size (4508 bytes) are fixed; snapshots (undo slots, memory dots,
// the editor's Cancel copy) use the same layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rect32.h"

namespace orbivane {

struct Rgb16 {
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
};

// The 8-bit value of a 16-bit colour channel is its high byte.
constexpr std::uint8_t High8(std::uint16_t channel) { return static_cast<std::uint8_t>(channel >> 8); }

constexpr std::size_t kTextFieldSize = 260;
constexpr std::size_t kPlanetSettingsSize = 4508;

struct PlanetSettings {
    // Editor transient state: used only while the editor dialog runs.
    std::int32_t capturedControl;  // control holding the mouse capture, -1 none
    std::int32_t hoverControl;     // control under the mouse, -1 none
    std::uint32_t captureTick;     // tick count when the capture began
    std::int32_t lastMouseX, lastMouseY;
    std::int32_t downMouseX, downMouseY;
    std::int32_t axisDisplayAngle;  // compass read-outs of the direction balls, whole degrees
    std::int32_t lightDisplayAngle;
    float axisDisplayTilt;  // length of the direction's x, y part
    float lightDisplayTilt;
    std::uint16_t dragFlags;
    std::uint8_t captureButton;

    std::uint8_t HostPreviewEnabled;
    float LightDirection[3];
    float AxisDirection[3];
    std::int32_t ScratchWord;
    std::int32_t OutputMode;
    std::int32_t PreviewZoom;
    std::int32_t RenderTarget;
    std::int32_t PanOffset[2];
    std::int32_t RandomSeed;
    std::int32_t HalfWidth, HalfHeight;
    float CentreX, CentreY;

    Rgb16 LandColour;
    Rgb16 AirColour;
    Rgb16 SeaColour;
    Rgb16 DesertColour;
    Rgb16 IceColour;
    Rgb16 CloudColour;
    Rgb16 CityColour;
    Rgb16 SpareColour;

    std::int32_t AirDepth;
    std::int32_t CloudHeight;
    std::int32_t CloudShadows;
    std::int32_t Sunset;
    std::int32_t PlanetSize;
    std::int32_t LandComplexity;
    std::int32_t SpareLevel1;
    std::int32_t StormSize;
    std::int32_t StormCount;
    std::int32_t StormSwirl;
    std::int32_t AirBrightness;
    std::int32_t RealClouds;
    std::int32_t Backlighting;
    std::int32_t RealLuna;
    std::int32_t SeaLevel;
    std::int32_t Desert;
    std::int32_t CraterCount;
    std::int32_t CraterSize;
    std::int32_t CraterTexture;
    std::int32_t LandTexture;
    std::int32_t CloudCoverage;
    std::int32_t CloudEdges;
    std::int32_t SpareLevel2;
    std::int32_t Cities;
    std::int32_t CloudViscosity;
    std::int32_t CloudCoriolis;
    std::int32_t LunarClimate;
    std::int32_t Ice;
    std::int32_t CloudTexture;

    std::int32_t DownloadedClouds;
    std::int32_t LoadedCloudIndex;

    // Export state of the layered export.
    std::int32_t exportSizeChoice;
    std::int32_t exportWidth;
    std::int32_t exportHeight;
    std::uint8_t exportFlags[4];

    char SaveDialogPath[kTextFieldSize];
    char PresetFolder[kTextFieldSize];
    char SettingsName[kTextFieldSize];

    std::uint8_t reserved[3424];
};

static_assert(sizeof(PlanetSettings) == kPlanetSettingsSize, "the host keeps exactly 4508 bytes");
static_assert(alignof(PlanetSettings) == 4);

// Defaults of every field that has one; SpareColour is left unchanged.
void ResetSettings(PlanetSettings& settings);

// What prepare resets: transient fields, then every default, then the half
// sizes of the filter rectangle.
void ResetTransientFields(PlanetSettings& settings, const Rect32& filterRect);

// Copies the planet settings proper (name, colours, levels and switches, seed,
// light, axis, output mode) between the record and a snapshot of the same
// layout. toRecord = true copies the snapshot into the record.
void CopySettings(PlanetSettings& record, PlanetSettings& snapshot, bool toRecord);

// Sets a text field, truncating to the field's size and always terminating it.
void SetTextField(char (&field)[kTextFieldSize], const char* text);

}  // namespace orbivane
