// orbivane: the command-line host of the Orbivane planet filter.
#include <CLI/CLI.hpp>

#include <csignal>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "clouds/cloud_source.h"
#include "hosts/cli/commands.h"
#include "hosts/common/plugin_module.h"
#include "settings/map_projections.h"
#include "version.h"

using namespace orbivane::cli;

namespace {

// The options that make the planet, one table for every command that takes them.
enum PlanetOption : unsigned { kSetOption = 1, kPresetOption = 2, kDiceOption = 4, kPlayOption = 8, kQuietOption = 16 };
// The five bits together make 31. A command that lacks an option clears its bit: preset save
// passes 31 without 16, which is 15, and so has no --quiet.
constexpr unsigned kEveryPlanetOption = kSetOption | kPresetOption | kDiceOption | kPlayOption | kQuietOption;

// --dice [N]: a roll of random settings, N repeating roll N; whether it was
// given is noted once the command's options are parsed.
void AddPlanetOptions(CLI::App* command, RenderArgs& args, unsigned which = kEveryPlanetOption) {
    // Each bit set in which adds one option. CLI11 keeps references to the fields of args and
    // fills them during the parse, so args has to live until app.parse has returned; main's local
    // structs do.
    if (which & kSetOption)
        command->add_option("--set", args.sets,
                            "one scripted parameter, NAME=VALUE by terminology name or key; "
                            "repeatable");
    if (which & kPresetOption) command->add_option("--preset", args.preset, "start from a settings file (.q1q)");
    // The option takes no value or one, so both --dice and --dice 7 parse. The seed alone can't
    // tell a bare --dice from none at all, hence the separate args.dice.
    if (which & kDiceOption) {
        CLI::Option* dice =
            command
                ->add_option("--dice", args.diceSeed,
                             "random settings: --dice N repeats roll N; without N a new roll, whose N is printed")
                ->expected(0, 1)
                ->type_name("[N]");
        // Runs after the command's own options have been read, when count() is final: 0 without
        // --dice, above 0 with it, number or not. The lambda holds args by reference and the
        // option by pointer, and both outlive the parse. A command keeps one such callback, so
        // setting another on the same command would replace this one and leave args.dice unset.
        command->parse_complete_callback([&args, dice] { args.dice = dice->count() > 0; });
    }
    if (which & kPlayOption) command->add_option("--play", args.play, "start from a recorded action (JSON)");
    if (which & kQuietOption) command->add_flag("--quiet", args.quiet, "no progress");
}

}  // namespace

