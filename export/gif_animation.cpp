// The animated GIF encoder: each frame's palette made by libimagequant (256
// colours, transparency where the frame has it), the frames written by giflib
// with their delays and the loop extension.
#include <gif_lib.h>
#include <libimagequant.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "export/animation_encoders_internal.h"

namespace orbivane {
namespace {

// Start must succeed before the first AddFrame, and Finish comes last. Each frame is quantized on
// its own and carries its own colour map, so nothing but the frame count passes from one frame to
// the next.
class GifEncoder : public AnimationEncoder {
public:
    // Closes the file of an encoder dropped before Finish, or one whose Start failed half way;
    // Finish clears gif_, so the file is not closed twice.
    ~GifEncoder() override {
        if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
        if (attributes_ != nullptr) liq_attr_destroy(attributes_);
    }

    // The failing returns use the comma operator: error is assigned, then false is the result.
    // What was opened by then stays in the members for the destructor.
    bool Start(const std::string& writeTo, const std::string& path, const AnimationFormat& format, std::string& error) {
        path_ = path;
        format_ = format;
        attributes_ = liq_attr_create();
        if (attributes_ == nullptr) return error = path + ": the palette library cannot start", false;
        // The minimum of 0 keeps libimagequant from refusing a frame whose palette falls short of
        // the wanted quality; a negative quality leaves the library's own setting.
        if (format.quality >= 0) liq_set_quality(attributes_, 0, format.quality);
        int why = 0;
        gif_ = EGifOpenFileName(writeTo.c_str(), false, &why);
        if (gif_ == nullptr) return error = path + ": " + GifErrorString(why), false;
        // The loop and frame control extensions below belong to GIF89a, so the version is set
        // before the header is written.
        EGifSetGifVersion(gif_, true);
        // No global colour map is given, as every frame brings a local one.
        if (EGifPutScreenDesc(gif_, format.width, format.height, 8, 0, nullptr) == GIF_ERROR) return Failed(error);
        // Loop for ever.
        static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // The sub-block's id 1, then the loop count as two bytes, low byte first; a count of 0
        // means endless.
        static const GifByteType kForever[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, sizeof kNetscape, kNetscape) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, sizeof kForever, kForever) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif_) == GIF_ERROR)
            return Failed(error);
        return true;
    }

    bool AddFrame(const std::uint8_t* pixels, std::size_t rowBytes, std::string& error) override {
        const auto w = static_cast<std::size_t>(format_.width), h = static_cast<std::size_t>(format_.height);
        // Repacks the rows without gaps, since rowBytes may be larger than a row's pixels.
        // libimagequant reads this buffer without copying it, so it must live until the image is
        // destroyed.
        std::vector<std::uint8_t> rgba(w * h * 4);
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t* p = pixels + y * rowBytes + x * (format_.alpha ? 4u : 3u);
                std::uint8_t* q = &rgba[(y * w + x) * 4];
                q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = format_.alpha ? p[3] : 255;
            }
        liq_image* image = liq_image_create_rgba(attributes_, rgba.data(), format_.width, format_.height, 0.0);
        liq_result* result = nullptr;
        if (image == nullptr || liq_image_quantize(image, attributes_, &result) != LIQ_OK) {
            if (image != nullptr) liq_image_destroy(image);
            return error = path_ + ": frame " + std::to_string(frames_) + ": no palette could be made", false;
        }
        liq_set_dithering_level(result, 0.5f);  // less grain crawling from frame to frame
        std::vector<std::uint8_t> indices(w * h);
        liq_write_remapped_image(result, image, indices.data(), indices.size());
        const liq_palette* palette = liq_get_palette(result);
        // Always 256 entries, because giflib only makes maps whose size is a power of two; entries
        // past the palette's count stay black.
        std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
        int transparent = NO_TRANSPARENT_COLOR;
        for (unsigned i = 0; i < palette->count; ++i) {
            colours[i] = GifColorType{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
            // Alpha 127 counts as clear and 128 as opaque. Only one index can be the transparent
            // one, so the first clear entry is taken.
            if (palette->entries[i].a < 128 && transparent == NO_TRANSPARENT_COLOR) transparent = static_cast<int>(i);
        }
        // A GIF pixel is clear or opaque: every colour mostly clear is the clear one.
        if (transparent != NO_TRANSPARENT_COLOR)
            for (std::uint8_t& index : indices)
                if (palette->entries[index].a < 128) index = static_cast<std::uint8_t>(transparent);
        // The palette belongs to the result, so this must come after its last use above.
        liq_result_destroy(result);
        liq_image_destroy(image);

        // Delays in hundredths of a second, each frame's start rounded, so the rate holds over the whole loop.
        const auto startOf = [this](int frame) { return std::lround(frame * 100.0 / format_.fps); };
        GraphicsControlBlock control{};
        // With alpha the frame is cleared before the next one, or old pixels would show through
        // its clear parts; opaque frames cover the whole canvas and can stay.
        control.DisposalMode = format_.alpha ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = static_cast<int>(startOf(frames_ + 1) - startOf(frames_));
        control.TransparentColor = transparent;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        ColorMapObject* map = GifMakeMapObject(256, colours.data());
        if (map == nullptr) return error = path_ + ": out of memory", false;
        // The control block applies to the image that follows it, so it has to be written first.
        bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
                  EGifPutImageDesc(gif_, 0, 0, format_.width, format_.height, false, map) != GIF_ERROR;
        for (std::size_t y = 0; ok && y < h; ++y) ok = EGifPutLine(gif_, &indices[y * w], format_.width) != GIF_ERROR;
        GifFreeMapObject(map);
        if (!ok) return Failed(error);
        // Counted only once fully written, since the count sets the next frame's start time.
        ++frames_;
        return true;
    }

    bool Finish(std::string& error) override {
        int why = 0;
        const int closed = EGifCloseFile(gif_, &why);
        // Cleared even when closing failed, so that the destructor does not close it again.
        gif_ = nullptr;
        if (closed == GIF_ERROR) return error = path_ + ": " + GifErrorString(why), false;
        return true;
    }

private:
    bool Failed(std::string& error) const {
        // giflib has no text for some codes and returns null, which must not be added to a string.
        const char* why = gif_ != nullptr ? GifErrorString(gif_->Error) : nullptr;
        return error = path_ + ": " + (why != nullptr ? why : "the GIF could not be written"), false;
    }

    std::string path_;
    AnimationFormat format_;
    liq_attr* attributes_ = nullptr;
    GifFileType* gif_ = nullptr;
    int frames_ = 0;
};

}  // namespace

std::unique_ptr<AnimationEncoder> StartGif(const std::string& writeTo, const std::string& shownAs,
                                           const AnimationFormat& format, std::string& error) {
    auto encoder = std::make_unique<GifEncoder>();
    // Returning null destroys the encoder, and its destructor releases whatever Start had opened.
    if (!encoder->Start(writeTo, shownAs, format, error)) return nullptr;
    return encoder;
}

}  // namespace orbivane
