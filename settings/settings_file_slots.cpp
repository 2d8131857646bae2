/*
 * Builds the constant table that EncodeSettings and DecodeSettings both walk, so the bytes written
 * and the bytes read follow one order. Small builder functions fill in a step's kind, its first
 * version and the member pointer or value that kind uses. Upgrade rules sit between the slots and
 * act on the settings as read up to that point. A slot listed after a rule can still overwrite
 * what the rule set.
 */
#include "settings/settings_file_slots.h"

#include <array>
#include <cmath>

namespace orbivane {
namespace {

using P = PlanetSettings;
using K = FileStepKind;

constexpr FileStep ColourSlot(std::int32_t from, Rgb16 P::*colour) {
    FileStep s{K::Colour, from};
    s.colour = colour;
    return s;
}
// The reader stores the word without a range check, so a rule that computes with such a field must
// cope with any 32-bit value.
constexpr FileStep IntegerSlot(std::int32_t from, std::int32_t P::*field) {
    FileStep s{K::Integer, from};
    s.integer = field;
    return s;
}
constexpr FileStep ConstantSlot(std::int32_t from, std::int32_t value) {
    FileStep s{K::Constant, from};
    s.constant = value;
    return s;
}
// The exact values block pairs its values with Direction and Centre slots purely by table order,
// so reordering these slots would mismatch the blocks of files already written.
constexpr FileStep DirectionSlot(std::int32_t from, float (P::*vector)[3], std::int32_t index) {
    FileStep s{K::Direction, from};
    s.vector = vector;
    s.index = index;
    return s;
}
constexpr FileStep CentreSlot(std::int32_t from, float P::*field) {
    FileStep s{K::Centre, from};
    s.real = field;
    return s;
}
// Old files may hold any 32-bit value: the rules work in 64 bits and wrap the
// result, which for every value a slider could hold is the plain result.
constexpr std::int32_t Wrap32(std::int64_t v) { return static_cast<std::int32_t>(v); }

// The range is half open: with 1 and 15, a version 14 file holding Desert 30 gets 70, while a
// version 15 file keeps 30.
constexpr FileStep Upgrade(std::int32_t from, std::int32_t below, void (*rule)(P&)) {
    FileStep s{K::Upgrade, from, below};
    s.upgrade = rule;
    return s;
}

// Rules build on each other, so their order matters. A version 5 file with CloudTexture 30 first
// gets 70; LandTexture then becomes 0, later 50, and finally 70 * 50 / 100 = 35.
const auto kSteps = std::to_array<FileStep>({
    ColourSlot(1, &P::LandColour),
    ColourSlot(1, &P::AirColour),
    ColourSlot(1, &P::SeaColour),
    IntegerSlot(1, &P::AirDepth),
    IntegerSlot(1, &P::CloudHeight),
    IntegerSlot(1, &P::CloudShadows),
    IntegerSlot(1, &P::Sunset),
    IntegerSlot(1, &P::PlanetSize),
    IntegerSlot(1, &P::LandComplexity),
    IntegerSlot(1, &P::SpareLevel1),
    IntegerSlot(1, &P::StormSize),
    IntegerSlot(1, &P::StormCount),
    IntegerSlot(1, &P::StormSwirl),
    IntegerSlot(1, &P::AirBrightness),
    IntegerSlot(1, &P::RealClouds),
    IntegerSlot(1, &P::Backlighting),
    IntegerSlot(1, &P::SeaLevel),
    IntegerSlot(1, &P::Desert),
    Upgrade(1, 15, [](P& s) { s.Desert = Wrap32(100 - std::int64_t{s.Desert}); }),
    IntegerSlot(1, &P::CraterCount),
    IntegerSlot(1, &P::CraterSize),
    IntegerSlot(1, &P::CraterTexture),
    IntegerSlot(1, &P::CloudEdges),
    IntegerSlot(1, &P::SpareLevel2),
    ColourSlot(1, &P::CloudColour),
    ColourSlot(1, &P::CloudColour),  // written twice; the second read wins
    ColourSlot(2, &P::SpareColour),
    IntegerSlot(2, &P::LandTexture),
    IntegerSlot(2, &P::CloudCoverage),
    IntegerSlot(2, &P::RealLuna),
    Upgrade(2, 11, [](P& s) { s.RealLuna = Wrap32(std::int64_t{s.RealLuna} + 1); }),
    IntegerSlot(3, &P::OutputMode),
    ConstantSlot(3, 1),
    Upgrade(1, 32, [](P& s) { s.OutputMode = s.OutputMode == 11 ? 2 : 1; }),
    IntegerSlot(4, &P::Cities),
    IntegerSlot(4, &P::CloudViscosity),
    IntegerSlot(4, &P::LunarClimate),
    IntegerSlot(5, &P::Ice),
    IntegerSlot(5, &P::CloudTexture),
    Upgrade(5, 13, [](P& s) { s.CloudTexture = Wrap32(100 - std::int64_t{s.CloudTexture}); }),
    Upgrade(1, 7,
            [](P& s) {
                // Replaces the colour both CloudColour slots have just read, so it must stay after
                // them.
                s.CloudColour = s.LandColour;
                // Versions 5 and 6 do carry an Ice word; it is read to keep the position, then
                // overridden here.
                s.Ice = 100;
                s.AirBrightness = 50;
            }),
    DirectionSlot(8, &P::LightDirection, 0),
    DirectionSlot(8, &P::LightDirection, 1),
    DirectionSlot(8, &P::LightDirection, 2),
    Upgrade(1, 9, [](P& s) { s.LandTexture = 0; }),
    DirectionSlot(8, &P::AxisDirection, 0),
    DirectionSlot(8, &P::AxisDirection, 1),
    DirectionSlot(8, &P::AxisDirection, 2),
    IntegerSlot(12, &P::RandomSeed),
    IntegerSlot(14, &P::CloudCoriolis),
    ConstantSlot(16, 1),
    IntegerSlot(17, &P::DownloadedClouds),
    ColourSlot(18, &P::DesertColour),
    ColourSlot(18, &P::IceColour),
    Upgrade(1, 19, [](P& s) { s.LandComplexity = 57; }),
    Upgrade(1, 20, [](P& s) { s.CraterCount = 0; }),
    Upgrade(1, 21, [](P& s) { s.LandTexture = 50; }),
    FileStep{K::OldThumbnail, 22},
    ColourSlot(23, &P::CityColour),
    Upgrade(1, 24,
            [](P& s) {
                s.Cities = 0;
                // A depth of 30 becomes 100. The quotient of a large word can exceed 32 bits,
                // hence the 64-bit rounding before the wrap.
                s.AirDepth = Wrap32(std::llround(s.AirDepth / 0.3));
            }),
    Upgrade(1, 25, [](P& s) { s.LandTexture = Wrap32((std::int64_t{s.CloudTexture} * s.LandTexture) / 100); }),
    CentreSlot(30, &P::CentreX),
    CentreSlot(30, &P::CentreY),
    Upgrade(30, 31,
            [](P& s) {
                // Applies to version 30 alone and discards the land colour read from the file.
                s.LandColour = Rgb16{7710, 15420, 7710};
            }),
    FileStep{K::JpegThumbnail, 40},
    FileStep{K::ExactValues, 40},
});

}  // namespace

// The table has static storage, so the reader may keep pointers to its steps.
std::span<const FileStep> SettingsFileSteps() { return kSteps; }

}  // namespace orbivane
