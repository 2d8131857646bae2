#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "editor/display.h"
#include "hosts/cli/commands.h"
#include "hosts/cli/image_files.h"
#include "hosts/common/filter_host.h"
#include "settings/cache_files.h"

namespace orbivane::cli {
namespace {

bool ParseRect(const std::string& text, hostapi::Rect32& r) {
    std::smatch m;
    static const std::regex pattern(R"((-?\d{1,6}),(-?\d{1,6}),(\d{1,6}),(\d{1,6}))");
    if (!std::regex_match(text, m, pattern)) return false;
    const int x = std::stoi(m[1]), y = std::stoi(m[2]), w = std::stoi(m[3]), h = std::stoi(m[4]);
    r = hostapi::Rect32{y, x, y + h, x + w};
    return w > 0 && h > 0;
}

struct ImageModeName {
    std::int16_t mode;
    int depth;  // the sample depth the mode implies; 1 for bitmaps
};

const std::map<std::string, ImageModeName>& ImageModes() {
    static const std::map<std::string, ImageModeName> modes = {
        {"bitmap", {0, 1}},  {"grey", {1, 8}},         {"gray", {1, 8}},    {"indexed", {2, 8}}, {"rgb", {3, 8}},
        {"cmyk", {4, 8}},    {"multichannel", {7, 8}}, {"duotone", {8, 8}}, {"lab", {9, 8}},     {"grey16", {10, 16}},
        {"rgb48", {11, 16}}, {"rgb96", {16, 32}},      {"grey32", {17, 32}}};
    return modes;
}

// The module saves the run's settings as the last-used ones before the host
// has written the image. They stand only once the image is written: on any
// failure the file that was there before is put back, but only while the file
// still holds what this run wrote (another run side by side may have saved
// its own since, and that stands).
class CachedSettingsKeeper {
public:
    CachedSettingsKeeper() : path_(CachedSettingsPath()) { had_ = Read(bytes_); }
    ~CachedSettingsKeeper() {
        if (kept_ || !ran_ || path_.empty()) return;
        std::string now;
        const bool present = Read(now);
        if (present != wrote_ || now != written_) return;  // not ours any more (or never written)
        std::string ignored;
        if (had_)
            (void)WriteFileAtomically(path_, bytes_, ignored);
        else
            std::remove(path_.c_str());
    }
    // After the module ran: what it left in the file is this run's.
    void Ran() {
        ran_ = true;
        wrote_ = Read(written_);
        if (wrote_ == had_ && written_ == bytes_) ran_ = false;  // it saved nothing
    }
    void Keep() { kept_ = true; }

private:
    bool Read(std::string& bytes) const {
        bytes.clear();
        std::vector<std::uint8_t> read;
        std::string ignored;
        if (path_.empty() || !ReadFileBounded(path_, 1u << 20, read, ignored)) return false;
        bytes.assign(read.begin(), read.end());
        return true;
    }

