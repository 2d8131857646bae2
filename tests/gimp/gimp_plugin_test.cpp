// The GIMP plug-in in a real, headless GIMP (gimp -i -b, a private
// GIMP2_DIRECTORY): renders at every precision, with selections and alpha,
// compared with the command-line host's render of the same settings and
// canvas. GIMP's exit status says nothing, so every check reads what it wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "hosts/cli/action_file.h"
#include "hosts/cli/image_files.h"
#include "hosts/common/plugin_module.h"
#include "tests/support/slurp.h"

namespace orbivane {
namespace {

using cli::Action;
using host::HostImage;

// The working folder shared by the tests of one process, created on the first call. The process id
// keeps parallel runs apart, and setting ORBIVANE_KEEP leaves the folder in place for a look at
// the renders and logs.
const std::string& Dir() {
    static const std::string dir = [] {
        // Static, so that the exit handler can name it without a capture; atexit takes a plain
        // function pointer, which a capturing lambda cannot become.
        static std::string d = ::testing::TempDir() + "orbivane_gimp_" + std::to_string(getpid());
        std::filesystem::create_directories(d);
        // Exit handlers and static destructors run in reverse order of registration. The string d
        // is complete before this call, so it still exists when the handler runs; dir is completed
        // after it and is already gone by then.
        if (!std::getenv("ORBIVANE_KEEP")) std::atexit([] { std::filesystem::remove_all(d); });
        return d;
    }();
    return dir;
}

// Runs the command in bash, inside single quotes. Double quotes in the command pass through
// unchanged, but a single quote has to be written as '\'' by the caller. Output and errors go to
// one log that the next call overwrites, so a caller that needs the text must ask for it here. The
// result is the raw status of std::system, where zero means success.
int RunShell(const std::string& command, std::string* output = nullptr) {
    const std::string log = Dir() + "/run.log";
    const int status = std::system(("bash -c '" + command + "' >" + log + " 2>&1").c_str());
    if (output) *output = testing::Slurp(log);
    return status;
}

// The values the procedure takes, in its order: the filter's defaults with
// some changed (by terminology name); and the same as the command line's
// --set options, so that both hosts hand the filter the same descriptor. An
// animation frame's angles only when changed names them (the frame procedure's
// values).
struct Values {
    // Both strings start with a space when they hold values, so callers append them directly after
    // the preceding word.
    std::string gimp, cli;
};

// Walks the module's terminology in order, because the procedure takes its arguments by position
// while the command line takes them by name. A value comes from changed if its name is there, and
// otherwise from an action the command line has just recorded. The defaults are thus not written
// down in this test and follow the module when they change.
Values ValuesWith(const std::map<std::string, std::string>& changed) {
    host::PluginModule module;
    std::string error;
    EXPECT_TRUE(host::LoadPluginModule(ORBIVANE_MODULE, module, error)) << error;
    const std::string recorded = Dir() + "/defaults.json";
    // The tiny picture is a by-product; the render is run for the action file it records.
    EXPECT_EQ(RunShell(std::string(ORBIVANE_BINARY) + " render --quiet --size 8x8 -o " + Dir() + "/d.png --record " +
                       recorded),
              0);
    Action action;
    EXPECT_TRUE(cli::ReadAction(recorded, module.terminology, action, error)) << error;
    Values values;
    for (const host::TerminologyParameter& p : module.terminology.parameters) {
        std::string value;
        const auto it = changed.find(p.name);
        // Optional inputs have no place in the plain procedure's argument list. Naming two of
        // them, such as "planet turn" and "cloud drift", makes the list two values longer, which
        // fits the frame procedure and not the plain one.
        if ((p.key == "0059" || p.key == "0060" || p.key == "0061" || p.key == "0062" || p.key == "0063") &&
            it == changed.end())
            continue;
        if (p.key.rfind("16", 0) == 0) continue;  // the colours' full 16 bits are no procedure arguments
        if (it != changed.end()) {
            value = it->second;
        } else {
            for (const host::DescriptorItem& item : action.items) {
                if (item.key != host::FourCharCode(p.key)) continue;
                // The action holds a choice as a four-character code, while the procedure takes
                // its position counted from one: LG04, the fourth value, becomes "4".
                if (item.type == hostapi::kTypeEnumerated) {
                    for (std::size_t i = 0; i < module.terminology.enumValues.size(); ++i)
                        if (host::FourCharCode(module.terminology.enumValues[i].code) == item.integer)
                            value = std::to_string(i + 1);
                } else if (item.type == hostapi::kTypeFloat) {
                    char text[64];
                    // Nine significant digits are enough to tell two different 32-bit floats
                    // apart.
                    std::snprintf(text, sizeof text, "%.9g", item.number);
                    value = text;
                } else {
                    value = std::to_string(item.integer);
                }
            }
        }
        // A parameter that is neither changed nor recorded would leave a gap, and the values after
        // it would move into the wrong positions.
        EXPECT_FALSE(value.empty()) << p.name;
        values.gimp += " " + value;
        const bool choice = p.type == module.terminology.enumerationId;
        // The command line gets the choice by name, so "4" turns into "map color". A number
        // outside the list, such as 99, is passed on as it is, which lets a test build a call with
        // a bad value.
        const int index = choice ? std::atoi(value.c_str()) : 0;
        const std::string named = !choice ? value
                                  : index >= 1 && index <= int(module.terminology.enumValues.size())
                                      ? module.terminology.enumValues[std::size_t(index) - 1].name
                                      : value;
        // The double quotes hold names with spaces together, and they survive the single quotes
        // that RunShell puts around the command.
        values.cli += " --set \"" + p.name + "=" + named + "\"";
    }
    return values;
}

// One canvas described twice: the GIMP fields are pasted into the script that Batch builds, and
// the last field goes to the command line. Both halves must change together or the comparison is
// between different pictures. The name also forms the output file names, and the first test looks
// up "feathered" and "float" by it.
struct Case {
    const char* name;
    const char* precision;  // GIMP's
    const char* type;       // image base type
    const char* layerType;
    // FILL-FOREGROUND means black here, because Batch sets the foreground colour to zero before it
    // fills.
    const char* fill;
    const char* select;     // a selection command, or ""
    const char* extension;  // of the exported file
    const char* orbivane;   // the command-line host's options for the same canvas
};

// Later tests pick rows by index: 0 for the 8-bit RGB canvas and 1 for the 16-bit one. New rows
// are best added at the end. The feathered row gives the command line no selection, since the test
// works out its bounds from the mask GIMP wrote.
const Case kCases[] = {
    {"rgb8", "PRECISION-U8-GAMMA", "RGB", "RGB-IMAGE", "FILL-FOREGROUND", "", "png", "--depth 8"},
    {"rgb16", "PRECISION-U16-GAMMA", "RGB", "RGB-IMAGE", "FILL-FOREGROUND", "", "png", "--depth 16"},
    {"float", "PRECISION-FLOAT-GAMMA", "RGB", "RGB-IMAGE", "FILL-FOREGROUND", "", "tif", "--depth 32"},
    {"grey8", "PRECISION-U8-GAMMA", "GRAY", "GRAY-IMAGE", "FILL-FOREGROUND", "", "png", "--depth 8 --grey"},
    {"alpha", "PRECISION-U8-GAMMA", "RGB", "RGBA-IMAGE", "FILL-TRANSPARENT", "", "png", "--depth 8 --transparent"},
    {"rectangle", "PRECISION-U8-GAMMA", "RGB", "RGB-IMAGE", "FILL-FOREGROUND",
     "(gimp-image-select-rectangle image CHANNEL-OP-REPLACE 30 20 110 90)", "png",
     "--depth 8 --selection 30,20,110,90"},
    {"feathered", "PRECISION-U8-GAMMA", "RGB", "RGB-IMAGE", "FILL-FOREGROUND",
     "(gimp-context-set-feather TRUE) (gimp-context-set-feather-radius 16 16) "
     "(gimp-image-select-ellipse image CHANNEL-OP-REPLACE 30 20 120 100) (gimp-context-set-feather FALSE)",
     "png", "--depth 8"},
};

// Large enough for the selections above: the ellipse, 120 by 100 at 30, 20, ends at column 150 and
// row 120 before feathering.
constexpr int kWidth = 200, kHeight = 150;

// Builds the save call for a script in which image is already bound. The extension picks the
// format: the float case needs TIFF, because PNG holds at most 16 bits per sample. The length test
// comes first so that the subtraction cannot wrap on a short path.
std::string Export(const std::string& drawable, const std::string& path) {
    if (path.size() > 4 && path.substr(path.size() - 4) == ".tif")
        return "(file-tiff-save RUN-NONINTERACTIVE image " + drawable + " \"" + path + "\" \"" + path + "\" 0)";
    return "(file-png-save2 RUN-NONINTERACTIVE image " + drawable + " \"" + path + "\" \"" + path +
           "\" 0 9 0 0 0 0 0 0 0)";
}

// Builds one Scheme expression that makes the canvas, selects, runs the procedure and saves the
// layer. let* is needed because the layer's binding refers to the image bound just before it. If
// the procedure fails, the expression ends there and no output file is written, which the test of
// the bad value relies on.
std::string Batch(const Case& c, const std::string& values, const std::string& runMode, const std::string& out,
                  const std::string& maskOut, const std::string& procedure = "plug-in-orbivane") {
    std::string s = "(let* ((image (car (gimp-image-new-with-precision " + std::to_string(kWidth) + " " +
                    std::to_string(kHeight) + " " + c.type + " " + c.precision +
                    "))) (layer (car (gimp-layer-new image " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
                    " " + c.layerType +
                    " \"bg\" 100 LAYER-MODE-NORMAL)))) (gimp-image-insert-layer image layer 0 0) "
                    "(gimp-context-set-foreground (list 0 0 0)) (gimp-drawable-fill layer " +
                    c.fill + ") " + c.select + " ";
    // Saving the selection turns it into a channel, a drawable that can be exported like a layer.
    // It is written before the filter runs, so the mask is there to explain the render that
    // follows.
    if (!maskOut.empty()) s += Export("(car (gimp-selection-save image))", maskOut) + " ";
    // Run mode, image and layer are the three arguments ahead of the filter's values; they account
    // for the difference between 59 values and a count of 62.
    s += "(" + procedure + " " + runMode + " image layer" + values + ") " + Export("layer", out) + ")";
    return s;
}

// Reports the reader's error here and also returns the outcome, so that callers can stop with
// ASSERT_TRUE before they use an image that was not loaded.
bool Load(const std::string& path, HostImage& image) {
    std::string error;
    const bool ok = cli::LoadImage(path, image, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

// The largest difference between two images' samples, in the samples' units.
double LargestDifference(const HostImage& a, const HostImage& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.Planes(), b.Planes());
    EXPECT_EQ(a.depth, b.depth);
    // Beyond the tolerances used here, so a mismatch in size or depth cannot pass as equal.
    // Returning early also keeps the loop from reading past the shorter buffer.
    if (a.data.size() != b.data.size() || a.depth != b.depth) return 1e9;
    double most = 0;
    // Counts samples and not pixels, so colour planes and alpha are compared alike.
    const std::size_t count = a.data.size() / static_cast<std::size_t>(a.SampleBytes());
    for (std::size_t i = 0; i < count; ++i) {
        double x, y;
        if (a.depth == 8) {
            x = a.data[i], y = b.data[i];
        } else if (a.depth == 16) {
            std::uint16_t u, v;
            // Samples are copied out because the buffer holds bytes; reading it through a cast
            // pointer would break the aliasing rules.
            std::memcpy(&u, a.data.data() + 2 * i, 2);
            std::memcpy(&v, b.data.data() + 2 * i, 2);
            x = u, y = v;
        } else {
            float u, v;
            std::memcpy(&u, a.data.data() + 4 * i, 4);
            std::memcpy(&v, b.data.data() + 4 * i, 4);
            x = u, y = v;
        }
        most = std::max(most, std::abs(x - y));
    }
    return most;
}

// The tests share one private GIMP profile, set up once before the first of them. Each call of
// Gimp starts a new process on that profile and runs its commands in order.
class GimpPlugin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string folder = Dir() + "/gimp2/plug-ins/orbivane";
        std::filesystem::create_directories(folder);
        for (const char* data : {"gradients", "brushes", "patterns", "palettes", "tool-presets"})
            std::filesystem::create_directories(Dir() + "/gimp2/" + data);
        // GIMP finds a plug-in in a subfolder when the program has the folder's name, hence
        // orbivane/orbivane. The module and the editor are copied next to it. These copies fail if
        // the target exists, so they count on the fresh folder that Dir provides.
        std::filesystem::copy_file(ORBIVANE_GIMP_PLUGIN, folder + "/orbivane");
        std::filesystem::copy_file(ORBIVANE_MODULE, folder + "/Orbivane.8bf");
        std::filesystem::copy_file(ORBIVANE_EDITOR,
                                   folder + "/" + std::filesystem::path(ORBIVANE_EDITOR).filename().string());
    }

