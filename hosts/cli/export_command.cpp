// orbivane export layers: one filter run per layer into a transparent canvas,
// each written into the document as soon as it is rendered.
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/four_char_code.h"
#include "base/staged_folder.h"
#include "export/presets_page.h"
#include "export/psd_writer.h"
#include "hosts/cli/band_threads.h"
#include "hosts/cli/commands.h"
#include "hosts/cli/derived_maps.h"
#include "hosts/cli/image_files.h"
#include "hosts/common/descriptor.h"
#include "hosts/common/filter_host.h"
#include "parallel/worker_pool.h"
#include "procgen/map_projection.h"
#include "settings/frame_parameters.h"
#include "settings/output_modes.h"
#include "settings/parameter_table.h"

namespace orbivane::cli {
namespace {

// One filter run over `image` with the action's settings in output mode `mode`;
// with `returned`, the descriptor the filter gives back (all its settings).
bool RenderMode(PluginModule& module, const Action& action, std::int32_t mode, HostImage& image, std::string& error,
                std::vector<DescriptorItem>* returned = nullptr) {
    // Works on a copy, so the caller's action keeps its own output mode and can serve the next
    // layer or map. The mode must be one that FindOutputMode knows, because its result is used
    // without a test.
    Action run = action;
    DescriptorItem glue;
    glue.key = KeyCode("LGky");
    glue.type = hostapi::kTypeEnumerated;
    glue.enumType = KeyCode("LGty");
    glue.integer = KeyCode(FindOutputMode(mode)->code);
    // Any mode the action already carries goes first, so that the run holds exactly one LGky item;
    // pushing the new one beside the old would leave two answers to the same setting.
    std::erase_if(run.items, [&](const DescriptorItem& other) { return other.key == glue.key; });
    run.items.push_back(glue);
    if (RunSilently(module, run.items, image, error, returned)) return true;
    error = std::string(FindOutputMode(mode)->name) + ": " + error;
    return false;
}

// The maps a 3D tool takes, each under a name that says what it holds, in
// their order in the mode table.
std::vector<const OutputModeInfo*> MapFiles() {
    // A mapFile of 0 or less marks a mode without a map file; the rest are sorted by that number,
    // so the table's own order does not matter.
    std::vector<const OutputModeInfo*> maps;
    for (const OutputModeInfo& info : kOutputModes)
        if (info.mapFile > 0) maps.push_back(&info);
    std::sort(maps.begin(), maps.end(), [](auto* a, auto* b) { return a->mapFile < b->mapFile; });
    return maps;
}

}  // namespace

// The arguments are checked before the plug-in is loaded, so a wrong size or name fails before a
// render is spent. The rendering itself happens inside WritePsd, through the callback handed to
// it.
int ExportLayers(const std::string& pluginPath, const RenderArgs& a) {
    std::string error;
    std::int32_t width = 0, height = 0;
    int depth = a.depth;
    if (!a.input.empty()) {
        // The document takes the input image's size and depth.
        HostImage input;
        if (!LoadImage(a.input, input, error)) return Fail(error);
        width = input.width, height = input.height, depth = input.depth;
    } else if (!ParseSize(a.size, width, height)) {
        return Fail("--size " + a.size + ": expected WIDTHxHEIGHT, e.g. 1024x1024");
    }
    if (!ImageSizeSupported(width, height, error)) return Fail("--size " + a.size + ": " + error);
    // The length test comes first because size() - 4 would wrap round for a shorter name and
    // compare would then throw. The match is case-sensitive: "planet.PSD" is refused.
    if (a.output.size() < 4 || a.output.compare(a.output.size() - 4, 4, ".psd") != 0)
        return Fail(a.output + ": a layered document ends in .psd");
    if (!CanWriteFileAt(a.output, error)) return Fail(error);

    PluginModule module;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    Action action;
    bool haveDescriptor = false;
    if (!BuildRunAction(module, a, action, haveDescriptor, error)) return Fail(error);

    PsdJob job;
    job.width = width;
    job.height = height;
    job.bytesPerChannel = depth / 8;
    // The job records what the user's own settings chose, read from the action before a layer
    // replaces the mode in its copy. The mode travels as a four-character code packed into an
    // integer, hence the way through KeyText.
    for (const DescriptorItem& item : action.items) {
        if (item.key == KeyCode("LGky"))
            job.outputMode = OutputModeFromCode(KeyText(static_cast<std::uint32_t>(item.integer)).c_str());
        if (item.key == KeyCode("0020")) job.realClouds = item.integer != 0;
    }
    StepProgress layers(!a.quiet && isatty(STDERR_FILENO), a.output + " layer", kPsdLayerCount);
    // Renders one layer on a fresh canvas and gives its buffer to the caller by swap, which avoids
    // copying a whole image. Layer indexes start at 1 while the progress counts finished layers,
    // so layer 1 is shown with 0 done.
    const auto render = [&](int index, std::int32_t mode, std::vector<std::uint8_t>& pixels, std::string& why) {
        layers.Step(index - 1, PsdLayerName(index));
        HostImage layer;
        if (!MakeCanvas(layer, width, height, depth, false, true, why)) return false;
        if (!RenderMode(module, action, mode, layer, why)) return why = "layer " + why, false;
        pixels.swap(layer.data);
        return true;
    };
    const auto progress = [&](int percent) {
        if (percent == 100) layers.Step(kPsdLayerCount);
        return true;
    };
    if (!WritePsd(a.output, job, render, progress, error)) return Fail(error);
    return 0;
}

namespace {

// The faces of a projection's files: "" for the equirectangular map, then the
// six cube faces in the order of OpenGL's face targets.
struct FaceName {
    const char* suffix;  // of the file name
    const char* axis;    // in the listing
};
// Indexed by face - 1, since face 0 stands for the equirectangular map, which has no suffix: face
// 3 takes entry 2, "-py" and "+y". The order has to match the face numbers passed to the filter.
constexpr std::array<FaceName, kCubeFaceCount> kFaceNames{
    {{"-px", "+x"}, {"-nx", "-x"}, {"-py", "+y"}, {"-ny", "-y"}, {"-pz", "+z"}, {"-nz", "-z"}}};

// The maps made from the rendered ones, after them in the listing.
struct DerivedMap {
    const char* name;
    const char* holds;
    const char* use;  // what a 3D material does with it
};
constexpr std::array<DerivedMap, 3> kDerivedMaps{{
    {"normal",
     "tangent-space normals from the relief (flat sea), OpenGL convention: red +east, green +north, blue "
     "out of the surface, each (n + 1) / 2",
     "normal"},
    {"roughness", "roughness as grey: open sea 0.1, land and ice 0.9", "roughness"},
    {"clouds", "the cloud shell: the clouds' colour, transparency the cloud density", "cloud shell"},
}};

// What a 3D material does with a map, where it has a use of its own.
const char* UseOf(const std::string& name) {
    for (const OutputModeInfo& mode : kOutputModes)
        if (mode.mapName != nullptr && name == mode.mapName) return mode.mapUse;
    for (const DerivedMap& map : kDerivedMaps)
        if (name == map.name) return map.use;
    return nullptr;
}

// The clouds' colour the settings give, 0..1 red, green, blue.
std::array<double, 3> CloudColour(const Action& settings) {
    // White is the fallback for a channel whose parameter or item is absent. Stored values are
    // 0..255, so 128 becomes about 0.502; out-of-range ones are clamped, and if a key occurs twice
    // the last item wins.
    std::array<double, 3> colour{1, 1, 1};
    const char* names[] = {"cloud red", "cloud green", "cloud blue"};
    for (std::size_t c = 0; c < colour.size(); ++c) {
        const ParameterSpec* spec = FindParameterByName(names[c]);
        for (const DescriptorItem& item : settings.items)
            if (spec != nullptr && item.key == KeyCode(spec->key))
                colour[c] = std::clamp(static_cast<double>(item.integer) / 255.0, 0.0, 1.0);
    }
    return colour;
}

// The files of a map set as they are written, from any thread: each saved
// under its name and face and listed in the order of the files and their
// faces however the writing interleaves, the progress counting them; the
// first failure is kept.
class SetFiles {
public:
    SetFiles(std::string folder, std::string shownFolder, std::string extension, int faces, StepProgress& progress)
        : folder_(std::move(folder)),
          shown_(std::move(shownFolder)),
          extension_(std::move(extension)),
          faces_(faces),
          progress_(progress) {}
    // Where the file of map `name`, face `face` (0, or the cube's 1..6) is written.
    std::string Path(const std::string& name, int face) const { return folder_ + "/" + FileName(name, face); }
    // File `file` (its place in the listing) of face `face`: the image
    // saved, or the file its rows were streamed to put in place.
    void Save(int file, int face, const std::string& name, const HostImage& image, const char* mode, const char* holds,
              ImageFileWriter* streamed = nullptr) {
        const std::string path = FileName(name, face);
        std::string why;
        bool saved = Ok();
        if (saved) saved = streamed != nullptr ? streamed->Commit(why) : SaveImage(folder_ + "/" + path, image, why);
        why = Unstaged(why, path);
        nlohmann::json entry = {{"file", path}, {"holds", holds}, {"channels", image.Planes()}};
        if (mode != nullptr) entry["outputMode"] = mode;
        if (const char* use = UseOf(name)) entry["use"] = use;
        if (face > 0) entry["face"] = kFaceNames[static_cast<std::size_t>(face - 1)].axis;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!saved) {
            if (error_.empty()) error_ = why.empty() ? "stopped" : shown_ + "/" + path + ": " + why;
            return;
        }
        entries_[static_cast<std::size_t>(file * faces_ + std::max(face, 1) - 1)] = std::move(entry);
        progress_.Step(++done_);
    }
    bool Ok() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return error_.empty();
    }
    // A message that names a file of the stage, as it names the file where it goes.
    std::string Shown(const std::string& message) const {
        const std::string stage = folder_ + "/";
        return message.rfind(stage, 0) == 0 ? shown_ + "/" + message.substr(stage.size()) : message;
    }
    const std::string& Error() const { return error_; }
    int Done() const { return done_; }
    nlohmann::json Listing() const {
        nlohmann::json maps = nlohmann::json::array();
        for (const auto& [index, entry] : entries_) maps.push_back(entry);
        return maps;
    }

private:
    // The reason alone, where a message names the staged file first.
    std::string Unstaged(const std::string& why, const std::string& path) const {
        const std::string named = folder_ + "/" + path + ": ";
        return why.rfind(named, 0) == 0 ? why.substr(named.size()) : why;
    }
    std::string FileName(const std::string& name, int face) const {
        return name + (face > 0 ? kFaceNames[static_cast<std::size_t>(face - 1)].suffix : "") + extension_;
    }

