// A small host built from hosts/common alone, for Linux and for Windows: it
// loads a filter module, lists what its resources say, runs About, or runs the
// filter on a new canvas with a descriptor of scripted values, and writes the
// pixels raw, so that builds for different systems can be compared. A run is
// silent unless --dialog asks the module to show its editor; then the host
// gives it a window of its own in the platform data (Windows), serves the
// editor's preview through its display service and its colour chips through
// the system's colour dialog (Windows; not with --no-colour-picker), and with
// --returned writes the descriptor the module hands back, as an items file, so
// that a silent run of it can be compared with the accepted one.
// With --window the host shows a window of its own, without activating it, and
// gives it to the module as the host's window (Windows); with --active-window it
// shows the window, activated, and gives none. --no-advance-state offers no
// advanceState. A run that stops says the module's result and whether the
// image is as it was; it writes no image.
//
//   orbivane-test-host MODULE --list
//   orbivane-test-host MODULE --about [--window | --active-window]
//   orbivane-test-host MODULE --render OUT.raw WIDTHxHEIGHT [--depth 8|16|32] [--grey] [--transparent]
//                      [--items FILE] [--input IN.raw] [--selection X,Y,W,H] [--mask MASK.raw]
//                      [--no-advance-state] [--window | --active-window]
//                      [--dialog [--returned ITEMS] [--no-colour-picker]]
//
// An items file has one scripted value a line: KEY TYPE VALUE [ENUMERATION],
// TYPE one of long, doub, bool, enum ("LGky enum LG03 LGty"). A raw image is
// a line "orbivane-raw WIDTH HEIGHT CHANNELS ALPHA DEPTH" and the samples in
// this machine's byte order; an input must match the canvas, a mask is one
// 8-bit channel of the canvas's size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/four_char_code.h"
#include "hosts/common/descriptor.h"
#include "hosts/common/filter_host.h"
#include "hosts/common/host_image.h"
#include "hosts/common/plugin_module.h"
#include "hosts/test_host/host_window.h"

namespace {

using namespace orbivane::host;

// Returns 1 so that a caller can report an error and leave in one statement; main keeps 2 for a
// missing command.
int Fail(const std::string& message) {
    std::fprintf(stderr, "orbivane-test-host: %s\n", message.c_str());
    return 1;
}

// Appends to items, so a second --items file adds to the first. It stops at the first bad line,
// with error naming the file and line; items read before that line stay in the vector.
bool ReadItems(const std::string& path, std::vector<DescriptorItem>& items, std::string& error) {
    std::ifstream in(path);
    if (!in) return error = path + ": cannot be read", false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        std::string key, type, value, enumeration;
        // A blank line is skipped, yet the loop still counts it, so reported line numbers match
        // the file.
        if (!(fields >> key)) continue;
        // Missing fields stay empty and are caught below: an empty type matches no branch, and an
        // empty number makes stoll or stod throw.
        fields >> type >> value >> enumeration;
        DescriptorItem item;
        const auto bad = [&] {
            return error = path + ":" + std::to_string(number) + ": cannot read '" + line + "'", false;
        };
        if (key.size() != 4) return bad();
        item.key = FourCharCode(key);
        try {
            if (type == "long" || type == "bool") {
                item.type = type == "long" ? hostapi::kTypeInteger : hostapi::kTypeBoolean;
                // A bool is read as a number too: 1 is accepted, while the word true makes stoll
                // throw.
                item.integer = std::stoll(value);
            } else if (type == "doub") {
                item.type = hostapi::kTypeFloat;
                item.number = std::stod(value);
            } else if (type == "enum" && value.size() == 4 && enumeration.size() == 4) {
                // For LGky enum LG03 LGty, integer holds the code of LG03 and enumType that of
                // LGty. A value or enumeration that is not four characters long ends in the error
                // branch.
                item.type = hostapi::kTypeEnumerated;
                item.integer = FourCharCode(value);
                item.enumType = FourCharCode(enumeration);
            } else {
                return bad();
            }
        } catch (const std::exception&) {
            return bad();
        }
        items.push_back(item);
    }
    return true;
}