    // Runs GIMP once with the batch commands (after a prefix command, given
    // GIMP's command line); returns what it printed.
    static std::string Gimp(const std::vector<std::string>& commands, const std::string& prefix = "") {
        // The prefix stands before env, so a wrapping script receives the whole GIMP command line
        // as its arguments. The timeout ends a GIMP that hangs after 300 seconds, which otherwise
        // would block the test run.
        std::string line = prefix + " env GIMP2_DIRECTORY=" + Dir() + "/gimp2 timeout 300 gimp -i -d -f";
        for (const std::string& c : commands) {
            std::string quoted;
            for (char ch : c) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
            // The command passes through two shells. The outer one turns '\'' into a plain quote,
            // so bash sees the expression in single quotes and hands it to GIMP as one argument,
            // with its parentheses, spaces and double quotes intact.
            line += " -b '\\''" + quoted + "'\\''";
        }
        // Without a quit as the last command GIMP would stay running after the batch until the
        // timeout ended it.
        line += " -b '\\''(gimp-quit 0)'\\''";
        std::string output;
        RunShell(line, &output);
        return output;
    }
};

// Renders the seven cases in a single GIMP process, then repeats them one at a time with the
// command line and compares the files.
TEST_F(GimpPlugin, RendersLikeTheCommandLineAtEveryPrecisionSelectionAndAlpha) {
    const Values values = ValuesWith({{"sea level", "61"}, {"random seed", "7"}, {"light x", "-0.5"}});
    std::vector<std::string> commands;
    for (const Case& c : kCases) {
        const std::string out = Dir() + "/gimp-" + c.name + "." + c.extension;
        // An empty path makes Batch leave the mask out.
        const std::string mask = std::string(c.name) == "feathered" ? Dir() + "/mask.png" : "";
        commands.push_back(Batch(c, values.gimp, "RUN-NONINTERACTIVE", out, mask));
    }
    const std::string log = Gimp(commands);

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string gimpOut = Dir() + "/gimp-" + c.name + "." + c.extension;
        HostImage fromGimp;
        ASSERT_TRUE(Load(gimpOut, fromGimp)) << log;
        std::string options = c.orbivane;
        const bool feathered = std::string(c.name) == "feathered";
        std::vector<std::uint8_t> mask;
        if (feathered) {
            // The filter renders the selection's bounds; GIMP then applies the
            // selection channel as it does for every filter.
            std::string error;
            ASSERT_TRUE(cli::LoadMask(Dir() + "/mask.png", kWidth, kHeight, mask, error)) << error;
            // The bounds start inside out, so the first selected pixel sets all four. The far
            // edges are exclusive: a mask set from column 20 to column 159 gives x0 = 20, x1 = 160
            // and a width of 140. The faintest feathered edge counts, since the test is for a
            // value other than zero.
            int x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (mask[static_cast<std::size_t>(y * kWidth + x)] != 0)
                        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
            options += " --selection " + std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1 - x0) +
                       "," + std::to_string(y1 - y0);
        }
        const std::string cliOut = Dir() + "/cli-" + c.name + "." + c.extension;
        ASSERT_EQ(RunShell(std::string(ORBIVANE_BINARY) + " render --quiet --size " + std::to_string(kWidth) + "x" +
                           std::to_string(kHeight) + " " + options + values.cli + " -o " + cliOut),
                  0);
        HostImage fromCli;
        ASSERT_TRUE(Load(cliOut, fromCli));
        if (feathered) {
            // GIMP blends through the selection in linear light, over black here.
            auto linear = [](double v) {
                // The sRGB transfer curve, from a sample of 0 to 255 to linear light of 0 to 1.
                // The lambda after it is the inverse.
                v /= 255;
                return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            auto perceptual = [](double l) {
                return 255 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055);
            };
            for (std::size_t i = 0; i < fromCli.data.size(); ++i) {
                // The mask has one byte per pixel and the picture three samples, so sample i
                // belongs to pixel i / 3. Black adds nothing to the blend, which leaves the
                // product alone: a white sample under a mask value of 128 has linear light 0.502
                // and becomes 188, where blending the stored values would give 128.
                const double m = mask[i / 3] / 255.0;
                fromCli.data[i] = static_cast<std::uint8_t>(std::lround(perceptual(m * linear(fromCli.data[i]))));
            }
        }
        // Integer samples must match exactly. The feathered case gets two levels, because its
        // expected picture is worked out from a mask and a render that were both already rounded
        // to 8 bits.
        const double tolerance = feathered ? 2 : std::string(c.name) == "float" ? 1e-6 : 0;
        EXPECT_LE(LargestDifference(fromGimp, fromCli), tolerance);
    }
}