    std::string folder_, shown_, extension_;
    int faces_;
    StepProgress& progress_;
    std::mutex mutex_;
    std::map<std::size_t, nlohmann::json> entries_;
    int done_ = 0;
    std::string error_;
};

// Whether the derived maps are made from a map of this output: the relief,
// the ocean mask and the cloud density.
bool MadeFrom(ModeOutput output) {
    return output == ModeOutput::HeightAboveSea || output == ModeOutput::OceanMask ||
           output == ModeOutput::CloudOpacity;
}

// Maps written at once: a few, each compressed in bands on every worker, so
// that one file's steps that run alone (and its wait for the disk) overlap
// another's; two on the fewest workers.
int EncoderCount() { return std::clamp(WorkerCount(1 << 20, 0) / 4, 2, 4); }

}  // namespace

int ExportMaps(const std::string& pluginPath, const MapsArgs& m) {
    RenderArgs a = m.planet;
    std::string error;
    const bool exr = m.format == "exr";
    if (!m.format.empty() && !exr) return Fail("--format " + m.format + ": expected exr");
    if (exr && m.depthGiven && a.depth != 32) return Fail("--format exr: the maps are 32-bit float (--depth 32)");
    if (exr) a.depth = 32;
    std::int32_t width = 0, height = 0;
    const bool cube = m.projection == "cube";
    MapProjection projection = MapProjection::Equirectangular;
    if (!cube && !MapProjectionFromName(m.projection, projection))
        return Fail("--projection " + m.projection +
                    ": expected cube or a map projection (orbivane describe lists them)");
    // A projection whose map leaves pixels outside it draws onto transparency.
    const bool outside = projection != MapProjection::Equirectangular && ProjectionHasOutside(projection);
    const bool normals = cube || NormalMapMeaningful(projection);
    if (cube) {
        if (m.sizeGiven) return Fail("--size is the equirectangular map's; a cube face's side is --face N");
        width = height = m.face;
        if (!ImageSizeSupported(width, height, error)) return Fail("--face " + std::to_string(m.face) + ": " + error);
    } else {
        if (!ParseSize(a.size, width, height))
            return Fail("--size " + a.size + ": expected WIDTHxHEIGHT, e.g. 4096x2048");
        if (!ImageSizeSupported(width, height, error)) return Fail("--size " + a.size + ": " + error);
    }
    if (a.depth != 16 && a.depth != 32) return Fail("--depth " + std::to_string(a.depth) + ": maps are 16 or 32 bits");
    if (!(m.normalStrength >= 0 && m.normalStrength <= 1000))
        return Fail("--normal-strength: expected 0..1000 (percent of the radius)");
    // The set is written into a folder of its own beside the output and put in
    // its place whole: a run cut short, or two runs into one folder, never leave
    // maps beside a listing of other settings.
    const std::vector<const OutputModeInfo*> maps = MapFiles();
    std::vector<std::string> names;
    for (const OutputModeInfo* map : maps) names.push_back(map->mapName);
    for (const DerivedMap& map : kDerivedMaps) names.push_back(map.name);
    // The derived maps this projection has.
    std::vector<const DerivedMap*> derived;
    for (const DerivedMap& map : kDerivedMaps)
        if (normals || std::string(map.name) != "normal") derived.push_back(&map);
    // The files of a set (at either depth, in either projection); anything else in the folder is the user's.
    const auto belongsToSet = [&names](const std::string& file) {
        if (file == "maps.json") return true;
        for (const std::string& name : names)
            for (const char* ext : {".png", ".tif", ".exr"}) {
                if (file == name + ext) return true;
                for (const FaceName& face : kFaceNames)
                    if (file == name + face.suffix + ext) return true;
            }
        return false;
    };
    StagedFolder staged;
    if (!staged.Create(a.output, belongsToSet, error)) return Fail(error);
    const std::string folder = staged.Path();
    const std::string extension = exr ? ".exr" : a.depth == 16 ? ".png" : ".tif";

    PluginModule module;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    Action action;
    bool haveDescriptor = false;
    if (!BuildRunAction(module, a, action, haveDescriptor, error)) return Fail(error);
    // The maps' projection is --projection's: a cube face or a map projection given as a setting would draw
    // every map so.
    const std::uint32_t faceKey = KeyCode(FrameParameterOf(kCubeFace).key);
    const std::uint32_t projectionKey = KeyCode(FrameParameterOf(kMapProjectionRow).key);
    for (const DescriptorItem& item : action.items) {
        const bool set = item.integer != 0 || item.number != 0.0;
        if (item.key == faceKey && set)
            return Fail(std::string("\"") + FrameParameterOf(kCubeFace).name +
                        "\" is not a setting of export maps: --projection cube writes the six faces");
        if (item.key == projectionKey && set)
            return Fail(std::string("\"") + FrameParameterOf(kMapProjectionRow).name +
                        "\" is not a setting of export maps: --projection NAME writes every map in it");
    }
    const auto projectionItem = [faceKey, projectionKey](const DescriptorItem& item) {
        return item.key == faceKey || item.key == projectionKey;
    };
    std::erase_if(action.items, projectionItem);
    if (projection != MapProjection::Equirectangular) {
        DescriptorItem item;
        item.key = projectionKey;
        item.type = hostapi::kTypeInteger;
        item.integer = static_cast<std::int32_t>(projection);
        action.items.push_back(item);
    }

    nlohmann::json listing;
    listing["width"] = width;
    listing["height"] = height;
    listing["bitsPerChannel"] = a.depth;
    listing["format"] = exr ? "exr" : a.depth == 16 ? "png" : "tiff";
    listing["projection"] = cube ? "cube" : MapProjectionName(projection);
    if (cube) {
        listing["convention"] =
            "OpenGL cube-map faces (GL_TEXTURE_CUBE_MAP_POSITIVE_X ...), by the major-axis table; row 0 of each "
            "file is t = 0, texel centres at (i + 0.5) / size; +y is the north pole, +z longitude 0, +x longitude "
            "90 degrees east";
    } else if (projection == MapProjection::Equirectangular) {
        listing["convention"] = "longitude -180..180 left to right (0 in the middle), latitude 90..-90 top to bottom";
    } else {
        listing["convention"] = std::string("the ") + MapProjectionName(projection) +
                                " projection's plane, pixel (i, j) at u = (i + 0.5) / width * 2 - 1, v = (1 - (j + "
                                "0.5) / height * 2) * height / width; longitude 0 and latitude 0 at (0, 0), north up, "
                                "east right" +
                                (outside ? "; transparent outside the projection's map" : "");
    }
    if (!normals)
        listing["noNormalMap"] =
            "a normal map's red and green follow the map's rows and columns, which run east and north only in the "
            "cylindrical projections and the cube";
    const int faces = cube ? kCubeFaceCount : 1;
    const int steps = static_cast<int>(maps.size() + derived.size()) * faces;
    StepProgress progress(!a.quiet && (m.progressLines || isatty(STDERR_FILENO)), a.output + " map", steps,
                          m.progressLines);
    SetFiles files(folder, a.output, extension, faces, progress);
    // Every map in one pass of the filter per face: a map set of their modes,
    // drawn into an image of one plane group per map (in the order of mode).
    MapSet set = 0;
    for (const OutputModeInfo* map : maps) set |= MapSetBit(map->mode);
    OutputMode inSet[kOutputModeCount];
    const int count = MapSetModes(set, inSet);
    DescriptorItem setItem;
    setItem.key = KeyCode(kMapSetKey);
    setItem.type = hostapi::kTypeInteger;
    setItem.integer = static_cast<std::int32_t>(set);
    std::erase_if(action.items, [&](const DescriptorItem& item) { return item.key == setItem.key; });
    action.items.push_back(setItem);
    const auto fileOf = [&maps](OutputMode mode) {
        return static_cast<int>(
            std::find_if(maps.begin(), maps.end(), [mode](auto* map) { return map->mode == mode; }) - maps.begin());
    };
    const int writers = EncoderCount();
    Action settings;  // what the filter returns: every setting of the planet
    // The renders the derived maps are made from, every face of each; the
    // maps of the face just rendered, and the files still to write (the last
    // face's with the derived maps).
    std::vector<HostImage> relief(static_cast<std::size_t>(faces)), landMask(relief.size()),
        cloudDensity(relief.size());
    std::vector<HostImage> images;
    std::vector<std::function<void()>> jobs;
    std::vector<std::vector<std::unique_ptr<ImageFileWriter>>> faceStreams;  // the files the jobs put in place
    const auto writeFiles = [&] {
        RunBands(jobs.size(), writers, [&](std::size_t j) { jobs[j](); });
        jobs.clear();
        return files.Ok();
    };
    for (int f = 0; f < faces; ++f) {
        const auto i = static_cast<std::size_t>(f);
        const int face = cube ? f + 1 : 0;
        progress.Step(files.Done(),
                      cube ? std::string("rendering face ") + kFaceNames[i].axis : std::string("rendering"));
        // Every map's file written as the filter finishes its rows, never held
        // whole but for the maps the derived ones are made from (and a format
        // written whole); the canvases and files started at once.
        images.assign(static_cast<std::size_t>(count), HostImage{});
        std::vector<std::unique_ptr<ImageFileWriter>> streams(images.size());
        std::vector<PlaneGroup> groups(images.size());
        std::vector<std::string> why(images.size());
        // The maps' encoders share the workers, a third of them each (at least
        // two): all of them each would crowd the render and one another.
        const int threads = std::max(2, WorkerCount(1 << 20, 0) / 3);
        RunBands(images.size(), count, [&](std::size_t k) {
            const OutputModeInfo& map = TraitsOf(inSet[k]);
            const std::string path = files.Path(map.mapName, face);
            const bool rows = ImageFileWriter::WritesRows(path);
            const bool streamed = rows && !MadeFrom(map.output);
            const bool grey = MapColourPlanes(map) == 1;
            if (!(streamed ? ShapeCanvas : MakeCanvas)(images[k], width, height, a.depth, grey, outside, why[k]))
                return;
            groups[k] = PlaneGroup{&images[k]};
            if (!rows) return;
            streams[k] = std::make_unique<ImageFileWriter>();
            if (!streams[k]->Start(path, images[k], why[k], threads)) return;
            groups[k].finishedRows = streams[k].get();
            groups[k].streamCanvas = streamed;
        });
        for (const std::string& problem : why)
            if (!problem.empty()) return Fail(files.Shown(problem));
        Action run = action;
        if (cube) {
            DescriptorItem item;
            item.key = faceKey;
            item.type = hostapi::kTypeInteger;
            item.integer = face;
            run.items.push_back(item);
        }
        DescriptorHost descriptors;
        descriptors.SetPlayMode(hostapi::kPlaySilent);
        descriptors.SetDescriptor(run.items, true);
        HostOptions options;
        options.descriptorParameters = descriptors.Parameters();
        // The maps whose rows stream are written as the filter renders: the
        // render's progress counts toward them.
        const auto streaming = std::count_if(groups.begin(), groups.end(), [](const PlaneGroup& g) {
            return g.finishedRows != nullptr && g.streamCanvas;
        });
        options.onProgress = [&progress, before = files.Done(), streaming](std::int32_t done, std::int32_t total) {
            if (total > 0)
                progress.Step(before + static_cast<int>(streaming * std::clamp(done, 0, total) / total), "rendering");
        };
        FilterHost host(module, groups, std::move(options));
        const hostapi::OSErr result = host.Run();
        for (const auto& stream : streams)
            if (stream != nullptr && stream->Failed()) return Fail(files.Shown(stream->Error()));
        if (result != 0) return Fail("the maps: the filter stopped: " + ResultText(result));
        if (f == 0) descriptors.Returned(settings.items);
        for (int k = 0; k < count; ++k) {
            const auto at = static_cast<std::size_t>(k);
            const OutputModeInfo& map = TraitsOf(inSet[k]);
            HostImage* image = &images[at];
            for (auto [output, keep] : {std::pair{ModeOutput::HeightAboveSea, &relief[i]},
                                        {ModeOutput::OceanMask, &landMask[i]},
                                        {ModeOutput::CloudOpacity, &cloudDensity[i]}})
                if (map.output == output) *keep = std::move(*image), image = keep;
            // A file its rows reached whole is put in place; else the image held is written.
            ImageFileWriter* streamed = host.RowsStreamed(at) ? streams[at].get() : nullptr;
            if (streamed == nullptr) streams[at].reset();
            jobs.push_back([&files, &map, image, face, streamed, file = fileOf(map.mode)] {
                files.Save(file, face, map.mapName, *image, map.name, map.mapHolds, streamed);
                if (!MadeFrom(map.output)) std::vector<std::uint8_t>().swap(image->data);
            });
        }
        faceStreams.push_back(std::move(streams));
        if (f + 1 < faces && !writeFiles()) return Fail(files.Error());
    }
    std::erase_if(settings.items,
                  [&](const DescriptorItem& item) { return item.key == KeyCode("LGky") || projectionItem(item); });
    const std::array<double, 3> cloudColour = CloudColour(settings);
    // The derived maps made and written with the last face's maps: the
    // normal maps of every face together (the longest, so first), then the
    // roughness and the cloud shell of each face.
    const int first = static_cast<int>(maps.size());
    const auto derivedFile = [&](const DerivedMap& map) {
        return first + static_cast<int>(&map - kDerivedMaps.data());
    };
    const auto faceOf = [cube](std::size_t f) { return cube ? static_cast<int>(f) + 1 : 0; };
    std::vector<HostImage> normalMaps;
    if (normals)
        jobs.insert(jobs.begin(), [&] {
            normalMaps = NormalMaps(relief, m.normalStrength, projection);
            RunBands(normalMaps.size(), writers, [&](std::size_t f) {
                files.Save(derivedFile(kDerivedMaps[0]), faceOf(f), kDerivedMaps[0].name, normalMaps[f], nullptr,
                           kDerivedMaps[0].holds);
                std::vector<std::uint8_t>().swap(normalMaps[f].data);
            });
        });
    for (std::size_t f = 0; f < relief.size(); ++f) {
        jobs.push_back([&, f] {
            files.Save(derivedFile(kDerivedMaps[1]), faceOf(f), kDerivedMaps[1].name, Roughness(landMask[f]), nullptr,
                       kDerivedMaps[1].holds);
        });
        jobs.push_back([&, f] {
            files.Save(derivedFile(kDerivedMaps[2]), faceOf(f), kDerivedMaps[2].name,
                       CloudShell(cloudDensity[f], cloudColour), nullptr, kDerivedMaps[2].holds);
        });
    }
    progress.Step(files.Done(), "writing");
    if (!writeFiles()) return Fail(files.Error());
    listing["maps"] = files.Listing();
    listing["normalStrengthPercent"] = m.normalStrength;
    listing["settings"] = nlohmann::json::parse(ActionJson(settings, module.terminology)).at("descriptor");
    if (!WriteFileAtomically(folder + "/maps.json", listing.dump(2) + "\n", error)) return Fail(error);
    if (!staged.Commit(error)) return Fail(error);
    return 0;
}

int ExportPresets(const std::string& folder, const std::string& page) {
    std::string error;
    // As with .psd above, the length test guards the subtraction.
    if (page.size() < 5 || page.compare(page.size() - 5, 5, ".html") != 0) return Fail(page + ": a page ends in .html");
    if (!CanWriteFileAt(page, error)) return Fail(error);
    if (!WritePresetsPage(folder, page, error)) return Fail(error);
    return 0;
}

}  // namespace orbivane::cli
