// The platform pieces of a build, for comparing Linux and Windows: satellite
// pictures turned into cloud masks (GIF and JPEG through the platform's
// decoders), a download over HTTP into a file, atomic replacement of a file,
// the per-user folders, and the exports' pictures and documents (GIF and JPEG
// through the platform's encoders, the layered document). Prints one line per
// check; the Linux and Windows outputs are compared by tests/windows/platform_pieces.sh.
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

//   platform_check --encode-exports PREFIX  the reference pictures as PREFIX.gif and PREFIX.jpg, the
//                                           pages' frame pictures in PREFIX-frames/, and the reference
//                                           layers as PREFIX-8.psd, PREFIX-16.psd and PREFIX-32.psd
//   platform_check --check-exports PREFIX   those pictures decoded by this platform: the GIFs' pixels
//                                           against the reference and as a hash, the JPEG's within a
//                                           tolerance of the reference
//   platform_check --write-page DIR         a presets page in DIR of a folder with an older preset (its
//                                           raw thumbnail becomes a JPEG picture), a file and a folder
//                                           that are not presets: the page's size and hash, and the picture
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "clouds/cloud_image.h"
#include "clouds/cloud_source.h"
#include "clouds/download.h"
#include "export/page_writer.h"
#include "export/picture_encoders.h"
#include "export/presets_page.h"
#include "export/psd_writer.h"
#include "procgen/jpeg_codec.h"
#include "procgen/noise_batch.h"
#include "settings/cache_files.h"
#include "tests/support/old_settings_file.h"
#if defined(_WIN32)
#include "procgen/wic_picture.h"
#else
#include <gd.h>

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

constexpr std::int32_t kPictureWidth = 96, kPictureHeight = 64;
constexpr int kJpegQuality = 90;
// How far a decoded JPEG may be from the picture it was encoded from: the most
// any sample may be off, and the most they may be off on average. Wine's
// encoder writes at a quality of its own (75) whatever it is asked; that
// quality gives 28 and 1.6 here, quality 90 gives 7 and 0.7, while a wrong
// channel order, a shifted row or a lost picture are off by a hundred or more.
constexpr int kJpegMostOff = 32;
constexpr double kJpegMostOffOnAverage = 3.0;

// A palette picture of the pages' kind: an entry for transparency no pixel
// uses, greys, and colours in bands and a diagonal.
IndexedPicture ReferenceGif() {
    IndexedPicture picture;
    picture.width = 40;
    picture.height = 24;
    picture.transparent = picture.Resolve(0xFF00FF);
    const std::uint32_t colours[] = {0xF0F0F0, 0xD6D6D6, 0xB4B4B4, 0x2050A0, 0xC03020, 0x10A040, 0x000000};
    for (std::int32_t y = 0; y < picture.height; ++y)
        for (std::int32_t x = 0; x < picture.width; ++x)
            picture.indices.push_back(picture.Resolve(x == y ? colours[6] : colours[(x / 5 + y / 4) % 6]));
    return picture;
}

// A smooth RGB picture: gradients across, down and around a soft disc.
std::vector<std::uint8_t> ReferenceRgb() {
    std::vector<std::uint8_t> rgb;
    for (std::int32_t y = 0; y < kPictureHeight; ++y)
        for (std::int32_t x = 0; x < kPictureWidth; ++x) {
            const int dx = x - 48, dy = y - 30;
            const int disc = std::max(0, 255 - (dx * dx + dy * dy) / 6);
            rgb.push_back(static_cast<std::uint8_t>(40 + x * 2));
            rgb.push_back(static_cast<std::uint8_t>(30 + y * 3));
            rgb.push_back(static_cast<std::uint8_t>(disc));
        }
    return rgb;
}

// Layer `index` in the host's units at the job's depth: ramps that differ by layer.
bool ReferenceLayer(const PsdJob& job, int index, std::vector<std::uint8_t>& pixels) {
    const std::size_t count = static_cast<std::size_t>(job.width) * static_cast<std::size_t>(job.height) * 4u;
    pixels.assign(count * static_cast<std::size_t>(job.bytesPerChannel), 0);
    for (std::size_t i = 0; i < count; ++i) {
        const double v = static_cast<double>((i * 7u + static_cast<std::size_t>(index) * 29u) % 256u) / 255.0;
        std::uint8_t* sample = pixels.data() + i * static_cast<std::size_t>(job.bytesPerChannel);
        if (job.bytesPerChannel == 1) {
            sample[0] = static_cast<std::uint8_t>(v * 255.0 + 0.5);
        } else if (job.bytesPerChannel == 2) {
            const auto units = static_cast<std::uint16_t>(v * 32768.0 + 0.5);
            std::memcpy(sample, &units, 2);
        } else {
            const auto units = static_cast<float>(v);
            std::memcpy(sample, &units, 4);
        }
    }
    return true;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string error;
    if (WriteFileAtomically(path, bytes.data(), bytes.size(), error)) return true;
    std::printf("%s\n", error.c_str());
    return false;
}