TEST_F(GimpPlugin, RepeatsTheLastValuesRefusesABadValueAndNamesItsParameters) {
    // Seeds 7 and 99 tell the calls apart: the seed visible in a picture shows whether the call
    // used its own values or the stored ones.
    const std::string first = ValuesWith({{"random seed", "7"}}).gimp;
    const std::string other = ValuesWith({{"random seed", "99"}}).gimp;
    const std::string bad = ValuesWith({{"glue", "99"}}).gimp;
    const Values frame = ValuesWith({{"random seed", "7"}, {"planet turn", "90"}, {"cloud drift", "-30.5"}});
    const Values projected =
        ValuesWith({{"random seed", "7"}, {"glue", "4"}, {"map projection", "3"}, {"graticule", "30"}});
    const Case& c = kCases[0];
    const std::string survived = Dir() + "/survived.png";
    // One process runs this list from top to bottom, and the order matters: a repeat draws what
    // the call before it stored. The call with seed 99 stands between the first render and the
    // frame, so the repeat after the frame can show seed 7 again just because the frame stored its
    // settings.
    const std::string log = Gimp({
        Batch(c, first, "RUN-NONINTERACTIVE", Dir() + "/first.png", ""),
        // With last values the call's own values are not used.
        Batch(c, other, "RUN-WITH-LAST-VALS", Dir() + "/repeat.png", ""),
        Batch(c, bad, "RUN-NONINTERACTIVE", Dir() + "/bad.png", ""),
        Batch(c, other, "RUN-NONINTERACTIVE", survived, ""),
        // A script's animation frame; the menu's repeat after it renders the still planet.
        Batch(c, frame.gimp, "RUN-NONINTERACTIVE", Dir() + "/frame.png", "", "plug-in-orbivane-frame"),
        Batch(c, other, "RUN-WITH-LAST-VALS", Dir() + "/after-frame.png", ""),
        // A script's map in a projection; the repeat after it draws the equirectangular map.
        Batch(c, projected.gimp, "RUN-NONINTERACTIVE", Dir() + "/projected.png", "", "plug-in-orbivane-map"),
        Batch(c, other, "RUN-WITH-LAST-VALS", Dir() + "/after-projected.png", ""),
        // The procedure's parameters carry the terminology's names.
        "(gimp-message (string-append \"arg24=\" (cadr (gimp-procedural-db-proc-arg \"plug-in-orbivane\" 24)) "
        "\" arg36=\" (cadr (gimp-procedural-db-proc-arg \"plug-in-orbivane\" 36)) \" count=\" "
        "(number->string (list-ref (gimp-procedural-db-proc-info \"plug-in-orbivane\") 6))))",
        "(gimp-message (string-append \"frame arg62=\" (cadr (gimp-procedural-db-proc-arg "
        "\"plug-in-orbivane-frame\" 62)) \" count=\" "
        "(number->string (list-ref (gimp-procedural-db-proc-info \"plug-in-orbivane-frame\") 6))))",
    });
    // Arguments are numbered from zero and the first three are run mode, image and layer. "LGky"
    // is the 34th value, at index 33, so "glue" is argument 36.
    EXPECT_NE(log.find("arg24=sea-level arg36=glue count=62"), std::string::npos) << log;
    // The frame's two angles follow the 59 values: 3 + 59 puts the first at 62, and two more
    // arguments make the count 64.
    EXPECT_NE(log.find("frame arg62=planet-turn count=64"), std::string::npos) << log;
    // The command line's render of the same settings, as NAME.png.
    const auto cliRender = [&](const std::string& cli, const std::string& name, HostImage& image) {
        return RunShell(std::string(ORBIVANE_BINARY) + " render --quiet --size " + std::to_string(kWidth) + "x" +
                        std::to_string(kHeight) + " " + c.orbivane + cli + " -o " + Dir() + "/" + name + ".png") == 0 &&
               Load(Dir() + "/" + name + ".png", image);
    };
    HostImage turned, fromCli, after;
    ASSERT_TRUE(Load(Dir() + "/frame.png", turned)) << log;
    ASSERT_TRUE(cliRender(frame.cli, "cli-frame", fromCli));
    EXPECT_EQ(LargestDifference(turned, fromCli), 0);
    ASSERT_TRUE(Load(Dir() + "/after-frame.png", after)) << log;
    HostImage projectedMap, projectedCli, afterProjected;
    ASSERT_TRUE(Load(Dir() + "/projected.png", projectedMap)) << log;
    ASSERT_TRUE(cliRender(projected.cli, "cli-map", projectedCli));
    EXPECT_EQ(LargestDifference(projectedMap, projectedCli), 0);
    ASSERT_TRUE(Load(Dir() + "/after-projected.png", afterProjected)) << log;
    // The settings of the projected map without its projection and graticule. The repeat is
    // expected to keep glue 4, so first.png, with the default glue, would be the wrong picture to
    // compare with.
    const Values unprojected = ValuesWith({{"random seed", "7"}, {"glue", "4"}});
    ASSERT_TRUE(cliRender(unprojected.cli, "cli-unprojected", projectedCli));
    EXPECT_EQ(LargestDifference(afterProjected, projectedCli), 0) << "the projection does not repeat";
    // Shows that the projection changed the picture at all; otherwise the equality above would
    // prove nothing.
    EXPECT_GT(LargestDifference(afterProjected, projectedMap), 0);
    HostImage a, b, s;
    ASSERT_TRUE(Load(Dir() + "/first.png", a)) << log;
    ASSERT_TRUE(Load(Dir() + "/repeat.png", b)) << log;
    // The repeat was called with seed 99 and still has to match seed 7.
    EXPECT_EQ(LargestDifference(a, b), 0);
    EXPECT_NE(log.find("glue: 99 is not one of 1..14"), std::string::npos) << log;
    // The error ended that expression before its export, while the commands after it ran as usual.
    EXPECT_FALSE(std::filesystem::exists(Dir() + "/bad.png"));
    ASSERT_TRUE(Load(survived, s)) << "GIMP goes on after the refusal: " << log;
    EXPECT_GT(LargestDifference(a, s), 0) << "seed 99 differs from seed 7";
    EXPECT_GT(LargestDifference(a, turned), 0) << "the frame is turned";
    // The stored settings come from the frame call, with seed 7 but without its angles, so the
    // result equals the first render.
    EXPECT_EQ(LargestDifference(a, after), 0) << "a repeat after a frame renders the still planet";
}

