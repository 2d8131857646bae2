// Encoders of animations into one file each: an animated WebP (libwebp's
// animation encoder) and MP4 (H.264) or WebM (VP9) video (FFmpeg's
// libraries). Frames arrive one after another as 8-bit RGB or RGBA rows; the
// file is written beside its target and put in place only when finished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orbivane {

struct AnimationFormat {
    std::int32_t width = 0, height = 0;
    double fps = 24.0;
    bool alpha = false;  // frames are RGBA (WebP keeps it; video drops it)
    // WebP: -1 lossless, otherwise the lossy quality 0..100. Video: the
    // constant-quality level (lower is better), -1 for the codec's default.
    int quality = -1;
};

enum class AnimationContainer { WebP, Mp4, WebM };

// Receives the frames of one file.
class AnimationEncoder {
public:
    virtual ~AnimationEncoder() = default;
    // A frame's rows: width x height pixels of 3 (RGB) or 4 (RGBA, when the
    // format has alpha) bytes, rows `rowBytes` apart.
    virtual bool AddFrame(const std::uint8_t* pixels, std::size_t rowBytes, std::string& error) = 0;
    // Finishes the file and puts it in place of the target.
    virtual bool Finish(std::string& error) = 0;
};

// The encoder of a container, writing beside `path`; null with the reason
// when it cannot start (the codec is missing, the size is one the container
// cannot hold, the folder is not writable). Nothing is left at `path` until
// Finish, and nothing beside it when the encoder is dropped unfinished.
std::unique_ptr<AnimationEncoder> StartAnimation(AnimationContainer container, const std::string& path,
                                                 const AnimationFormat& format, std::string& error);

// The largest side each container is given here: WebP's own limit, and the
// H.264 and VP9 levels players decode.
std::int32_t LargestAnimationSide(AnimationContainer container);

}  // namespace orbivane