int EncodeExports(const std::string& prefix) {
    std::vector<std::uint8_t> gif, jpeg;
    std::string error;
    if (!EncodeGifPicture(ReferenceGif(), gif, error)) return std::printf("gif: %s\n", error.c_str()), 1;
    const std::vector<std::uint8_t> rgb = ReferenceRgb();
    if (!EncodeJpegPicture(rgb.data(), kPictureWidth, kPictureHeight, kJpegQuality, jpeg, error))
        return std::printf("jpeg: %s\n", error.c_str()), 1;
    if (!WriteBytes(prefix + ".gif", gif) || !WriteBytes(prefix + ".jpg", jpeg)) return 1;
    if (!MakeOwnFolder(prefix + "-frames", error) || !WriteFrameImages(prefix + "-frames", error))
        return std::printf("frames: %s\n", error.c_str()), 1;
    for (const int bytes : {1, 2, 4}) {
        PsdJob job;
        job.width = 24;
        job.height = 16;
        job.bytesPerChannel = bytes;
        job.dateCreated = "20260314";
        job.iccProfile = {0, 1, 2, 3, 250, 251, 252};
        const auto layer = [&job](int index, std::int32_t, std::vector<std::uint8_t>& pixels, std::string&) {
            return ReferenceLayer(job, index, pixels);
        };
        const std::string path = prefix + "-" + std::to_string(8 * bytes) + ".psd";
        if (!WritePsd(path, job, layer, nullptr, error)) return std::printf("psd: %s\n", error.c_str()), 1;
    }
    std::printf("exports: encoded\n");
    return 0;
}

// A GIF's pixels as 0xRRGGBB through this platform's decoder.
bool DecodeGifColours(const std::vector<std::uint8_t>& bytes, std::int32_t& width, std::int32_t& height,
                      std::vector<std::uint32_t>& colours, std::string& error) {
    colours.clear();
#if defined(_WIN32)
    WicPalette palette;
    std::vector<std::uint8_t> indices;
    const auto takeRow = [&](std::int32_t y, const std::uint8_t* samples, std::int32_t w, int) {
        width = w;
        height = y + 1;
        indices.insert(indices.end(), samples, samples + w);
        return true;
    };
    if (!DecodeWicPicture(bytes.data(), bytes.size(), WicRows::kPaletteIndices, takeRow, &palette, error)) return false;
    for (const std::uint8_t i : indices) colours.push_back(palette.colours[i] & 0xFFFFFFu);
    return true;
#else
    gdImagePtr image = gdImageCreateFromGifPtr(static_cast<int>(bytes.size()), const_cast<std::uint8_t*>(bytes.data()));
    if (image == nullptr) return error = "not a GIF libgd decodes", false;
    width = gdImageSX(image);
    height = gdImageSY(image);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const int c = gdImageGetPixel(image, x, y);
            colours.push_back(static_cast<std::uint32_t>(gdImageRed(image, c) << 16 | gdImageGreen(image, c) << 8 |
                                                         gdImageBlue(image, c)));
        }
    gdImageDestroy(image);
    return true;
#endif
}

int CheckGif(const std::string& label, const std::string& path, const IndexedPicture* reference) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> colours;
    std::int32_t width = 0, height = 0;
    std::string error;
    if (!ReadFileBounded(path, std::size_t{1} << 20, bytes, error) ||
        !DecodeGifColours(bytes, width, height, colours, error))
        return std::printf("%s: %s\n", label.c_str(), error.c_str()), 1;
    std::uint64_t hash = 1469598103934665603ull;
    for (const std::uint32_t c : colours) hash = (hash ^ c) * 1099511628211ull;
    std::printf("%s: %dx%d, pixels %016llx", label.c_str(), width, height, static_cast<unsigned long long>(hash));
    if (reference != nullptr) {
        int wrong = width == reference->width && height == reference->height ? 0 : -1;
        for (std::size_t i = 0; wrong >= 0 && i < colours.size(); ++i)
            if (colours[i] != reference->palette[reference->indices[i]]) ++wrong;
        if (wrong == 0)
            std::printf(", every pixel as drawn");
        else
            std::printf(", %d pixels not as drawn", wrong);
    }
    std::printf("\n");
    return 0;
}

