// A map set drawn in one pass of the filter gives every map byte for byte what
// a run of its mode alone gives: the real module through the host's plane
// groups, on planets with clouds, cities and craters, a cube face and
// projections with an outside, at every depth, over transparency and not.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/four_char_code.h"
#include "hosts/cli/action_file.h"
#include "hosts/common/plugin_module.h"
#include "hosts/common/silent_run.h"
#include "settings/frame_parameters.h"
#include "settings/output_modes.h"
#include "tests/cli/cli_harness.h"

namespace orbivane::cli {
namespace {

// Plays the loaded module twice over for each table case: first with a map-set item and one canvas
// per map, then once per mode with a mode item and a single canvas. ModeItem and SetItem build the
// one descriptor item by which the two kinds of run differ; the parsed settings ahead of it are
// the same. The runs of single modes are the reference, so nothing is recorded between test runs.
DescriptorItem ModeItem(OutputMode mode) {
    DescriptorItem item;
    item.key = KeyCode("LGky");
    item.type = hostapi::kTypeEnumerated;
    item.enumType = KeyCode("LGty");
    item.integer = KeyCode(TraitsOf(mode).code);
    return item;
}

// The whole set goes into one 32-bit integer item, so a mode's bit has to lie within 32 bits to
// survive the cast.
DescriptorItem SetItem(MapSet set) {
    DescriptorItem item;
    item.key = KeyCode(kMapSetKey);
    item.type = hostapi::kTypeInteger;
    item.integer = static_cast<std::int32_t>(set);
    return item;
}

// Takes the modes whose mapFile is above zero, so a mode given one in kOutputModes joins the cases
// that use this set without a change here.
MapSet EveryMap() {
    MapSet set = 0;
    for (const OutputModeInfo& mode : kOutputModes)
        if (mode.mapFile > 0) set |= MapSetBit(mode.mode);
    return set;
}

struct Case {
    const char* what;
    // Texts in the name=value form that ParseSetting takes; an empty list leaves the module's
    // defaults.
    std::vector<std::string> settings;
    int depth;
    // Gives the canvases of both runs an alpha plane, which is compared along with the colour
    // planes.
    bool transparent;
    std::int32_t width, height;
    MapSet set;
};

TEST(MapSet, EveryMapOfOnePassIsTheRunOfItsModeAlone) {
    PluginModule module;
    std::string error;
    ASSERT_TRUE(LoadPluginModule(ORBIVANE_MODULE, module, error)) << error;
    const MapSet every = EveryMap();
    // Six cases ask for every map. The last three ask for small sets, where a map cannot lean on
    // others being drawn beside it: two grey maps, the city lights alone, and the city lights with
    // land colour.
    const Case cases[] = {
        {"the default planet", {}, 16, false, 64, 32, every},
        {"clouds, storms, cities and craters on the night side",
         {"cloud coverage=85", "storm count=60", "cities=100", "crater count=100", "crater size=80", "sea level=62",
          "light z=-0.4"},
         32,
         false,
         72,
         36,
         every},
        {"a cube face of a turned planet with drifted clouds",
         {"cube face=3", "cities=60", "planet turn=40", "cloud drift=25"},
         16,
         false,
         40,
         40,
         every},
        {"mollweide with a graticule, its outside on transparency",
         {"map projection=mollweide", "graticule=30", "cities=40"},
         32,
         true,
         64,
         32,
         every},
        {"orthographic, its outside the canvas", {"map projection=orthographic"}, 16, false, 48, 48, every},
        {"a lunar climate under backlighting",
         {"lunar climate=1", "backlighting=1", "air depth=80"},
         8,
         false,
         48,
         24,
         every},
        {"two grey maps, each with its transparency",
         {"map projection=sinusoidal", "cloud coverage=70"},
         16,
         true,
         48,
         24,
         MapSetBit(OutputMode::LandBump) | MapSetBit(OutputMode::CloudMask)},
        {"the city lights alone", {"cities=100"}, 16, false, 48, 24, MapSetBit(OutputMode::Cities)},
        {"the city lights after a map without them",
         {"cities=100", "light z=-0.5"},
         16,
         false,
         48,
         24,
         MapSetBit(OutputMode::LandColour) | MapSetBit(OutputMode::Cities)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.depth) + "-bit");
        std::vector<DescriptorItem> items;
        for (const std::string& text : c.settings) {
            DescriptorItem item;
            ASSERT_TRUE(ParseSetting(text, module.terminology, item, error)) << error;
            items.push_back(item);
        }
        OutputMode modes[kOutputModeCount];
        // From here k is the shared index: modes[k], maps[k] and groups[k] belong to the same map.
        const int count = MapSetModes(c.set, modes);
        std::vector<HostImage> maps(static_cast<std::size_t>(count));
        std::vector<HostImage*> groups;
        // The pointers go into the vector's storage, so maps is given its full size first and must
        // not grow afterwards.
        for (HostImage& map : maps) groups.push_back(&map);
        for (int k = 0; k < count; ++k)
            ASSERT_TRUE(MakeCanvas(maps[static_cast<std::size_t>(k)], c.width, c.height, c.depth,
                                   MapColourPlanes(TraitsOf(modes[k])) == 1, c.transparent, error));
        // Works on a copy, because items must stay free of the set item for the single-mode runs
        // below.
        std::vector<DescriptorItem> setItems = items;
        setItems.push_back(SetItem(c.set));
        ASSERT_EQ(PlaySilently(module, setItems, PlaneGroups(groups)), 0);
        for (int k = 0; k < count; ++k) {
            const OutputModeInfo& mode = TraitsOf(modes[k]);
            SCOPED_TRACE(mode.name);
            HostImage alone;
            // Has three colour planes even when the mode's map is grey, unlike the canvas made for
            // the set.
            ASSERT_TRUE(MakeCanvas(alone, c.width, c.height, c.depth, false, c.transparent, error));
            std::vector<DescriptorItem> modeItems = items;
            modeItems.push_back(ModeItem(mode.mode));
            ASSERT_EQ(PlaySilently(module, modeItems, PlaneGroups({&alone})), 0);
            const HostImage& map = maps[static_cast<std::size_t>(k)];
            ASSERT_EQ(map.Planes(), MapColourPlanes(mode) + (c.transparent ? 1 : 0));
            // A grey map's plane is the first of the run's three, which are equal.
            const auto bytes = static_cast<std::size_t>(c.depth / 8);
            // Counts the differing samples, so a broken map gives one failure with its extent, not
            // one for each sample.
            int differ = 0;
            for (std::int32_t y = 0; y < c.height; ++y)
                for (std::int32_t x = 0; x < c.width; ++x)
                    for (int p = 0; p < map.Planes(); ++p) {
                        // The alpha plane sits after the colour planes, at different indexes in
                        // the two images. For a transparent grey map, p = 1 is its alpha and is
                        // compared with plane 3 of the run alone; for a colour map both are plane
                        // 3.
                        const int from = p < map.colourChannels ? p : alone.colourChannels;
                        // Compares the stored bytes with no tolerance: 1, 2 or 4 of them at 8, 16
                        // or 32 bits.
                        differ += std::memcmp(map.Sample(x, y, p), alone.Sample(x, y, from), bytes) != 0;
                    }
            EXPECT_EQ(differ, 0) << "samples differ";
        }
    }
}

}  // namespace
}  // namespace orbivane::cli
