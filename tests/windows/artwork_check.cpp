// The editor's artwork as the Windows view gets it (editor/windows/artwork_windows.cpp),
// for tests/windows/artwork.sh: every picture decoded and written out as
// `gen_artwork --pictures` writes Qt's on Linux, to be compared byte for byte.
//
//   artwork-check.exe DIR    DIR/ID@SCALE.raw (premultiplied 0xAARRGGBB words, little-endian,
//                            top-down rows) and one line a picture on standard output
//
// The first use comes from several threads at once, each asking for every id in
// its own order: all must get the same pictures. Scales other than 1 and 2 must
// give the nearest one's picture, and ids without a picture none. Exit 1 with a
// line saying what failed.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "editor/windows/artwork_windows.h"

namespace {

using orbivane::editor::ArtworkPixels;
using orbivane::editor::WindowsArtwork;

constexpr int kIds = 1024;  // artwork ids lie below
constexpr int kThreads = 8;

// pictures[id * 2 + scale - 1], from one thread's walk over every id.
using Pictures = std::vector<const ArtworkPixels*>;

Pictures Walk(int thread) {
    Pictures pictures(kIds * 2);
    for (int i = 0; i < kIds; ++i) {
        const int id = thread % 2 == 0 ? (i + thread * 131) % kIds : kIds - 1 - i;
        for (int scale = 1; scale <= 2; ++scale) pictures[id * 2 + scale - 1] = WindowsArtwork(id, scale);
    }
    return pictures;
}

bool WriteRaw(const ArtworkPixels& picture, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::vector<unsigned char> bytes(picture.pixels.size() * 4);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = (picture.pixels[i] >> (8 * b)) & 0xFF;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artwork-check DIR\n");
        return 2;
    }
    std::vector<Pictures> walks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&walks, t] { walks[t] = Walk(t); });
    for (std::thread& thread : threads) thread.join();
    for (int t = 1; t < kThreads; ++t) {
        if (walks[t] != walks[0]) {
            std::printf("FAILED: threads asking at once got different pictures\n");
            return 1;
        }
    }
    const Pictures& pictures = walks[0];
    int count = 0;
    for (int id = 0; id < kIds; ++id) {
        for (int scale = 1; scale <= 2; ++scale) {
            const ArtworkPixels* picture = pictures[id * 2 + scale - 1];
            if (picture == nullptr) continue;
            if (picture->width <= 0 || picture->height <= 0 ||
                picture->pixels.size() != static_cast<std::size_t>(picture->width) * picture->height) {
                std::printf("FAILED: %d@%d: %dx%d with %zu pixels\n", id, scale, picture->width, picture->height,
                            picture->pixels.size());
                return 1;
            }
            const std::string path =
                std::string(argv[1]) + "/" + std::to_string(id) + "@" + std::to_string(scale) + ".raw";
            if (!WriteRaw(*picture, path)) {
                std::printf("FAILED: cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%d@%d %dx%d\n", id, scale, picture->width, picture->height);
            ++count;
        }
        // Any other scale: the nearest of the two.
        const struct { int scale, nearest; } kNearest[] = {{0, 1}, {-3, 1}, {3, 2}, {1000, 2}};
        for (const auto& n : kNearest) {
            if (WindowsArtwork(id, n.scale) != pictures[id * 2 + n.nearest - 1]) {
                std::printf("FAILED: %d at scale %d is not its picture at scale %d\n", id, n.scale, n.nearest);
                return 1;
            }
        }
    }
    for (const int id : {-1, -1000, kIds, 1 << 30}) {
        if (WindowsArtwork(id, 1) != nullptr || WindowsArtwork(id, 2) != nullptr) {
            std::printf("FAILED: id %d has a picture\n", id);
            return 1;
        }
    }
    if (count == 0) {
        std::printf("FAILED: no pictures\n");
        return 1;
    }
    return 0;
}
