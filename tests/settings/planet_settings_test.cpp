/*
 * Checks the settings record, the parameter table that gives its fields keys and names, and the
 * table of output modes. The record tests start from a struct filled with one repeated byte, so a
 * field that a call skips keeps the pattern and a field that it writes stands out. Table rows lead
 * to fields through the generic getters and setters, which lets one loop compare whole records.
 * Mode lookups are tried with numbers inside and outside the table. Tests share nothing but
 * constant tables, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "settings/output_modes.h"
#include "settings/parameter_table.h"
#include "settings/planet_settings.h"

namespace orbivane {
namespace {

// Sets every byte of the record, padding included, to the same value. The pattern has to differ
// from the values a test expects: 0x11 can never read as a sea level of 50, whatever the field's
// width.
PlanetSettings Filled(unsigned char byte) {
    PlanetSettings s;
    std::memset(&s, byte, sizeof s);
    return s;
}

TEST(PlanetSettings, ResetGivesTheDefaultsAndAUnitLight) {
    PlanetSettings s = Filled(0x5A);
    // Kept from before the reset and compared bytewise at the end: ResetSettings must leave the
    // spare colour as it found it.
    const Rgb16 spare = s.SpareColour;
    ResetSettings(s);
    const double length =
        std::sqrt(s.LightDirection[0] * s.LightDirection[0] + s.LightDirection[1] * s.LightDirection[1] +
                  s.LightDirection[2] * s.LightDirection[2]);
    EXPECT_NEAR(length, 1.0, 1e-6);
    EXPECT_FLOAT_EQ(s.LightDirection[2], 0.27422618f);
    EXPECT_EQ(s.LandColour.red, 15132);
    EXPECT_EQ(s.CityColour.blue, 13107);
    EXPECT_EQ(s.PlanetSize, 65);
    EXPECT_EQ(s.CloudCoriolis, 100);
    EXPECT_EQ(s.RandomSeed, 21);
    EXPECT_EQ(s.OutputMode, 1);
    EXPECT_EQ(s.DownloadedClouds, 0);
    EXPECT_EQ(s.SpareLevel1, 0);
    EXPECT_EQ(s.SpareLevel2, 4);
    EXPECT_FLOAT_EQ(s.CentreX, 0.5f);
    EXPECT_FLOAT_EQ(s.AxisDirection[1], -1.0f);
    EXPECT_EQ(std::memcmp(&s.SpareColour, &spare, sizeof spare), 0);
}

TEST(PlanetSettings, PrepareResetsTransientFieldsAndHalfSizes) {
    PlanetSettings s = Filled(0x11);
    // The rectangle's order is top, left, bottom, right, and halves round down: (521 - 20) / 2 =
    // 250 for the width and (311 - 10) / 2 = 150 for the height.
    ResetTransientFields(s, Rect32{10, 20, 311, 521});
    EXPECT_EQ(s.HostPreviewEnabled, 0);
    EXPECT_EQ(s.PreviewZoom, 1);
    EXPECT_EQ(s.RenderTarget, 0);
    EXPECT_EQ(s.capturedControl, -1);
    EXPECT_EQ(s.hoverControl, -1);
    EXPECT_STREQ(s.SettingsName, "Orbivane settings");
    EXPECT_EQ(s.HalfWidth, 250);
    EXPECT_EQ(s.HalfHeight, 150);
    // A planet field, not a transient one: the call has to replace the fill here too, with the
    // default.
    EXPECT_EQ(s.SeaLevel, 50);
}

TEST(PlanetSettings, SnapshotsCarryThePlanetButNotCentreOrDownloadedClouds) {
    PlanetSettings record = Filled(0);
    ResetSettings(record);
    record.DownloadedClouds = 7;
    record.CentreX = 0.25f;
    record.CentreY = 0.75f;

    // As a float, 0x33 in each byte is about 4.2e-8, an ordinary number. A pattern that gave NaN
    // would fail the equality checks below even when copied correctly, since NaN never equals
    // itself.
    PlanetSettings snapshot = Filled(0x33);
    SetTextField(snapshot.SettingsName, "Mars-ish");
    snapshot.DownloadedClouds = 99;
    snapshot.CentreX = 0.9f;
    snapshot.CentreY = 0.1f;
    snapshot.LightDirection[0] = 0.123456789f;
    // The flag picks the direction: true copies the snapshot into the record, false the record
    // into the snapshot. The destination keeps its own centre either way.
    CopySettings(record, snapshot, true);

    EXPECT_EQ(record.DownloadedClouds, 7);
    EXPECT_FLOAT_EQ(record.CentreX, 0.25f);
    EXPECT_FLOAT_EQ(record.CentreY, 0.75f);
    EXPECT_STREQ(record.SettingsName, "Mars-ish");
    EXPECT_EQ(record.LightDirection[0], 0.123456789f);
    EXPECT_EQ(record.OutputMode, snapshot.OutputMode);
    EXPECT_EQ(record.RandomSeed, snapshot.RandomSeed);
    EXPECT_EQ(record.SpareLevel1, snapshot.SpareLevel1);
    EXPECT_EQ(record.SpareLevel2, snapshot.SpareLevel2);
    EXPECT_EQ(record.SpareColour.green, snapshot.SpareColour.green);
    for (const ParameterSpec& spec : kParameters) {
        // The rows left out are those whose fields the copy does not carry, so the two sides
        // rightly differ there.
        if (std::string(spec.key) == "0047" || std::string(spec.key) == "0057" || std::string(spec.key) == "0058")
            continue;
        switch (spec.kind) {
            case ParamKind::ColourChannel:
                EXPECT_EQ(GetChannelField(record, spec), GetChannelField(snapshot, spec)) << spec.name;
                break;
            case ParamKind::Float:
                EXPECT_EQ(GetFloatField(record, spec), GetFloatField(snapshot, spec)) << spec.name;
                break;
            default: EXPECT_EQ(GetIntegerField(record, spec), GetIntegerField(snapshot, spec)) << spec.name;
        }
    }

    // And back: a snapshot taken from the record leaves the snapshot's centre alone.
    PlanetSettings other = Filled(0x44);
    const float centre = other.CentreX;
    CopySettings(record, other, false);
    EXPECT_EQ(other.CentreX, centre);
    EXPECT_EQ(other.CraterCount, record.CraterCount);
}

TEST(ParameterTable, HasTheFiftyNineKeysOfTheTerminology) {
    std::set<std::string> keys;
    std::set<std::string> names;
    for (const ParameterSpec& spec : kParameters) {
        keys.insert(spec.key);
        names.insert(spec.name);
    }
    EXPECT_EQ(keys.size(), 59u);
    EXPECT_EQ(names.size(), 59u);
    EXPECT_EQ(keys.count("0033"), 0u);
    EXPECT_EQ(keys.count("24p5"), 1u);
    EXPECT_STREQ(FindParameterByKey("24p5")->name, "crater size");
    EXPECT_STREQ(FindParameterByKey("0025")->name, "crater texture");
    EXPECT_STREQ(FindParameterByName("glue")->key, "LGky");
    EXPECT_EQ(FindParameterByKey("0033"), nullptr);
    EXPECT_EQ(FindParameterByName("nonsense"), nullptr);
    // The four characters are packed with the first in the highest byte: '0' is 0x30 and '1' is
    // 0x31.
    EXPECT_EQ(KeyCode("0001"), 0x30303031u);
    // Resource order: 0001..0024, 24p5, 0025..0032, LGky, 0034..0058.
    EXPECT_STREQ(kParameters[24].key, "24p5");
    // 24 rows fill indices 0 to 23 and 24p5 takes 24, so the eight rows 0025 to 0032 end at 32 and
    // LGky gets 33. The 25 rows from 0034 then end at 58.
    EXPECT_STREQ(kParameters[33].key, "LGky");
    EXPECT_STREQ(kParameters[58].key, "0058");
}

TEST(ParameterTable, FieldAccessReachesTheNamedFields) {
    PlanetSettings s = Filled(0);
    SetIntegerField(s, *FindParameterByName("sea level"), 70);
    SetChannelField(s, *FindParameterByName("ice green"), 1234);
    SetFloatField(s, *FindParameterByName("axis z"), 0.5f);
    SetIntegerField(s, *FindParameterByName("glue"), 13);
    EXPECT_EQ(s.SeaLevel, 70);
    EXPECT_EQ(s.IceColour.green, 1234);
    EXPECT_EQ(s.AxisDirection[2], 0.5f);
    EXPECT_EQ(s.OutputMode, 13);
}

// A row's kind must match its field's type: the row constructors refuse the others.
template <auto Field>
concept SliderField = requires {
    SliderRow("x", "0000", Field, 0, 0, nullptr);
};
template <auto Field>
concept FractionField = requires {
    FractionRow("x", "0000", Field, 0);
};
// Checked while compiling. A call that the row constructors reject makes the concept false instead
// of stopping the build, so the refusals can be asserted as well as the matches.
static_assert(SliderField<&PlanetSettings::SeaLevel>);
static_assert(!SliderField<&PlanetSettings::CentreX>);
static_assert(FractionField<&PlanetSettings::CentreX>);
static_assert(!FractionField<&PlanetSettings::SeaLevel>);

TEST(ParameterTable, RangesAndLabelsForTheEditorAndTheDice) {
    for (const ParameterSpec& spec : kParameters) {
        EXPECT_LE(spec.minimum, spec.defaultValue) << spec.name;
        EXPECT_GE(spec.maximum, spec.defaultValue) << spec.name;
        if (spec.label) {
            EXPECT_GE(spec.control, 0) << spec.name << ": a label belongs to an editor control";
        }
    }
    EXPECT_STREQ(FindParameterByName("storm swirl")->label, "Storm spin");
    EXPECT_EQ(FindParameterByName("random seed")->maximum, 2047);
    EXPECT_EQ(FindParameterByName("glue")->minimum, 1);
}

TEST(OutputModes, NumbersNamesAndCodes) {
    struct Row {
        int mode;
        const char* name;
        const char* code;
    } rows[] = {
        {1, "normal", "LG01"}, {2, "composite", "LG02"}, {8, "air color", "LG08"}, {14, "bump w/o ocean", "LG14"}};
    for (const Row& row : rows) {
        const OutputModeInfo* info = FindOutputMode(row.mode);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->name, row.name);
        EXPECT_STREQ(info->code, row.code);
        EXPECT_EQ(OutputModeFromCode(row.code), row.mode);
    }
    EXPECT_EQ(FindOutputMode(0), nullptr);
    EXPECT_EQ(FindOutputMode(15), nullptr);
    EXPECT_EQ(OutputModeFromCode("LG15"), 0);
    EXPECT_EQ(OutputModeFromCode("<NO>"), 0);
    for (int i = 0; i < kOutputModeCount; ++i) {
        EXPECT_EQ(kOutputModes[static_cast<std::size_t>(i)].number(), i + 1) << "the table is in mode order";
        // Compares addresses, not contents: TraitsOf must hand back the table's own row, which for
        // mode 1 is index 0.
        EXPECT_EQ(&TraitsOf(OutputModeFromNumber(i + 1)), &kOutputModes[static_cast<std::size_t>(i)]);
    }
    // Values no mode has (an unknown scripted value is stored as 0) render as a
    // bare globe below 3 and a bare map from 3 on.
    for (const std::int32_t unknown : {-5, 0, 15, 99}) {
        const OutputModeInfo& t = TraitsOf(OutputModeFromNumber(unknown));
        EXPECT_EQ(t.map, unknown >= 3) << unknown;
        EXPECT_FALSE(t.lit || t.air || t.clouds || t.cities || t.psdLayer || t.mapFile) << unknown;
        EXPECT_EQ(t.output, ModeOutput::Colour) << unknown;
        EXPECT_EQ(t.treatment, ModeTreatment::Over) << unknown;
    }
}

// The layered document's layers and the exported maps come from the table:
// each place taken once, in an unbroken run from 1, every map file named.
TEST(OutputModes, LayerAndMapPlacesAreUnique) {
    std::vector<int> layers, maps;
    for (const OutputModeInfo& info : kOutputModes) {
        if (info.psdLayer > 0) layers.push_back(info.psdLayer);
        if (info.mapFile > 0) {
            maps.push_back(info.mapFile);
            EXPECT_TRUE(info.mapName != nullptr && info.mapHolds != nullptr) << info.name;
        }
    }
    // Once sorted, place i must hold i + 1, which catches repeats and gaps alike: 1, 2, 2, 4 fails
    // at index 2, where 3 is due.
    std::sort(layers.begin(), layers.end());
    std::sort(maps.begin(), maps.end());
    for (std::size_t i = 0; i < layers.size(); ++i) EXPECT_EQ(layers[i], static_cast<int>(i + 1));
    for (std::size_t i = 0; i < maps.size(); ++i) EXPECT_EQ(maps[i], static_cast<int>(i + 1));
    EXPECT_EQ(layers.size(), 11u);
    EXPECT_EQ(maps.size(), 10u);
}

}  // namespace
}  // namespace orbivane
