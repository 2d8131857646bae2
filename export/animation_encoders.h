// Encoders of animations into one file each: an animated WebP (libwebp's
// animation encoder), an animated GIF (libimagequant's palettes, giflib) and
// MP4 (H.264) or WebM (VP9) video (FFmpeg's libraries). Frames arrive one after another as 8-bit RGB or RGBA rows into
// a file the caller made (a temporary file it puts in place when finished).
// They live in OrbivaneAnimation.so beside the program, loaded only by a run
// that writes an animation (the video libraries are large to load).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orbivane {

struct AnimationFormat {
    std::int32_t width = 0, height = 0;
    double fps = 24.0;
    bool alpha = false;  // frames are RGBA (WebP keeps it, GIF as clear or opaque; video drops it)
    // WebP: -1 lossless, otherwise the lossy quality 0..100. GIF: the palette's
    // quality 0..100, -1 the best. Video: the constant-quality level (lower is
    // better), -1 for the codec's default.
    int quality = -1;
};

enum class AnimationContainer { WebP, Gif, Mp4, WebM };

// Receives the frames of one file.
class AnimationEncoder {
public:
    virtual ~AnimationEncoder() = default;
    // A frame's rows: width x height pixels of 3 (RGB) or 4 (RGBA, when the
    // format has alpha) bytes, rows `rowBytes` apart.
    virtual bool AddFrame(const std::uint8_t* pixels, std::size_t rowBytes, std::string& error) = 0;
    // Finishes and closes the file.
    virtual bool Finish(std::string& error) = 0;
};

// The encoder of a container, writing the file at `writeTo` (which exists and
// is replaced); messages name `shownAs`. Null with the reason when it cannot
// start (the codec is missing, the size is one the container cannot hold).
std::unique_ptr<AnimationEncoder> StartAnimation(AnimationContainer container, const std::string& writeTo,
                                                 const std::string& shownAs, const AnimationFormat& format,
                                                 std::string& error);

// The largest side each container is given here: WebP's own limit (GIF's is
// larger), and the H.264 and VP9 levels players decode.
constexpr std::int32_t LargestAnimationSide(AnimationContainer container) {
    return container == AnimationContainer::WebP || container == AnimationContainer::Gif ? 16383 : 8192;
}

// The library's entry, found by name: StartAnimation with the reason in
// *error; never throws.
constexpr const char* kAnimationLibraryName = "OrbivaneAnimation.so";
using StartAnimationEntry = AnimationEncoder* (*)(AnimationContainer container, const std::string& writeTo,
                                                  const std::string& shownAs, const AnimationFormat& format,
                                                  std::string& error);
constexpr const char* kStartAnimationSymbol = "OrbivaneStartAnimation";

}  // namespace orbivane
