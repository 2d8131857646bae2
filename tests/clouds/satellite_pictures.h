// Test pictures of a satellite's view: a disk of clouds on black, as GIF and
// JPEG bytes made with libgd.
#pragma once

#include <gd.h>

#include <cstdint>
#include <vector>

namespace orbivane::testing {

struct SatelliteScene {
    int width = 120, height = 100;
    int discX = 60, discY = 50, discDiameter = 60;  // the cloud disk
    int cloudGreen = 255;                           // the disk's colour (grey)
    int spaceGreen = 0;                             // the colour around it (grey)
    int overlayGreen = 128;                         // the overlay's green (magenta otherwise)
    int lineY = -1;                                 // a row drawn in an overlay colour, or -1
};

inline gdImagePtr DrawScene(const SatelliteScene& scene) {
    gdImagePtr im = gdImageCreate(scene.width, scene.height);
    gdImageColorAllocate(im, scene.spaceGreen, scene.spaceGreen, scene.spaceGreen);  // index 0
    const int cloud = gdImageColorAllocate(im, scene.cloudGreen, scene.cloudGreen, scene.cloudGreen);
    const int overlay = gdImageColorAllocate(im, 255, scene.overlayGreen, 255);  // index 2
    gdImageFilledEllipse(im, scene.discX, scene.discY, scene.discDiameter, scene.discDiameter, cloud);
    if (scene.lineY >= 0) gdImageLine(im, 0, scene.lineY, scene.width - 1, scene.lineY, overlay);
    return im;
}

inline std::vector<std::uint8_t> Bytes(void* data, int size) {
    std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    gdFree(data);
    return out;
}

inline std::vector<std::uint8_t> SatelliteGif(const SatelliteScene& scene) {
    gdImagePtr im = DrawScene(scene);
    int size = 0;
    void* data = gdImageGifPtr(im, &size);
    gdImageDestroy(im);
    return Bytes(data, size);
}

inline std::vector<std::uint8_t> SatelliteJpeg(const SatelliteScene& scene) {
    gdImagePtr im = DrawScene(scene);
    int size = 0;
    void* data = gdImageJpegPtr(im, &size, 95);
    gdImageDestroy(im);
    return Bytes(data, size);
}

// A progressive JPEG whose last scan is repeated `copies` more times: every
// scan is a pass over the whole picture, so the stream costs time by its scan
// count, not its size.
inline std::vector<std::uint8_t> ManyScanJpeg(const SatelliteScene& scene, int copies) {
    gdImagePtr im = DrawScene(scene);
    gdImageInterlace(im, 1);  // progressive
    int size = 0;
    void* data = gdImageJpegPtr(im, &size, 90);
    gdImageDestroy(im);
    std::vector<std::uint8_t> bytes = Bytes(data, size);
    std::size_t lastScan = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) lastScan = i;
    const std::vector<std::uint8_t> scan(bytes.begin() + static_cast<std::ptrdiff_t>(lastScan), bytes.end() - 2);
    bytes.resize(bytes.size() - 2);
    for (int i = 0; i < copies; ++i) bytes.insert(bytes.end(), scan.begin(), scan.end());
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    return bytes;
}

}  // namespace orbivane::testing
