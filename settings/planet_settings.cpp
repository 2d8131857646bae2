#include "settings/planet_settings.h"

#include <cstring>

#include "settings/parameter_table.h"

namespace orbivane {

void ResetSettings(PlanetSettings& settings) {
    for (const ParameterSpec& spec : kParameters) ApplyDefault(settings, spec);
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
    ResetSettings(settings);
    settings.HalfWidth = (filterRect.right - filterRect.left) / 2;
    settings.HalfHeight = (filterRect.bottom - filterRect.top) / 2;
}

void CopySettings(PlanetSettings& record, PlanetSettings& snapshot, bool toRecord) {
    PlanetSettings& to = toRecord ? record : snapshot;
    const PlanetSettings& from = toRecord ? snapshot : record;
    std::memcpy(to.SettingsName, from.SettingsName, kTextFieldSize);
    // The eight colours and the levels and switches from AirDepth to
    // CloudTexture lie next to each other in the record.
    const std::size_t first = offsetof(PlanetSettings, LandColour);
    const std::size_t last = offsetof(PlanetSettings, CloudTexture) + sizeof(std::int32_t);
    std::memcpy(reinterpret_cast<unsigned char*>(&to) + first, reinterpret_cast<const unsigned char*>(&from) + first,
                last - first);
    to.RandomSeed = from.RandomSeed;
    for (int i = 0; i < 3; ++i) {
        to.LightDirection[i] = static_cast<float>(static_cast<double>(from.LightDirection[i]));
        to.AxisDirection[i] = static_cast<float>(static_cast<double>(from.AxisDirection[i]));
    }
    to.OutputMode = from.OutputMode;
}

void SetTextField(char (&field)[kTextFieldSize], const char* text) {
    std::size_t n = text ? std::strlen(text) : 0;
    if (n >= kTextFieldSize) n = kTextFieldSize - 1;
    if (n) std::memcpy(field, text, n);
    std::memset(field + n, 0, kTextFieldSize - n);
}

}  // namespace orbivane
