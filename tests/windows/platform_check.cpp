// The platform pieces of a build, for comparing Linux and Windows: satellite
// pictures turned into cloud masks (GIF and JPEG through the platform's
// decoders), a download over HTTP into a file, atomic replacement of a file,
// and the per-user folders. Prints one line per check; the Linux and Windows
// outputs are compared by tests/windows/platform_pieces.sh.
//
//   platform_check --make-fixtures DIR      (Linux: the pictures, made with libgd)
//   platform_check --picture FILE           the cloud mask's size, disk and a hash of its pixels
//   platform_check --download URL FILE      the result code, and the file's size
//   platform_check --replace FILE           writes FILE twice atomically, then reads it back
//   platform_check --folders                whether the state and cache folders can be had
//   platform_check --vector-sets            the vector instruction sets the processor has, those
//                                           compiled, and the one the batched noise runs on
//                                           (ORBIVANE_SIMD applied), each list best first
#include <hwy/targets.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "clouds/cloud_image.h"
#include "clouds/cloud_source.h"
#include "clouds/download.h"
#include "procgen/noise_batch.h"
#include "settings/cache_files.h"
#if !defined(_WIN32)
#include "tests/clouds/satellite_pictures.h"
#endif

namespace {

using namespace orbivane;

int MakeFixtures(const std::string& dir) {
#if defined(_WIN32)
    (void)dir;
    std::printf("fixtures are made on Linux\n");
    return 2;
#else
    testing::SatelliteScene scene;
    scene.width = 480, scene.height = 470, scene.discX = 237, scene.discY = 232, scene.discDiameter = 200;
    std::string error;
    const std::vector<std::uint8_t> gif = testing::SatelliteGif(scene), jpeg = testing::SatelliteJpeg(scene);
    const bool ok = WriteFileAtomically(dir + "/satellite.gif", gif.data(), gif.size(), error) &&
                    WriteFileAtomically(dir + "/satellite.jpg", jpeg.data(), jpeg.size(), error);
    if (!ok) std::printf("%s\n", error.c_str());
    return ok ? 0 : 1;
#endif
}

int Picture(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadFileBounded(path, std::size_t{64} << 20, bytes, error)) return std::printf("%s\n", error.c_str()), 1;
    CloudSource source;
    source.LevelLow = 0.0f;
    source.LevelHigh = 1.0f;
    source.Flags = 2;  // find the disk
    CloudImage clouds;
    if (!ConvertCloudPicture(bytes.data(), bytes.size(), source, clouds, error))
        return std::printf("picture: %s\n", error.c_str()), 1;
    const LevelSize& level = clouds.image.levels[0];
    std::uint64_t hash = 1469598103934665603ull;
    std::vector<int> histogram(8);
    for (std::int32_t y = 0; y < level.height; ++y)
        for (std::int32_t x = 0; x < level.width; ++x) {
            std::int32_t c[4] = {};
            GetPixel(clouds.image, x, y, 0, c);
            const int v = c[0];
            hash = (hash ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
            ++histogram[static_cast<std::size_t>(v >> 5)];
        }
    std::printf("picture: %dx%d, disk %.2f %.2f %.2f %.2f, pixels %016llx, histogram", level.width, level.height,
                clouds.bounds[0], clouds.bounds[1], clouds.bounds[2], clouds.bounds[3],
                static_cast<unsigned long long>(hash));
    for (int n : histogram) std::printf(" %d", n);
    std::printf("\n");
    return 0;
}

int Download(const std::string& url, const std::string& path) {
    DownloadOptions options;
    options.connectSeconds = 5;
    options.totalSeconds = 20;
    std::string error;
    const int code = DownloadUrl(url, path, options, error);
    std::vector<std::uint8_t> bytes;
    std::string why;
    const bool present = ReadFileBounded(path, std::size_t{64} << 20, bytes, why);
    std::printf("download: %d, %s\n", code, present ? (std::to_string(bytes.size()) + " bytes").c_str() : "no file");
    return 0;
}

int Replace(const std::string& path) {
    std::string error;
    const bool first = WriteFileAtomically(path, std::string("first"), error);
    const bool second = WriteFileAtomically(path, std::string("the second"), error);
    std::vector<std::uint8_t> bytes;
    ReadFileBounded(path, 1024, bytes, error);
    std::printf("replace: %d %d \"%s\"\n", first, second, std::string(bytes.begin(), bytes.end()).c_str());
    return first && second ? 0 : 1;
}

int Folders() {
    std::string stateProblem, cacheProblem;
    const bool state = !StateFolder(&stateProblem).empty(), cache = !CacheFolder(&cacheProblem).empty();
    std::printf("folders: state %s, cache %s\n", state ? "ok" : stateProblem.c_str(),
                cache ? "ok" : cacheProblem.c_str());
    return state && cache ? 0 : 1;
}

// The names of Highway's targets in a mask, best (lowest bit) first.
std::string TargetNames(std::int64_t targets) {
    std::string names;
    for (std::int64_t rest = targets; rest != 0; rest &= rest - 1)
        names += std::string(names.empty() ? "" : " ") + hwy::TargetName(rest & -rest);
    return names;
}

int VectorSets() {
    // What the processor has, asked before the noise applies ORBIVANE_SIMD.
    std::printf("processor: %s\n", TargetNames(hwy::SupportedTargets()).c_str());
    std::printf("compiled: %s\n", TargetNames(HWY_TARGETS).c_str());
    std::printf("chosen: %s (%zu lanes)\n", Noise3BatchTarget(), Noise3BatchLanes());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "--make-fixtures" && argc == 3) return MakeFixtures(argv[2]);
    if (what == "--picture" && argc == 3) return Picture(argv[2]);
    if (what == "--download" && argc == 4) return Download(argv[2], argv[3]);
    if (what == "--replace" && argc == 3) return Replace(argv[2]);
    if (what == "--folders" && argc == 2) return Folders();
    if (what == "--vector-sets" && argc == 2) return VectorSets();
    std::fprintf(stderr,
                 "usage: platform_check --make-fixtures DIR | --picture FILE | --download URL FILE | "
                 "--replace FILE | --folders | --vector-sets\n");
    return 2;
}