// OK in the editor, then Filters > Repeat, on a 16-bit image: the repeat
// renders what OK rendered (the default colours' low bytes once went missing
// from the last values, and the repeat drew other colours).
TEST_F(GimpPlugin, OkThenRepeatOnASixteenBitImageGiveTheSamePixels) {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb and xdotool are not installed";
    const std::string values = ValuesWith({}).gimp;
    const Case& c = kCases[1];
    // Guards the index above: with the rows in another order the test would run at another depth
    // and miss a difference in the low bytes.
    ASSERT_STREQ(c.precision, "PRECISION-U16-GAMMA");
    const std::string press = std::string(ORBIVANE_SOURCE) + "/tests/editor/press_in_editor.sh Return";
    // The first call opens the editor, where the script's Return key stands for OK; the second
    // draws from the values that OK stored.
    const std::string log = Gimp({Batch(c, values, "RUN-INTERACTIVE", Dir() + "/ok16.png", ""),
                                  Batch(c, values, "RUN-WITH-LAST-VALS", Dir() + "/repeat16.png", "")},
                                 press);
    HostImage ok, repeated;
    ASSERT_TRUE(Load(Dir() + "/ok16.png", ok)) << log;
    ASSERT_TRUE(Load(Dir() + "/repeat16.png", repeated)) << log;
    // An 8-bit export would hide the low bytes this test is about.
    EXPECT_EQ(ok.depth, 16);
    EXPECT_EQ(LargestDifference(ok, repeated), 0);
}

