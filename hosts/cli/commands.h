// The command-line host's commands, each in a file of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/cli/action_file.h"
#include "hosts/common/descriptor.h"
#include "hosts/common/host_image.h"
#include "hosts/common/plugin_module.h"
#include "settings/planet_settings.h"
#include "settings/settings_file.h"

namespace orbivane::cli {

using namespace orbivane::host;

// Prints "orbivane: message" on standard error and returns the failing exit status.
// The message on standard error as one line, with control bytes escaped; 1.
int Fail(const std::string& message);

// Text from files or servers made safe for a terminal: control bytes (a
// terminal escape, CR, LF, ...) as \xNN; everything else as it is.
std::string Printable(const std::string& text);

// A size WIDTHxHEIGHT (or WIDTHXHEIGHT), each side 1 to 6 digits: the one
// reading of --size for every command. False for anything else.
bool ParseSize(const std::string& text, std::int32_t& width, std::int32_t& height);

// The descriptor items of every scripted parameter of a settings record.
std::vector<DescriptorItem> ItemsFromSettings(const PlanetSettings& settings);

// The settings a run of these descriptor items gives: the defaults with each
// item stored as the filter stores it.
PlanetSettings SettingsFromItems(const std::vector<DescriptorItem>& items);

// Reads a settings file over the defaults, as the editor's open dialog does.
bool ReadPreset(const std::string& path, PlanetSettings& settings, bool wantThumbnail, SettingsThumbnail* thumbnail,
                std::string& error);

// A played action with the --set values on top; haveDescriptor tells whether
// there is anything to hand the filter.
bool BuildAction(const PluginModule& module, const std::string& play, const std::vector<std::string>& sets,
                 Action& action, bool& haveDescriptor, std::string& error);

struct RenderArgs {
    std::string input;
    std::string output;
    std::string size = "1024x1024";
    int depth = 8;
    bool grey = false;
    bool transparent = false;
    std::string selection;
    std::string mask;
    std::string imageMode;
    bool quiet = false;
    bool noAdvanceState = false;
    bool noHandleSuite = false;
    bool noDisplayPixels = false;
    std::string hostSig;
    std::vector<std::string> sets;
    std::string preset;
    bool dice = false;
    std::string diceSeed;
    std::string play;
    std::string record;
    bool dialog = false;
    bool repeat = false;
};

// export maps: the planet's options, the projection and its sizes.
struct MapsArgs {
    RenderArgs planet;
    std::string projection = "equirectangular";  // a MapProjection's name, or "cube"
    std::int32_t face = 1024;                    // a cube face's side
    double normalStrength = 5.0;                 // the relief's grey range, in percent of the radius
    std::string format;                          // "" by depth (16 PNG, 32 TIFF), or "exr"
    bool depthGiven = false, sizeGiven = false;
    bool progressLines = false;  // the progress a line a step, terminal or not
};

struct SheetArgs {
    std::string output;
    std::vector<int> modes{1, 3, 4, 5, 6, 7, 11, 12, 13, 14};
    int size = 512;
    int columns = 4;
    RenderArgs planet;  // the planet's options: --set, --preset, --play, --dice, --quiet
};

// The action a run hands the filter: a preset or the dice as a complete
// descriptor, then a played action, then the --set values on top.
bool BuildRunAction(const PluginModule& module, const RenderArgs& a, Action& action, bool& haveDescriptor,
                    std::string& error);

// A progress line on standard error for long work done in steps: what is
// being done, steps done of all, and the time left at the pace so far; the
// last step ends the line. Shown only when `shown` (a terminal, not --quiet).
// With `lines`, every step is a line of its own, for a program that reads
// standard error through a pipe and shows the progress itself.
class StepProgress {
public:
    StepProgress(bool shown, std::string what, int steps, bool lines = false);
    // `done` steps are finished; `now` says what the next one is.
    void Step(int done, const std::string& now = "");

private:
    bool shown_;
    bool lines_;
    std::string what_;
    int steps_;
    double begin_;
    int reached_ = 0;
};

// One filter run over `image` with these descriptor items, played silently;
// with `returned`, the descriptor the filter gives back (all its settings).
bool RunSilently(PluginModule& module, const std::vector<DescriptorItem>& items, HostImage& image, std::string& error,
                 std::vector<DescriptorItem>* returned = nullptr);
// The same over an image whose planes are those of `groups`, one after
// another (a map set's maps: FilterHost's plane groups).
bool RunSilently(PluginModule& module, const std::vector<DescriptorItem>& items, const std::vector<HostImage*>& groups,
                 std::string& error, std::vector<DescriptorItem>* returned = nullptr);

int Render(const std::string& pluginPath, const RenderArgs& args);

struct AnimateArgs {
    RenderArgs planet;  // the output, the frame size and depth, transparency and the planet's settings
    int frames = 0;
    double fps = 24.0;
    double turns = 1.0;       // the planet's whole turns over the animation
    double cloudTurns = 0.0;  // the clouds' turns over the surface
    int sheetColumns = 0;     // a sprite sheet of this many columns
    int quality = -1;         // WebP: lossy quality; video: constant-quality level; -1 the default
};
// Frames of a turning planet, rendered one after another, as a PNG sequence,
// an animated WebP, an MP4 or WebM video, or a sprite sheet with a JSON file.
int Animate(const std::string& pluginPath, const AnimateArgs& args);
// Every map-like output mode as a layer of one document (.psd): the settings as
// render takes them, the size of INPUT or --size, its depth or --depth.
int ExportLayers(const std::string& pluginPath, const RenderArgs& args);
// Every map-like output mode as its own 16-bit PNG or 32-bit float TIFF in the
// folder args.output, with maps.json listing them and the settings.
int ExportMaps(const std::string& pluginPath, const MapsArgs& args);
struct CloudsArgs {
    int index = 0;
    std::string file;  // import: the picture on disk
    bool tryCache = false;
    std::string user;  // asked for a password when the server wants a login
    bool quiet = false;
};

// The satellite sources: index, name, whether cached, URL with its date.
int CloudsList();
// A source's picture downloaded (or, with --try-cache, read from the cache),
// converted and cached.
int CloudsFetch(const CloudsArgs& args);
// A picture already on disk converted as source args.index and cached.
int CloudsImport(const CloudsArgs& args);
// The maker's current source list in place of the cached one.
int CloudsUpdateList(const CloudsArgs& args);
// The presets page of a folder of settings files.
int ExportPresets(const std::string& folder, const std::string& page);
int Sheet(const std::string& pluginPath, const SheetArgs& args);
// The module's name, modes and parameters, each with its range, default and
// meaning; as JSON with asJson.
int Describe(const std::string& pluginPath, bool asJson);
int About(const std::string& pluginPath);
int PresetShow(const std::string& pluginPath, const std::string& path, const std::string& thumbnailOut);
struct PresetSaveArgs {
    RenderArgs planet;  // planet.output is the settings file, whose name is the planet's
    bool force = false;
};
// A settings file of the planet these options make, with its 128 x 128
// thumbnail, as the editor's Save writes one.
int PresetSave(const std::string& pluginPath, const PresetSaveArgs& args);

}  // namespace orbivane::cli