    std::string path_;
    bool had_ = false, ran_ = false, wrote_ = false, kept_ = false;
    std::string bytes_, written_;
};

}  // namespace

int Render(const std::string& pluginPath, const RenderArgs& a) {
    HostImage image;
    std::string error;
    // A new canvas written row by row is streamed: the host never holds it
    // whole (unless the filter comes back to rows already written out).
    const bool streamCanvas = a.input.empty() && ImageFileWriter::WritesRows(a.output);
    if (!a.input.empty()) {
        if (!LoadImage(a.input, image, error)) return Fail(error);
        if (a.transparent && !image.hasAlpha) return Fail(a.input + ": --transparent needs an image with alpha");
    } else {
        std::int32_t w = 0, h = 0;
        if (!ParseSize(a.size, w, h)) return Fail("--size " + a.size + ": expected WIDTHxHEIGHT, e.g. 1024x1024");
        if (!(streamCanvas ? ShapeCanvas : MakeCanvas)(image, w, h, a.depth, a.grey, a.transparent, error))
            return Fail("--size " + a.size + ": " + error);
    }
    if (!CheckOutputPath(a.output, image.depth, error)) return Fail(error);
    if (a.dialog && !editor::DisplayAvailable()) return Fail(std::string("--dialog: ") + editor::kNoDisplayMessage);
    if (!a.record.empty()) {
        if (!CanWriteFileAt(a.record, error)) return Fail("--record " + error);
        if (SameFile(a.record, a.output)) return Fail("--record " + a.record + ": the same file as the output image");
    }

    HostOptions options;
    if (!a.selection.empty()) {
        if (!ParseRect(a.selection, options.selection))
            return Fail("--selection " + a.selection + ": expected X,Y,W,H with a positive width and height");
        const hostapi::Rect32& r = options.selection;
        if (r.left < 0 || r.top < 0 || r.right > image.width || r.bottom > image.height)
            return Fail("--selection " + a.selection + ": outside the " + std::to_string(image.width) + "x" +
                        std::to_string(image.height) + " image");
    }
    if (!a.mask.empty() && !LoadMask(a.mask, image.width, image.height, options.mask, error)) return Fail(error);
    if (!a.imageMode.empty()) {
        const auto it = ImageModes().find(a.imageMode);
        if (it == ImageModes().end()) return Fail("--image-mode " + a.imageMode + ": unknown image mode");
        if (it->second.depth != image.depth)
            return Fail("--image-mode " + a.imageMode + ": a " + std::to_string(it->second.depth) +
                        "-bit mode, but the image is " + std::to_string(image.depth) + "-bit");
        options.imageModeOverride = it->second.mode;
    }
    options.advanceState = !a.noAdvanceState;
    options.handleSuite = !a.noHandleSuite;
    options.displayPixels = !a.noDisplayPixels;
    options.progress = !a.quiet && isatty(STDERR_FILENO);
    if (!a.hostSig.empty()) {
        if (a.hostSig.size() != 4) return Fail("--host-sig " + a.hostSig + ": expected four characters");
        options.hostSig = cli::FourCharCode(a.hostSig);
    }

    // The module keeps its last-used settings in the state folder; say once why it cannot.
    std::string folderProblem;
    StateFolder(&folderProblem);
    if (!folderProblem.empty())
        std::fprintf(stderr, "orbivane: warning: the state folder %s; settings are not remembered between runs\n",
                     folderProblem.c_str());
    if (a.repeat) {
        PlanetSettings last{};
        if (!LoadCachedSettings(last))
            return Fail("--repeat: there are no settings of an earlier successful run to repeat" +
                        (folderProblem.empty() ? std::string() : " (the state folder " + folderProblem + ")"));
    }

    PluginModule module;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);

    // The scripting descriptor: a preset or the dice, a played action, then the --set values on top.
    Action action;
    bool haveDescriptor = false;
    if (!BuildRunAction(module, a, action, haveDescriptor, error)) return Fail(error);
    haveDescriptor = haveDescriptor || !action.items.empty();
    DescriptorHost descriptors;
    if (a.dialog) action.playMode = hostapi::kPlayDisplay;
    if (a.repeat && haveDescriptor)
        return Fail("--repeat runs without a descriptor; leave out --set, --play, --preset and --dice");
    // A run always hands the filter a descriptor, empty when nothing was set, so
    // it starts from the defaults; only a repeat renders the last-used settings.
    haveDescriptor = !a.repeat;
    descriptors.SetPlayMode(action.playMode);
    descriptors.SetDescriptor(action.items, haveDescriptor);
    options.descriptorParameters = descriptors.Parameters();
    options.runParameters = !a.repeat;

    // The file is written as the filter finishes its rows, and put in place once the run has succeeded.
    std::unique_ptr<ImageFileWriter> writer;
    if (ImageFileWriter::WritesRows(a.output)) {
        writer = std::make_unique<ImageFileWriter>();
        if (!writer->Start(a.output, image, error)) return Fail(error);
        options.finishedRows = writer.get();
        options.streamCanvas = streamCanvas;
    }

    CachedSettingsKeeper lastUsed;
    FilterHost host(module, image, std::move(options));
    std::string reason;
    if (!ModeEnabled(module.pipl, host.ImageMode(), reason))
        return Fail(module.pipl.name + " is not available: " + reason);
    const hostapi::OSErr result = host.Run();
    lastUsed.Ran();
    if (writer != nullptr && writer->Failed()) return Fail(writer->Error());
    if (result != 0) return Fail("the filter stopped: " + ResultText(result));
    if (writer != nullptr && host.RowsStreamed()) {
        if (!writer->Commit(error)) return Fail(error);
    } else {
        // The filter came back to rows written out: the image held is written anew.
        writer.reset();
        if (!SaveImage(a.output, image, error)) return Fail(error);
    }
    if (!a.record.empty()) {
        Action recorded;
        recorded.playMode = action.playMode;
        if (!descriptors.Returned(recorded.items)) return Fail(a.record + ": the filter returned no descriptor");
        if (!WriteAction(a.record, recorded, module.terminology, error)) return Fail(error);
    }
    lastUsed.Keep();
    return 0;
}

}  // namespace orbivane::cli