// Items as ReadItems reads them, lines ended by a line feed alone; floats with
// every digit they need to come back exactly.
bool WriteItems(const std::string& path, const std::vector<DescriptorItem>& items, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");  // the same bytes on every system
    if (f == nullptr) return error = path + ": cannot be written", false;
    for (const DescriptorItem& item : items) {
        const std::string key = orbivane::KeyText(item.key);
        switch (item.type) {
            case hostapi::kTypeInteger:
                std::fprintf(f, "%s long %lld\n", key.c_str(), static_cast<long long>(item.integer));
                break;
            case hostapi::kTypeBoolean: std::fprintf(f, "%s bool %d\n", key.c_str(), item.integer != 0 ? 1 : 0); break;
            case hostapi::kTypeFloat: std::fprintf(f, "%s doub %.17g\n", key.c_str(), item.number); break;
            case hostapi::kTypeEnumerated:
                std::fprintf(f, "%s enum %s %s\n", key.c_str(),
                             orbivane::KeyText(static_cast<std::uint32_t>(item.integer)).c_str(),
                             orbivane::KeyText(item.enumType).c_str());
                break;
            default:
                std::fclose(f);
                return error = path + ": the module returned " + key + " of a type no items file holds", false;
        }
    }
    if (std::fclose(f) != 0) return error = path + ": cannot be written", false;
    return true;
}

// A fingerprint of the image's samples, to tell whether a run that stopped left them as they were.
std::uint64_t Fingerprint(const HostImage& image) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : image.data) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// A raw image's header and samples.
bool ReadRaw(const std::string& path, HostImage& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int alpha = 0;
    if (!(in >> magic >> image.width >> image.height >> image.colourChannels >> alpha >> image.depth) ||
        magic != "orbivane-raw" || in.get() != '\n')
        return error = path + ": not a raw image", false;
    image.hasAlpha = alpha != 0;
    image.data.assign(image.RowBytes() * static_cast<std::size_t>(image.height), 0);
    if (!in.read(reinterpret_cast<char*>(image.data.data()), static_cast<std::streamsize>(image.data.size())))
        return error = path + ": shorter than its header says", false;
    return true;
}