// What the filter cannot draw into is refused with GIMP's error and a reason
// (it used to return success and draw nothing); a value far out of range is
// named briefly; a small selection on a huge image reads only its bounds.
TEST_F(GimpPlugin, RefusesGroupsAndIndexedImagesAndWorksFromTheSelectionsBounds) {
    const std::string values = ValuesWith({}).gimp;
    // ValuesWith does not check ranges, so the number reaches the plug-in as written.
    const std::string huge = ValuesWith({{"sea level", "1e300"}}).gimp;
    // The setup is a list of let* bindings, and calls made for their effect, such as inserting a
    // layer, are bound to the unused names x and y to run in order. The closing message is reached
    // when the procedure returns without an error, so its presence in the log tells a drawn canvas
    // from a refused one.
    const auto run = [](const std::string& setUp, const std::string& drawable, const std::string& v,
                        const std::string& done) {
        return "(let* (" + setUp + ") (plug-in-orbivane RUN-NONINTERACTIVE image " + drawable + v +
               ") (gimp-message \"" + done + "\"))";
    };
    const std::string log = Gimp({
        run("(image (car (gimp-image-new 64 48 RGB))) (group (car (gimp-layer-group-new image))) "
            "(layer (car (gimp-layer-new image 64 48 RGB-IMAGE \"l\" 100 LAYER-MODE-NORMAL))) "
            "(x (gimp-image-insert-layer image group 0 0)) (y (gimp-image-insert-layer image layer group 0))",
            "group", values, "group drawn"),
        run("(image (car (gimp-image-new 64 48 INDEXED))) "
            "(layer (car (gimp-layer-new image 64 48 INDEXED-IMAGE \"l\" 100 LAYER-MODE-NORMAL))) "
            "(x (gimp-image-insert-layer image layer 0 0))",
            "layer", values, "indexed drawn"),
        run("(image (car (gimp-image-new 64 48 RGB))) "
            "(layer (car (gimp-layer-new image 64 48 RGB-IMAGE \"l\" 100 LAYER-MODE-NORMAL))) "
            "(x (gimp-image-insert-layer image layer 0 0))",
            "layer", huge, "huge drawn"),
        run("(image (car (gimp-image-new 20000 14000 RGB))) "
            "(layer (car (gimp-layer-new image 20000 14000 RGB-IMAGE \"l\" 100 LAYER-MODE-NORMAL))) "
            "(x (gimp-image-insert-layer image layer 0 0)) "
            "(y (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 9000 7000 16 16))",
            "layer", values, "small selection drawn"),
    });
    EXPECT_NE(log.find("a layer group cannot be drawn into"), std::string::npos) << log;
    EXPECT_NE(log.find("an indexed image cannot hold a planet"), std::string::npos) << log;
    EXPECT_NE(log.find("sea-level: 1e+300 is out of range"), std::string::npos) << log;
    for (const char* never : {"group drawn", "indexed drawn", "huge drawn"})
        EXPECT_EQ(log.find(never), std::string::npos) << never << ": " << log;
    // The canvas has 280 million pixels, about 840 MB as 8-bit RGB, and the selection 256 of them.
    EXPECT_NE(log.find("small selection drawn"), std::string::npos) << log;
}