int CheckJpeg(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadFileBounded(path, std::size_t{1} << 20, bytes, error)) return std::printf("jpeg: %s\n", error.c_str()), 1;
    const std::vector<std::uint8_t> rgb = ReferenceRgb();
    std::int32_t width = 0, height = 0;
    int worst = 0;
    long long total = 0;
    const auto compare = [&](std::int32_t y, const std::uint8_t* samples, std::int32_t w, int components) {
        width = w;
        height = y + 1;
        if (w != kPictureWidth || y >= kPictureHeight || components != 3) return void(worst = 256);
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * 3u; ++i) {
            const int reference = rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3u + i];
            worst = std::max(worst, std::abs(samples[i] - reference));
            total += std::abs(samples[i] - reference);
        }
    };
    if (ReadJpegRows(bytes.data(), bytes.size(), compare, {}, nullptr) != kJpegOk)
        return std::printf("jpeg: not decoded\n"), 1;
    const double average = static_cast<double>(total) / static_cast<double>(rgb.size());
    std::printf("jpeg: %dx%d, ", width, height);
    if (worst <= kJpegMostOff && average <= kJpegMostOffOnAverage)
        std::printf("every sample within %d of the picture, within %.1f on average\n", kJpegMostOff,
                    kJpegMostOffOnAverage);
    else
        std::printf("samples up to %d off the picture, %.2f on average\n", worst, average);
    return 0;
}

int CheckExports(const std::string& prefix) {
    const IndexedPicture reference = ReferenceGif();
    int failed = CheckGif("gif", prefix + ".gif", &reference);
    for (const char* frame : {"top", "left", "right", "bottom"})
        failed |= CheckGif(std::string("frame ") + frame, prefix + "-frames/" + frame + ".gif", nullptr);
    failed |= CheckJpeg(prefix + ".jpg");
    return failed;
}

int WritePage(const std::string& dir) {
    constexpr std::uint8_t kThumbnailGrey = 0xC0;
    std::string error;
    std::error_code failure;
    std::filesystem::remove_all(dir, failure);
    if (!MakeOwnFolder(dir, error)) return std::printf("page: %s\n", error.c_str()), 1;
    std::filesystem::current_path(dir, failure);
    if (failure) return std::printf("page: %s: %s\n", dir.c_str(), failure.message().c_str()), 1;
    // Relative paths: the page names its folder, which must read the same on both systems.
    const testing::Words old = testing::Version22WithRawThumbnail(kThumbnailGrey);
    if (!MakeOwnFolder("presets", error) || !MakeOwnFolder("presets/folder.q1q", error) ||
        !WriteFileAtomically("presets/Old.q1q", old.bytes.data(), old.bytes.size(), error) ||
        !WriteFileAtomically("presets/notes.txt", std::string("not a preset"), error))
        return std::printf("page: %s\n", error.c_str()), 1;
    if (!WritePresetsPage("presets", "page.html", error)) return std::printf("page: %s\n", error.c_str()), 1;
    std::vector<std::uint8_t> page, picture;
    if (!ReadFileBounded("page.html", std::size_t{1} << 20, page, error) ||
        !ReadFileBounded("web_images/Old.jpg", std::size_t{1} << 20, picture, error))
        return std::printf("page: %s\n", error.c_str()), 1;
    std::uint64_t hash = 1469598103934665603ull;
    for (const std::uint8_t b : page) hash = (hash ^ b) * 1099511628211ull;
    std::int32_t width = 0, height = 0;
    int worst = 0;
    const auto compare = [&](std::int32_t y, const std::uint8_t* samples, std::int32_t w, int components) {
        width = w;
        height = y + 1;
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * static_cast<std::size_t>(components); ++i)
            worst = std::max(worst, std::abs(samples[i] - kThumbnailGrey));
    };
    if (ReadJpegRows(picture.data(), picture.size(), compare, {}, nullptr) != kJpegOk)
        return std::printf("page: its picture is not a JPEG\n"), 1;
    // A picture of one grey comes back within a step or two of it from any JPEG encoder.
    std::printf("page: %zu bytes, text %016llx; its picture %dx%d, %s\n", page.size(),
                static_cast<unsigned long long>(hash), width, height,
                worst <= 2 ? "the thumbnail's grey" : "not the thumbnail's grey");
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
    if (what == "--encode-exports" && argc == 3) return EncodeExports(argv[2]);
    if (what == "--check-exports" && argc == 3) return CheckExports(argv[2]);
    if (what == "--write-page" && argc == 3) return WritePage(argv[2]);
    std::fprintf(stderr,
                 "usage: platform_check --make-fixtures DIR | --picture FILE | --download URL FILE | "
                 "--replace FILE | --folders | --vector-sets | --encode-exports PREFIX | --check-exports PREFIX | "
                 "--write-page DIR\n");
    return 2;
}
