// The order of a settings file's words, declared once for the writer and the
// reader: every slot with the first version that has it, and the upgrade
// rules of older versions as steps between the slots. A reader applies a rule
// only when every word before it was present.
#pragma once

#include <cstdint>
#include <span>

#include "settings/planet_settings.h"

namespace orbivane {

enum class FileStepKind : std::uint8_t {
    Colour,         // three words: red, green, blue (the reader keeps the low 16 bits)
    Integer,        // one word
    Constant,       // one word the writer fills with `constant`; the reader skips it
    Direction,      // round(component x 100)
    Centre,         // round(fraction x 65536)
    OldThumbnail,   // the raw RGB slot of versions 22 to 39; written empty
    JpegThumbnail,  // the JPEG slot of version 40
    ExactValues,    // after the thumbnail: the exact values the rounded words stand for (readers of
                    // the words alone stop before it)
    Upgrade,        // a rule for files of versions from..below-1; no words
};

struct FileStep {
    FileStepKind kind;
    std::int32_t from;       // the first version with this slot, or that a rule applies to
    std::int32_t below = 0;  // rules only: the first version the rule no longer applies to
    Rgb16 PlanetSettings::*colour = nullptr;
    std::int32_t PlanetSettings::*integer = nullptr;
    float (PlanetSettings::*vector)[3] = nullptr;
    std::int32_t index = 0;
    float PlanetSettings::*real = nullptr;
    std::int32_t constant = 0;
    void (*upgrade)(PlanetSettings&) = nullptr;
};

// Every step, in file order.
std::span<const FileStep> SettingsFileSteps();

}  // namespace orbivane