// GIMP, a reader we did not write, opens the layered documents: the 8-bit one
// with the 11 layers in order; the 16-bit one, whose layers sit in the "Lr16"
// block its reader does not look into, as the merged picture; 32-bit ones not
// at all.
TEST_F(GimpPlugin, OpensTheLayeredDocuments) {
    std::vector<std::string> commands;
    for (const int depth : {8, 16}) {
        const std::string psd = Dir() + "/layers" + std::to_string(depth) + ".psd";
        // The document is written by the command line, so this test uses GIMP purely as a reader.
        ASSERT_EQ(RunShell(std::string(ORBIVANE_BINARY) + " export layers --quiet --size 32x16 --depth " +
                           std::to_string(depth) + " -o " + psd),
                  0);
        // The layer query returns a count and a vector, hence car for the number and cadr for the
        // names. Each name is put after a bar, so the 8-bit message reads "depth8 32x16
        // 11|mural|cities" and so on, and one search checks size, count, names and order together.
        commands.push_back("(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"" + psd + "\" \"" + psd +
                           "\"))) (layers (gimp-image-get-layers image)) (names \"\")) "
                           "(let loop ((i 0)) (when (< i (car layers)) "
                           "(set! names (string-append names \"|\" "
                           "(car (gimp-item-get-name (vector-ref (cadr layers) i))))) (loop (+ i 1)))) "
                           "(gimp-message (string-append \"depth" +
                           std::to_string(depth) +
                           " \" (number->string (car (gimp-image-width image))) \"x\" "
                           "(number->string (car (gimp-image-height image))) \" \" "
                           "(number->string (car layers)) names)))");
    }
    const std::string log = Gimp(commands);
    // GIMP lists the top layer first: the file's last.
    const std::string names =
        "|mural|cities|cloud bump|cloud mask|air color|ocean mask|bump w/o ocean|land bump|"
        "land color|map color|lit map";
    EXPECT_NE(log.find("depth8 32x16 11" + names), std::string::npos) << log;
    EXPECT_NE(log.find("depth16 32x16 1|Background"), std::string::npos) << log;
}