int Render(PluginModule& module, int argc, char** argv) {
    if (argc < 5) return Fail("--render needs OUT.raw and WIDTHxHEIGHT");
    const std::string out = argv[3];
    int width = 0, height = 0, depth = 8;
    bool grey = false, transparent = false, dialog = false, windowChosen = false;
    std::vector<DescriptorItem> items;
    std::string error, input, maskPath, returnedPath;
    HostOptions options;
    if (std::sscanf(argv[4], "%dx%d", &width, &height) != 2) return Fail(std::string(argv[4]) + ": expected WxH");
    for (int i = 5; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--depth" && i + 1 < argc) {
            depth = std::atoi(argv[++i]);
        } else if (option == "--grey") {
            grey = true;
        } else if (option == "--transparent") {
            transparent = true;
        } else if (option == "--items" && i + 1 < argc) {
            if (!ReadItems(argv[++i], items, error)) return Fail(error);
        } else if (option == "--input" && i + 1 < argc) {
            input = argv[++i];
        } else if (option == "--mask" && i + 1 < argc) {
            maskPath = argv[++i];
        } else if (option == "--no-advance-state") {
            options.advanceState = false;
        } else if (option == "--window" || option == "--active-window") {
            if (windowChosen) return Fail("one of --window and --active-window");
            windowChosen = true;
            if (option == "--window")
                options.window = MakeHostWindow(false);
            else
                MakeHostWindow(true);
        } else if (option == "--dialog") {
            dialog = true;
        } else if (option == "--returned" && i + 1 < argc) {
            returnedPath = argv[++i];
        } else if (option == "--no-colour-picker") {
            options.colourPicker = false;
        } else if (option == "--selection" && i + 1 < argc) {
            int x = 0, y = 0, w = 0, h = 0;
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &x, &y, &w, &h) != 4)
                return Fail(std::string(argv[i]) + ": expected X,Y,W,H");
            options.selection = hostapi::Rect32{y, x, y + h, x + w};
        } else {
            return Fail("unknown option " + option);
        }
    }
    if (!dialog && (!returnedPath.empty() || !options.colourPicker))
        return Fail("--returned and --no-colour-picker go with --dialog");
    // The editor's windows belong to the host's window, as to an application's main window.
    if (dialog && !windowChosen) options.window = MakeHostWindow(false);
    HostImage image;
    if (!MakeCanvas(image, width, height, depth, grey, transparent, error)) return Fail(error);
    if (!input.empty()) {
        HostImage read;
        if (!ReadRaw(input, read, error)) return Fail(error);
        if (read.width != image.width || read.height != image.height || read.Planes() != image.Planes() ||
            read.depth != image.depth)
            return Fail(input + ": not an image of the canvas's size, planes and depth");
        image.data = std::move(read.data);
    }
    if (!maskPath.empty()) {
        HostImage mask;
        if (!ReadRaw(maskPath, mask, error)) return Fail(error);
        if (mask.width != width || mask.height != height || mask.Planes() != 1 || mask.depth != 8)
            return Fail(maskPath + ": not an 8-bit grey mask of the canvas's size");
        options.mask = std::move(mask.data);
    }
    DescriptorHost descriptors;
    descriptors.SetPlayMode(dialog ? hostapi::kPlayDisplay : hostapi::kPlaySilent);
    descriptors.SetDescriptor(items, true);
    options.descriptorParameters = descriptors.Parameters();
    FilterHost host(module, image, std::move(options));
    std::string reason;
    if (!ModeEnabled(module.pipl, host.ImageMode(), reason))
        return Fail(module.pipl.name + " is not available: " + reason);
    const std::uint64_t before = Fingerprint(image);
    const hostapi::OSErr result = host.Run();
    if (result != 0) {
        Fail("the filter stopped: " + ResultText(result) + " (" + std::to_string(result) + ")");
        return Fail(Fingerprint(image) == before ? "the image is as it was" : "the image was changed");
    }
    if (!returnedPath.empty()) {
        std::vector<DescriptorItem> returned;
        if (!descriptors.Returned(returned)) return Fail("the module returned no descriptor");
        if (!WriteItems(returnedPath, returned, error)) return Fail(error);
    }
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (f == nullptr) return Fail(out + ": cannot be written");
    std::fprintf(f, "orbivane-raw %d %d %d %d %d\n", image.width, image.height, image.colourChannels,
                 image.hasAlpha ? 1 : 0, image.depth);
    const bool written = std::fwrite(image.data.data(), 1, image.data.size(), f) == image.data.size();
    if (std::fclose(f) != 0 || !written) return Fail(out + ": cannot be written");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: orbivane-test-host MODULE --list | --about | --render OUT.raw WxH [options]\n");
        return 2;
    }
    // The module stays loaded until the process ends, as an application keeps
    // its filters: its libraries (and theirs) are never unloaded under it.
    static PluginModule* const kept = new PluginModule;
    PluginModule& module = *kept;
    std::string error;
    if (!LoadPluginModule(argv[1], module, error)) return Fail(error);
    const std::string what = argv[2];
    if (what == "--list") {
        std::printf("name: %s\ncategory: %s\nkind: %s\nentry: %s\nparameters: %zu\nenumeration values: %zu\n",
                    module.pipl.name.c_str(), module.pipl.category.c_str(), module.pipl.kind.c_str(),
                    module.pipl.entryName.c_str(), module.terminology.parameters.size(),
                    module.terminology.enumValues.size());
        return 0;
    }
    if (what == "--about") {
        HostImage image;
        MakeCanvas(image, 1, 1, 8, false, false, error);
        HostOptions options;
        const std::string window = argc > 3 ? argv[3] : "";
        if (window == "--window") options.window = MakeHostWindow(false);
        if (window == "--active-window") MakeHostWindow(true);
        FilterHost host(module, image, std::move(options));
        const hostapi::OSErr result = host.RunAbout();
        std::printf("about: %d\n", result);
        return result == 0 ? 0 : 1;
    }
    if (what == "--render") return Render(module, argc, argv);
    return Fail("unknown command " + what);
}
