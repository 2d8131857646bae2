// orbivane preset save: a settings file made on the command line, with the
// thumbnail the editor's Save gives it (128 x 128, JPEG at quality 80).
#include <gd.h>
#include <sys/stat.h>

#include "base/atomic_file.h"
#include "hosts/cli/commands.h"

namespace orbivane::cli {
namespace {

// The planet rendered at 128 x 128 as the thumbnail's JPEG; absent when the
// render or the encoder fails (a settings file without a thumbnail is sound).
SettingsThumbnail Thumbnail(PluginModule& module, const std::vector<DescriptorItem>& items, std::string& error) {
    SettingsThumbnail thumbnail;
    HostImage image;
    if (!MakeCanvas(image, 128, 128, 8, false, false, error) || !RunSilently(module, items, image, error))
        return thumbnail;
    gdImagePtr picture = gdImageCreateTrueColor(128, 128);
    if (picture == nullptr) return error = "out of memory", thumbnail;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            gdImageSetPixel(picture, x, y,
                            gdTrueColor(*image.Sample(x, y, 0), *image.Sample(x, y, 1), *image.Sample(x, y, 2)));
    int size = 0;
    void* bytes = gdImageJpegPtr(picture, &size, 80);
    gdImageDestroy(picture);
    if (bytes == nullptr || size <= 0) return error = "the thumbnail could not be encoded", thumbnail;
    const auto* begin = static_cast<const std::uint8_t*>(bytes);
    thumbnail.bytes.assign(begin, begin + size);
    gdFree(bytes);
    thumbnail.present = true;
    thumbnail.width = thumbnail.height = 128;
    return thumbnail;
}

}  // namespace

int PresetSave(const std::string& pluginPath, const PresetSaveArgs& a) {
    const std::string& path = a.planet.output;
    std::string error;
    if (path.size() < 5 || path.compare(path.size() - 4, 4, ".q1q") != 0)
        return Fail(path + ": a settings file ends in .q1q");
    if (!CanWriteFileAt(path, error)) return Fail(error);
    struct stat st {};
    if (!a.force && lstat(path.c_str(), &st) == 0) return Fail(path + ": the file exists; --force replaces it");

    PluginModule module;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    Action action;
    bool haveDescriptor = false;
    if (!BuildRunAction(module, a.planet, action, haveDescriptor, error)) return Fail(error);
    PlanetSettings settings = SettingsFromItems(action.items);
    // As the editor's Save: the settings carry the file's name (the file keeps no name of its own).
    const std::size_t slash = path.rfind('/');
    SetTextField(settings.SettingsName, path.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    const SettingsThumbnail thumbnail = Thumbnail(module, action.items, error);
    if (!thumbnail.present) return Fail(path + ": the thumbnail: " + error);
    if (WriteSettingsFile(path, settings, &thumbnail) != 0)
        return Fail(path + ": the settings file could not be written");
    return 0;
}

}  // namespace orbivane::cli
