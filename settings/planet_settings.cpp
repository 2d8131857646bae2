/*
 * Resets, copies and fills in the planet record. Both the defaults and the snapshot copy walk
 * kParameters, so a new row is covered without a change here, while fields that have no row are
 * handled by name.
 */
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
    // Runs after the transient fields; its output mode row writes 1 again, the same value as
    // above.
    ResetSettings(settings);
    // Integer division drops the remainder: a width of 1001 gives 500.
    settings.HalfWidth = (filterRect.right - filterRect.left) / 2;
    settings.HalfHeight = (filterRect.bottom - filterRect.top) / 2;
}

void CopySettings(PlanetSettings& record, PlanetSettings& snapshot, bool toRecord) {
    PlanetSettings& to = toRecord ? record : snapshot;
    const PlanetSettings& from = toRecord ? snapshot : record;
    // The parameters the snapshot holds, as their rows say.
    for (const ParameterSpec& spec : kParameters) {
        if (!spec.inSnapshot) continue;
        const FieldRef& f = spec.field;
        // One kind of pointer is set per row; a colour row copies a single channel, so a whole
        // colour takes its three rows.
        if (f.integer != nullptr) to.*f.integer = from.*f.integer;
        if (f.colour != nullptr) to.*f.colour.*f.channel = from.*f.colour.*f.channel;
        if (f.real != nullptr) to.*f.real = from.*f.real;
        if (f.vector != nullptr) (to.*f.vector)[f.index] = (from.*f.vector)[f.index];
    }
    // And what it holds beyond them: the name and the spare words.
    std::memcpy(to.SettingsName, from.SettingsName, kTextFieldSize);
    to.SpareColour = from.SpareColour;
    to.SpareLevel1 = from.SpareLevel1;
    to.SpareLevel2 = from.SpareLevel2;
}

void SetTextField(char (&field)[kTextFieldSize], const char* text) {
    std::size_t n = text ? std::strlen(text) : 0;
    // Leaves a byte for the terminator: 300 characters are cut to 259.
    if (n >= kTextFieldSize) n = kTextFieldSize - 1;
    if (n) std::memcpy(field, text, n);
    std::memset(field + n, 0, kTextFieldSize - n);
}

}  // namespace orbivane