// Works in three steps: binds the options to local variables, parses the command line into them,
// then calls the one function whose subcommand was named and returns its result as the exit code.
// An option left out leaves its variable as it was, so a default is simply the value set before
// the parse.
int main(int argc, char** argv) {
    // A file-size limit makes writes fail with an error we report, rather than end the process;
    // an interrupt removes the temporary file of a save in progress.
    std::signal(SIGXFSZ, SIG_IGN);
    // Comes before the parse and the commands, so the handlers are in place by the time a command
    // starts to write a file.
    orbivane::RemoveTemporaryFilesOnSignals();
    CLI::App app{"orbivane: renders procedural planets through the Orbivane filter module"};
    // CLI11 answers --version by throwing out of app.parse, as it does for --help, so the text is
    // printed by app.exit below and no command runs.
    app.set_version_flag("--version", std::string("orbivane ") + ORBIVANE_VERSION);
    // Exactly one command must be named: none, or two at once, is a parse error. The chain of
    // tests at the end relies on this.
    app.require_subcommand(1);
    // The default path is worked out before the option is added, and --plugin overwrites it when
    // given. The option belongs to the app and not to a subcommand, so it goes before the
    // command's name: orbivane --plugin FILE render.
    std::string pluginPath = DefaultModulePath();
    app.add_option("--plugin", pluginPath, "the filter module (default: Orbivane.8bf beside orbivane)");

    // Holds the arguments of render alone. Export layers fills a RenderArgs of its own, so the
    // defaults and options of one can't leak into the other.
    RenderArgs r;
    CLI::App* render = app.add_subcommand("render", "run the filter on an image or a new canvas and write the result");
    // A name without a dash makes a positional argument. It isn't required, and r.input then keeps
    // its initial value.
    render->add_option("INPUT", r.input, "image to filter: PNG, TIFF or JPEG; without it, a black canvas of --size");
    render->add_option("-o", r.output, "output file: .png (8/16-bit), .tif (8/16/32-bit) or .exr (float)")->required();
    render->add_option("--size", r.size, "canvas size WxH (default 1024x1024)");
    // The check runs during the parse, so a depth such as 12 ends in a usage error before the
    // module is loaded.
    render->add_option("--depth", r.depth, "canvas depth: 8, 16 or 32 (an INPUT keeps its own)")
        ->check(CLI::IsMember({8, 16, 32}));
    render->add_flag("--grey,--gray", r.grey, "grey canvas");
    render->add_flag(
        "--transparent", r.transparent,
        "the canvas is a layer with editable transparency; a new one gets the planet laid over "
        "transparent space (glue=composite in place of normal, unless --set names the glue), as a sprite needs");
    render->add_option("--selection", r.selection, "filter rectangle X,Y,W,H (default: the whole image)");
    render->add_option("--mask", r.mask, "8-bit grey selection mask of the image's size");
    render->add_option("--image-mode", r.imageMode, "present the image in another mode (e.g. multichannel)");
    AddPlanetOptions(render, r);
    render->add_option("--record", r.record, "write the descriptor the filter returns at finish (JSON)");
    render->add_flag("--dialog", r.dialog,
                     "open the editor (play mode display) and render what it ends with on OK; needs a display");
    render->add_flag("--repeat", r.repeat, "repeat the last filter: no parameters selector, no descriptor");
    // The group only moves the option under a heading of its own in the help; it parses like the
    // others.
    render->add_flag("--no-advance-state", r.noAdvanceState, "offer no advanceState callback (host testing)")
        ->group("Host testing");
    render->add_flag("--no-handle-suite", r.noHandleSuite, "offer no handle procedures (host testing)")
        ->group("Host testing");
    render
        ->add_flag("--no-display-pixels", r.noDisplayPixels,
                   "offer no display-pixels service, so the editor has no preview (host testing)")
        ->group("Host testing");
    render->add_option("--host-sig", r.hostSig, "the host's four-character signature (host testing)")
        ->group("Host testing");

    SheetArgs sh;
    CLI::App* sheet = app.add_subcommand(
        "sheet", "a contact sheet: the planet in several output modes, in a grid, each tile labelled with its mode");
    sheet->add_option("-o", sh.output, "output PNG or TIFF")->required();
    // The delimiter splits one argument into several values, so --modes 1,3,14 gives three modes
    // in that order. Each is checked by itself, and 1,15 is refused because of the 15.
    sheet->add_option("--modes", sh.modes, "output modes in order (default 1 3 4 5 6 7 11 12 13 14)")
        ->check(CLI::Range(1, 14))
        ->delimiter(',');
    // Both ends of the range are allowed, so tiles of 16 and of 4096 pixels pass and 15 does not.
    sheet->add_option("--size", sh.size, "width of each tile, default 512 (globes square, maps 2:1)")
        ->check(CLI::Range(16, 4096));
    sheet->add_option("--columns", sh.columns, "tiles per row, default 4")->check(CLI::Range(1, 14));
    // The sheet's planet options go into the RenderArgs nested in SheetArgs, while its own output,
    // size and columns stay in the outer struct. Animate and maps nest theirs the same way, but
    // keep output, size and depth in the nested one.
    AddPlanetOptions(sheet, sh.planet);

    AnimateArgs an;
    // Set before the parse, so it stands unless --size overwrites it. The help text of --size
    // repeats the number and has to change with it.
    an.planet.size = "512x512";
    CLI::App* animate =
        app.add_subcommand("animate",
                           "a turning planet: frames rendered one after another into a PNG sequence, an animated WebP, "
                           "an MP4 or WebM video, or a sprite sheet");
    animate
        ->add_option("-o", an.planet.output,
                     "by its name: a folder (frame-0000.png ...), NAME-%04d.png (numbered PNG files), NAME.png with "
                     "--sheet, NAME.webp (animated, looping), NAME.gif (animated, looping, 256 colours a frame), "
                     "NAME.mp4 (H.264) or NAME.webm (VP9)")
        ->required();
    animate->add_option("--frames", an.frames, "how many frames (1 to 100000)")->required();
    animate->add_option("--fps", an.fps, "frames a second (default 24)");
    animate->add_option("--turns", an.turns,
                        "the planet's turns over the animation (default 1; whole turns loop without a jump)");
    animate->add_option("--cloud-turns", an.cloudTurns, "the clouds' turns over the surface (default 0)");
    animate->add_option("--sheet", an.sheetColumns, "one sprite sheet, COLUMNS frames across, and NAME.json");
    animate->add_option(
        "--quality", an.quality,
        "WebP: lossy at this quality 0-100 (default lossless); GIF: the palette's quality 0-100 (default the "
        "best); video: the constant-quality level "
        "(H.264 default 18, VP9 30; lower is better)");
    animate->add_option("--size", an.planet.size, "frame size WxH (default 512x512)");
    // Narrower than render's set: 32 is refused here at the parse.
    animate->add_option("--depth", an.planet.depth, "8 (default) or 16 bits, PNG frames only")
        ->check(CLI::IsMember({8, 16}));
    animate->add_flag(
        "--transparent", an.planet.transparent,
        "frames of the planet over transparent space (PNG, WebP and GIF; glue=composite in place of normal, unless "
        "--set names the glue)");
    AddPlanetOptions(animate, an.planet);

    std::string presetFile, thumbnailOut;
    CLI::App* preset = app.add_subcommand("preset", "settings files");
    // The word preset alone is a parse error, so one of show and save has been chosen whenever
    // this command is. The same holds for export and clouds below.
    preset->require_subcommand(1);
    CLI::App* presetShow =
        preset->add_subcommand("show", "a settings file's parameters as an action (JSON), its name, its thumbnail");
    presetShow->add_option("FILE", presetFile, "the settings file (.q1q)")->required();
    presetShow->add_option("--thumbnail", thumbnailOut, "write the file's JPEG thumbnail to this file");
    PresetSaveArgs ps;
    CLI::App* presetSave = preset->add_subcommand(
        "save", "write a settings file (version 40, with a 128 x 128 thumbnail) of the planet the options make");
    // The settings file's path goes into planet.output, the field that -o fills for the rendering
    // commands.
    presetSave->add_option("FILE", ps.planet.output, "the settings file (.q1q)")->required();
    presetSave->add_flag("--force", ps.force, "replace an existing file");
    // Clears the quiet bit only, which leaves --set, --preset, --dice and --play to make the
    // planet that is saved.
    AddPlanetOptions(presetSave, ps.planet, kEveryPlanetOption & ~kQuietOption);

    RenderArgs ex;
    CLI::App* exporter = app.add_subcommand("export", "documents made of several renders");
    exporter->require_subcommand(1);
    CLI::App* layers = exporter->add_subcommand(
        "layers", "every map-like output mode as a layer of one layered document (.psd), rendered layer by layer");
    layers->add_option("INPUT", ex.input, "take the size and depth of this image (PNG, TIFF or JPEG)");
    layers->add_option("-o", ex.output, "the document, FILE.psd")->required();
    layers->add_option("--size", ex.size, "layer size WxH without INPUT (default 1024x1024)");
    layers->add_option("--depth", ex.depth, "8, 16 or 32 bits per channel without INPUT")
        ->check(CLI::IsMember({8, 16, 32}));
    AddPlanetOptions(layers, ex);

    MapsArgs mp;
    // This default and the depth below are filled in before the parse, so the values alone can't
    // show whether the user typed them. ExportMaps gets that from sizeGiven and depthGiven, set
    // after the parse.
    mp.planet.size = "4096x2048";
    mp.planet.depth = 16;
    CLI::App* maps = exporter->add_subcommand(
        "maps",
        "the maps a 3D tool takes, each its own image, with maps.json saying what each holds: every map-like output "
        "mode (albedo, land-albedo, height, height-land, ocean-mask, cloud-mask, cloud-height, city-lights, air, lit; "
        "grey ones as one channel), then a tangent-space normal map, a roughness map and an RGBA cloud shell");
    maps->add_option("-o", mp.planet.output, "the folder (made when missing)")->required();
    // The option's pointer is kept so that its count can be read after the parse: --size 4096x2048
    // leaves the same text as no --size, but counts 1 and not 0.
    CLI::Option* mapsSize =
        maps->add_option("--size", mp.planet.size, "equirectangular map size WxH (default 4096x2048)");
    // The accepted names are taken from the projection table, so a name added there passes the
    // check with no change here; only the help text lists them by hand. The list also gets cube,
    // which asks for six faces per map.
    std::vector<std::string> projections(orbivane::kMapProjectionNames.begin(), orbivane::kMapProjectionNames.end());
    projections.push_back("cube");
    maps->add_option("--projection", mp.projection,
                     "equirectangular (default); mercator, peters, mollweide, sinusoidal, orthographic, stereographic, "
                     "gnomonic, azimuthal, icosahedral or conical, each map in that projection (transparent outside "
                     "its map); or cube: six faces per map, NAME-px, -nx, -py, -ny, -pz, -nz, oriented as OpenGL's "
                     "cube-map faces")
        ->check(CLI::IsMember(projections));
    maps->add_option("--face", mp.face, "a cube face's side in pixels (default 1024)");
    maps->add_option("--normal-strength", mp.normalStrength,
                     "the relief's whole grey range as percent of the planet's radius, for the normal map "
                     "(default 5)");
    // Kept for its count, like mapsSize. A depth of 8 is refused for maps, though render takes it.
    CLI::Option* mapsDepth = maps->add_option("--depth", mp.planet.depth, "16 (PNG, default) or 32 (float TIFF)")
                                 ->check(CLI::IsMember({16, 32}));
    // The set has a single member, so exr is the one value accepted; without the option mp.format
    // keeps its initial value.
    maps->add_option("--format", mp.format,
                     "exr: every map as OpenEXR with 32-bit float channels (Y for grey maps; R, G, B and A)")
        ->check(CLI::IsMember({"exr"}));
    maps->add_flag("--progress-lines", mp.progressLines,
                   "the progress as one line a step on standard error, a terminal or not (for a program that "
                   "shows it)");
    AddPlanetOptions(maps, mp.planet);

    // Plain strings serve here, as the command takes just a folder and a page.
    std::string presetFolder, pageOut;
    CLI::App* presetsPage =
        exporter->add_subcommand("presets", "a gallery page of the thumbnails of a folder's settings files");
    presetsPage->add_option("FOLDER", presetFolder, "the folder of settings files (.q1q)")->required();
    presetsPage->add_option("-o", pageOut, "the page, PAGE.html; the pictures go into web_images beside it")
        ->required();

    CLI::App* clouds = app.add_subcommand("clouds", "weather-satellite images for real clouds");
    clouds->require_subcommand(1);
    // Shown below the options in the help of clouds.
    clouds->footer(
        "The built-in sources and the list of sources are fetched from their makers' servers. A mirror that holds "
        "the same paths stands in for them: set ORBIVANE_CLOUD_SERVER=https://mirror.example.org/orbivane, or put "
        "the line \"cloud-server = https://mirror.example.org/orbivane\" in $XDG_CONFIG_HOME/orbivane/orbivane.conf "
        "(by default ~/.config/orbivane/orbivane.conf). A picture of one's own goes in with clouds import.");
    CLI::App* cloudsList =
        clouds->add_subcommand("list", "the sources: index, name, whether cached, and the URL with today's date");
    // One struct serves fetch, import and update-list. They can share its fields because clouds
    // accepts exactly one subcommand, so a single one of them fills it in any run.
    CloudsArgs ca;
    CLI::App* cloudsFetch =
        clouds->add_subcommand("fetch",
                               "download a source's picture into the cloud cache (render with --set \"real clouds=1\" "
                               "--set \"downloaded clouds=INDEX\")");
    // Indexes start at 0 and the range includes both ends, so the last one allowed is the count
    // less one: with 5 sources, 0 to 4.
    cloudsFetch->add_option("INDEX", ca.index, "the source's index, as clouds list shows it")
        ->required()
        ->check(CLI::Range(0, orbivane::kCloudSourceCount - 1));
    cloudsFetch->add_flag("--try-cache", ca.tryCache, "use the cached picture when there is one (no network)");
    CLI::App* cloudsImport =
        clouds->add_subcommand("import", "convert a satellite picture on disk (GIF or JPEG) into the cloud cache");
    cloudsImport->add_option("FILE", ca.file, "the picture")->required();
    // Writes the same ca.index as fetch's INDEX and has the same bounds, so a change to one check
    // belongs in the other too.
    cloudsImport->add_option("--source", ca.index, "the source whose disk and levels it has")
        ->required()
        ->check(CLI::Range(0, orbivane::kCloudSourceCount - 1));
    CLI::App* cloudsUpdate = clouds->add_subcommand("update-list", "download the maker's current list of sources");
    // Only the two downloading commands get a login and a quiet flag; import reads a file on disk
    // and list has no options.
    for (CLI::App* command : {cloudsFetch, cloudsUpdate}) {
        command->add_option("--user", ca.user, "log in as NAME when the server asks (the password is asked for)");
        command->add_flag("--quiet", ca.quiet, "no progress");
    }

    bool describeJson = false;
    CLI::App* describe = app.add_subcommand(
        "describe", "the module's name, category, modes and parameters (each with its range, default and meaning)");
    describe->add_flag("--json", describeJson, "the same as one JSON document");
    CLI::App* about = app.add_subcommand("about", "run the about selector");

    // CLI11 also throws for --help and --version. app.exit prints the help, the version or the
    // error, and returns 0 for the first two and a nonzero code for an error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    // A subcommand converts to true once it has been parsed. The tests name the innermost
    // commands, not their parents preset, export and clouds, and since one command is chosen their
    // order doesn't matter. A new command needs a line here, or it would parse, do nothing and
    // return 0.
    try {
        if (*render) return Render(pluginPath, r);
        if (*layers) return ExportLayers(pluginPath, ex);
        if (*animate) return Animate(pluginPath, an);
        // The counts are final only after the parse, so these two flags are filled in here, just
        // before the call that reads mp.
        if (*maps) {
            mp.depthGiven = mapsDepth->count() > 0;
            mp.sizeGiven = mapsSize->count() > 0;
            return ExportMaps(pluginPath, mp);
        }
        if (*presetsPage) return ExportPresets(presetFolder, pageOut);
        if (*cloudsList) return CloudsList();
        if (*cloudsFetch) return CloudsFetch(ca);
        if (*cloudsImport) return CloudsImport(ca);
        if (*cloudsUpdate) return CloudsUpdateList(ca);
        if (*presetShow) return PresetShow(pluginPath, presetFile, thumbnailOut);
        if (*presetSave) return PresetSave(pluginPath, ps);
        if (*sheet) return Sheet(pluginPath, sh);
        if (*describe) return Describe(pluginPath, describeJson);
        if (*about) return About(pluginPath);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::system_error& e) {
        // Covers the errors the standard library throws from this family, such as a thread that
        // can't be started or a failed std::filesystem call, and turns them into a message and an
        // exit code.
        return Fail(std::string("the system refused: ") + e.what());
    }
    return 0;
}
