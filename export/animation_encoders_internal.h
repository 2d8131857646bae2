// Each container's encoder, started by StartAnimation.
#pragma once

#include <memory>
#include <string>

#include "export/animation_encoders.h"

namespace orbivane {

// writeTo is the file written and shownAs the name for messages; both are strings, so swapping
// them still compiles.
std::unique_ptr<AnimationEncoder> StartWebp(const std::string& writeTo, const std::string& shownAs,
                                            const AnimationFormat& format, std::string& error);
// Null, with the reason in error, when the file or the palette library cannot be opened.
std::unique_ptr<AnimationEncoder> StartGif(const std::string& writeTo, const std::string& shownAs,
                                           const AnimationFormat& format, std::string& error);
// Takes the container because MP4 and WebM share this one entry.
std::unique_ptr<AnimationEncoder> StartVideo(AnimationContainer container, const std::string& writeTo,
                                             const std::string& shownAs, const AnimationFormat& format,
                                             std::string& error);

}  // namespace orbivane