// What Filters > Repeat costs on a full-HD 16-bit image as GIMP runs it: the
// batch with two repeats, less the same batch without them, per repeat.
// Printed for the record; the machine decides the figure, so nothing is asserted on it.
TEST_F(GimpPlugin, PrintsTheTimeOfARepeatOnAFullHdImage) {
    const std::string values = ValuesWith({}).gimp;
    const std::string image =
        "(image (car (gimp-image-new-with-precision 1920 1080 RGB PRECISION-U16-GAMMA))) "
        "(layer (car (gimp-layer-new image 1920 1080 RGB-IMAGE \"bg\" 100 LAYER-MODE-NORMAL)))";
    const std::string repeat = "(plug-in-orbivane RUN-WITH-LAST-VALS image layer" + values + ") ";
    // The two batches differ in nothing but the number of repeats, so image creation and GIMP's
    // own start cancel out in the subtraction.
    const auto batch = [&](int repeats) {
        std::string s = "(let* (" + image + ") (gimp-image-insert-layer image layer 0 0) ";
        for (int i = 0; i < repeats; ++i) s += repeat;
        return s + "(gimp-message \"full-hd done\"))";
    };
    // Measures the whole process from start to exit and hands its output back through log.
    const auto timed = [&](int repeats, std::string& log) {
        const auto start = std::chrono::steady_clock::now();
        log = Gimp({batch(repeats)});
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::string without, with;
    timed(0, without);  // GIMP's first start in a new profile folder is slower than the ones after
    const double base = timed(0, without);
    // Two repeats share the fixed cost, and halving the difference evens out some of the noise: 3
    // s without and 7 s with them would print 2.00 s a repeat.
    const double two = timed(2, with);
    EXPECT_NE(with.find("full-hd done"), std::string::npos) << with;
    EXPECT_EQ(with.find("Orbivane:"), std::string::npos) << with;
    std::printf("a repeat at 1920 x 1080, 16 bits, in GIMP: %.2f s (GIMP alone %.2f s, with two repeats %.2f s)\n",
                (two - base) / 2, base, two);
}

}  // namespace
}  // namespace orbivane
