// The OpenEXR writer, in OrbivaneExr.so beside the program: loaded only by a
// run that writes an OpenEXR file, so other runs never load the library.
#include "hosts/cli/exr_file.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>

#include <cstring>
#include <exception>
#include <vector>

namespace orbivane::cli {

namespace {

// Converts the whole image to one float plane per channel, then lets OpenEXR write the planes;
// errors the library throws come back as false with the reason.
bool WriteExr(const std::string& path, const host::HostImage& image, std::string& error) {
    const int planes = image.Planes();
    const char* grey[] = {"Y", "A"};
    const char* colour[] = {"R", "G", "B", "A"};
    // Sample order in memory decides the name: plane 1 of a grey image with transparency is A,
    // plane 1 of a colour image is G.
    const char** names = image.colourChannels == 1 ? grey : colour;
    // Planar float copies of the samples, widened to 0..1.
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(planes), std::vector<float>(count));
    for (std::int32_t y = 0; y < image.height; ++y)
        for (std::int32_t x = 0; x < image.width; ++x)
            for (int p = 0; p < planes; ++p) {
                const std::uint8_t* s = image.Sample(x, y, p);
                float v;
                if (image.depth == 32) {
                    // Float samples pass through unchanged, so values outside 0..1 survive.
                    std::memcpy(&v, s, sizeof v);
                } else if (image.depth == 16) {
                    std::uint16_t u;
                    std::memcpy(&u, s, sizeof u);
                    // Full scale for 16-bit samples is 32768, not 65535: 16384 becomes 0.5.
                    v = static_cast<float>(u / 32768.0);
                } else {
                    v = static_cast<float>(*s / 255.0);
                }
                channels[static_cast<std::size_t>(p)][static_cast<std::size_t>(y) * image.width + x] = v;
            }
    try {
        Imf::Header header(image.width, image.height);
        header.compression() = Imf::ZIP_COMPRESSION;
        Imf::FrameBuffer frame;
        for (int p = 0; p < planes; ++p) {
            header.channels().insert(names[p], Imf::Channel(Imf::FLOAT));
            // The slice holds a pointer rather than a copy, so the vectors must outlive
            // writePixels. The strides are 4 bytes per pixel and 4 times the width per row, 4096
            // for a width of 1024.
            frame.insert(names[p],
                         Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(channels[static_cast<std::size_t>(p)].data()),
                                    sizeof(float), sizeof(float) * static_cast<std::size_t>(image.width)));
        }
        Imf::OutputFile file(path.c_str(), header);
        file.setFrameBuffer(frame);
        file.writePixels(image.height);
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
    return true;
}

}  // namespace

}  // namespace orbivane::cli

// The plain C name is what dlsym looks up through kWriteExrSymbol, and the parameters must match
// WriteExrEntry, because the lookup checks no types.
extern "C" __attribute__((visibility("default"))) bool OrbivaneWriteExr(const std::string& path,
                                                                        const orbivane::host::HostImage& image,
                                                                        std::string& error) {
    return orbivane::cli::WriteExr(path, image, error);
}
