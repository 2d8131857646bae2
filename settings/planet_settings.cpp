/*
 * Sets up, resets and copies the planet parameter record. ResetTransientFields prepares a record
 * for a filter rectangle: it clears the editing state, names the settings through SetTextField,
 * calls ResetSettings for the defaults and then derives the half sizes. CopySettings moves the
 * planet's own values between a record and a snapshot and leaves the destination's remaining
 * fields as they were.
 */
#include "settings/planet_settings.h"

#include <cstring>

#include "settings/parameter_table.h"

namespace orbivane {

void ResetSettings(PlanetSettings& settings) {
    for (const ParameterSpec& spec : kParameters) ApplyDefault(settings, spec);
    // Both spare levels are set after the loop, so they end at 0 and 4 whatever the parameter
    // table holds.
    settings.SpareLevel1 = 0;
    settings.SpareLevel2 = 4;
}

void ResetTransientFields(PlanetSettings& settings, const Rect32& filterRect) {
    settings.HostPreviewEnabled = 0;
    settings.PreviewZoom = 1;
    settings.RenderTarget = 0;
    settings.OutputMode = 1;
    settings.capturedControl = -1;
    settings.hoverControl = -1;
    SetTextField(settings.SettingsName, "Orbivane settings");
    // Runs after the assignments above, so a table default for one of those fields replaces the
    // value set there.
    ResetSettings(settings);
    // The division drops the fraction: a rectangle 101 wide gives a half width of 50.
    settings.HalfWidth = (filterRect.right - filterRect.left) / 2;
    settings.HalfHeight = (filterRect.bottom - filterRect.top) / 2;
}

void CopySettings(PlanetSettings& record, PlanetSettings& snapshot, bool toRecord) {
    PlanetSettings& to = toRecord ? record : snapshot;
    const PlanetSettings& from = toRecord ? snapshot : record;
    // Copies all 260 bytes, so the text's terminator comes along without measuring its length. The
    // record and the snapshot must be distinct objects, because memcpy does not allow overlap.
    std::memcpy(to.SettingsName, from.SettingsName, kTextFieldSize);
    // The eight colours, then the levels and switches from AirDepth to CloudTexture.
    for (Rgb16 PlanetSettings::*colour :
         {&PlanetSettings::LandColour, &PlanetSettings::AirColour, &PlanetSettings::SeaColour,
          &PlanetSettings::DesertColour, &PlanetSettings::IceColour, &PlanetSettings::CloudColour,
          &PlanetSettings::CityColour, &PlanetSettings::SpareColour})
        to.*colour = from.*colour;
    // A level missing from this list keeps the destination's old value, so a new one that
    // snapshots should carry has to be added here.
    for (std::int32_t PlanetSettings::*level : {&PlanetSettings::AirDepth,       &PlanetSettings::CloudHeight,
                                                &PlanetSettings::CloudShadows,   &PlanetSettings::Sunset,
                                                &PlanetSettings::PlanetSize,     &PlanetSettings::LandComplexity,
                                                &PlanetSettings::SpareLevel1,    &PlanetSettings::StormSize,
                                                &PlanetSettings::StormCount,     &PlanetSettings::StormSwirl,
                                                &PlanetSettings::AirBrightness,  &PlanetSettings::RealClouds,
                                                &PlanetSettings::Backlighting,   &PlanetSettings::RealLuna,
                                                &PlanetSettings::SeaLevel,       &PlanetSettings::Desert,
                                                &PlanetSettings::CraterCount,    &PlanetSettings::CraterSize,
                                                &PlanetSettings::CraterTexture,  &PlanetSettings::LandTexture,
                                                &PlanetSettings::CloudCoverage,  &PlanetSettings::CloudEdges,
                                                &PlanetSettings::SpareLevel2,    &PlanetSettings::Cities,
                                                &PlanetSettings::CloudViscosity, &PlanetSettings::CloudCoriolis,
                                                &PlanetSettings::LunarClimate,   &PlanetSettings::Ice,
                                                &PlanetSettings::CloudTexture})
        to.*level = from.*level;
    to.RandomSeed = from.RandomSeed;
    for (int i = 0; i < 3; ++i) {
        // A double holds every finite float exactly, so the detour through double leaves the
        // component unchanged.
        to.LightDirection[i] = static_cast<float>(static_cast<double>(from.LightDirection[i]));
        to.AxisDirection[i] = static_cast<float>(static_cast<double>(from.AxisDirection[i]));
    }
    to.OutputMode = from.OutputMode;
}

void SetTextField(char (&field)[kTextFieldSize], const char* text) {
    // A null text counts as empty and clears the field.
    std::size_t n = text ? std::strlen(text) : 0;
    // Keeps room for the terminator: a text of 300 characters is cut to its first 259.
    if (n >= kTextFieldSize) n = kTextFieldSize - 1;
    if (n) std::memcpy(field, text, n);
    // n is at most 259 here, so at least one zero is written. Filling the whole tail also removes
    // what a longer earlier text left behind.
    std::memset(field + n, 0, kTextFieldSize - n);
}

}  // namespace orbivane
