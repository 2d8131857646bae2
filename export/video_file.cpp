// MP4 (H.264) and WebM (VP9) through FFmpeg's libraries: RGB frames turned
// into BT.709 4:2:0 by libswscale, encoded at constant quality, muxed with
// the frame rate as the time base.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "export/animation_encoders.h"
#include "export/animation_encoders_internal.h"

namespace orbivane {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// One video file from start to end: Start once, AddFrame for each picture, then Finish. The frame,
// packet and scaler are made once and reused for each picture.
class VideoEncoder : public AnimationEncoder {
public:
    // Also cleans up after a Start that failed halfway: the free functions accept null, and only
    // the container needs a test because its pb is reached through it.
    ~VideoEncoder() override {
        sws_freeContext(scaler_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        if (output_ != nullptr) {
            avio_closep(&output_->pb);
            avformat_free_context(output_);
        }
    }

    // Opens writeTo, while path appears only in messages. The order matters: options are set
    // before the encoder opens, the stream's parameters are copied after it, and the header is
    // written once the output is open.
    bool Start(AnimationContainer container, const std::string& writeTo, const std::string& path,
               const AnimationFormat& format, std::string& error) {
        path_ = path;
        format_ = format;
        // This level holds for the whole process, not just this encoder.
        av_log_set_level(AV_LOG_ERROR);
        const bool mp4 = container == AnimationContainer::Mp4;
        // 4:2:0 keeps one colour sample for each 2 x 2 pixels.
        if (mp4 && (format.width % 2 != 0 || format.height % 2 != 0))
            return Fail("H.264 video needs an even width and height", error);
        const char* encoderName = mp4 ? "libx264" : "libvpx-vp9";
        const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
        if (codec == nullptr) return Fail(std::string("this FFmpeg has no ") + encoderName + " encoder", error);
        int status = avformat_alloc_output_context2(&output_, nullptr, mp4 ? "mp4" : "webm", writeTo.c_str());
        if (status < 0 || output_ == nullptr) return Fail("cannot start the container: " + AvError(status), error);
        stream_ = avformat_new_stream(output_, nullptr);
        codec_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (stream_ == nullptr || codec_ == nullptr || frame_ == nullptr || packet_ == nullptr)
            return Fail("out of memory", error);
        // The rate becomes a fraction and one tick lasts one frame: 12.5 frames a second is 25/2,
        // with a time base of 2/25.
        const AVRational rate = av_d2q(format.fps, 100000);
        codec_->width = format.width;
        codec_->height = format.height;
        codec_->time_base = av_inv_q(rate);
        codec_->framerate = rate;
        codec_->pix_fmt = AV_PIX_FMT_YUV420P;
        // A key frame at least every two seconds or so, which keeps seeking quick: 29.97 rounds to
        // 30 and gives 60 frames.
        codec_->gop_size = 2 * static_cast<int>(format.fps + 0.5);
        codec_->color_primaries = AVCOL_PRI_BT709;
        codec_->color_trc = AVCOL_TRC_BT709;
        codec_->colorspace = AVCOL_SPC_BT709;
        codec_->color_range = AVCOL_RANGE_MPEG;
        // Such containers, MP4 among them, store the codec's headers once for the file, so the
        // encoder must be told before it opens.
        if (output_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // A negative quality asks for the default. Lower numbers mean better pictures and larger
        // files.
        const int quality = format.quality >= 0 ? format.quality : (mp4 ? 18 : 30);
        av_opt_set_int(codec_->priv_data, "crf", quality, 0);
        if (mp4) {
            av_opt_set(codec_->priv_data, "preset", "medium", 0);
        } else {
            codec_->bit_rate = 0;  // constant quality
            av_opt_set(codec_->priv_data, "deadline", "good", 0);
            av_opt_set_int(codec_->priv_data, "cpu-used", 4, 0);
            av_opt_set_int(codec_->priv_data, "row-mt", 1, 0);
        }
        if ((status = avcodec_open2(codec_, codec, nullptr)) < 0)
            return Fail(std::string("the ") + encoderName + " encoder refused: " + AvError(status), error);
        if ((status = avcodec_parameters_from_context(stream_->codecpar, codec_)) < 0)
            return Fail(AvError(status), error);
        // Only a request: writing the header may choose another time base, which is why Send
        // rescales each packet.
        stream_->time_base = codec_->time_base;
        stream_->avg_frame_rate = rate;
        if ((status = avio_open(&output_->pb, writeTo.c_str(), AVIO_FLAG_WRITE)) < 0)
            return Fail("cannot write: " + AvError(status), error);
        if ((status = avformat_write_header(output_, nullptr)) < 0) return Fail(AvError(status), error);
        frame_->format = codec_->pix_fmt;
        frame_->width = format.width;
        frame_->height = format.height;
        if ((status = av_frame_get_buffer(frame_, 0)) < 0) return Fail(AvError(status), error);
        // Alpha affects only how the input is read; the output format has no alpha plane, so it is
        // dropped.
        const AVPixelFormat from = format.alpha ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
        scaler_ = sws_getContext(format.width, format.height, from, format.width, format.height, AV_PIX_FMT_YUV420P,
                                 SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        if (scaler_ == nullptr) return Fail("cannot convert the frames' colours", error);
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // Full-range RGB goes in and limited-range BT.709 comes out, matching the tags set on the
        // codec; swscale's default coefficients are not BT.709. The last three values leave
        // brightness, contrast and saturation unchanged, 1 << 16 being 1.0.
        sws_setColorspaceDetails(scaler_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        return true;
    }

    bool AddFrame(const std::uint8_t* pixels, std::size_t rowBytes, std::string& error) override {
        // The encoder may still hold the previous picture's buffer for later frames. This gives
        // the frame a new buffer in that case, so the conversion cannot overwrite it.
        int status = av_frame_make_writable(frame_);
        if (status < 0) return Fail(AvError(status), error);
        const std::uint8_t* rows[1] = {pixels};
        const int strides[1] = {static_cast<int>(rowBytes)};
        sws_scale(scaler_, rows, strides, 0, format_.height, frame_->data, frame_->linesize);
        // Times are counted in frames, from 0: at 25 a second, number 50 is shown at 2 seconds.
        frame_->pts = frames_++;
        return Send(frame_, error);
    }

    bool Finish(std::string& error) override {
        // The null frame drains pictures the encoder has held back. Only then can the trailer be
        // written, and closing comes last so that a failed final write is still reported. The
        // close also clears pb, so the destructor does not close it twice.
        if (!Send(nullptr, error)) return false;
        int status = av_write_trailer(output_);
        if (status < 0) return Fail(AvError(status), error);
        if ((status = avio_closep(&output_->pb)) < 0) return Fail("cannot write: " + AvError(status), error);
        return true;
    }

private:
    bool Fail(const std::string& why, std::string& error) const { return error = path_ + ": " + why, false; }

    // Hands the encoder a frame (null: the end) and writes every packet it has ready.
    bool Send(const AVFrame* frame, std::string& error) {
        int status = avcodec_send_frame(codec_, frame);
        if (status < 0) return Fail("the encoder stopped: " + AvError(status), error);
        // One frame may yield no packet or several. The loop ends normally when the encoder wants
        // more input (EAGAIN) or is fully drained (EOF).
        while ((status = avcodec_receive_packet(codec_, packet_)) >= 0) {
            // From 1/25 to a container base of 1/1000, time 3 becomes 120.
            av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            // The muxer takes over the packet's data and leaves it blank, ready for the next
            // receive.
            status = av_interleaved_write_frame(output_, packet_);
            if (status < 0) return Fail("cannot write: " + AvError(status), error);
        }
        if (status != AVERROR(EAGAIN) && status != AVERROR_EOF) return Fail(AvError(status), error);
        return true;
    }

    std::string path_;
    AnimationFormat format_;
    AVFormatContext* output_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    std::int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<AnimationEncoder> StartVideo(AnimationContainer container, const std::string& writeTo,
                                             const std::string& shownAs, const AnimationFormat& format,
                                             std::string& error) {
    auto encoder = std::make_unique<VideoEncoder>();
    // On failure the half-built encoder is destroyed here and releases what it had opened.
    if (!encoder->Start(container, writeTo, shownAs, format, error)) return nullptr;
    return encoder;
}

std::unique_ptr<AnimationEncoder> StartAnimation(AnimationContainer container, const std::string& writeTo,
                                                 const std::string& path, const AnimationFormat& format,
                                                 std::string& error) {
    if (format.width < 1 || format.height < 1 || format.width > LargestAnimationSide(container) ||
        format.height > LargestAnimationSide(container))
        return error = path + ": frames of " + std::to_string(format.width) + "x" + std::to_string(format.height) +
                       " do not fit (at most " + std::to_string(LargestAnimationSide(container)) + " a side)",
               nullptr;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(format.fps > 0.0 && format.fps <= 1000.0))
        return error = path + ": the frame rate must be above 0 and at most 1000", nullptr;
    if (container == AnimationContainer::WebP) return StartWebp(writeTo, path, format, error);
    if (container == AnimationContainer::Gif) return StartGif(writeTo, path, format, error);
    return StartVideo(container, writeTo, path, format, error);
}

}  // namespace orbivane

// C linkage gives the function a plain name to look up, but its arguments are C++ types, so caller
// and library need compatible C++ runtimes. The caller owns the returned encoder and must delete
// it; null means failure, with the reason in error.
extern "C" __attribute__((visibility("default"))) orbivane::AnimationEncoder* OrbivaneStartAnimation(
    orbivane::AnimationContainer container, const std::string& writeTo, const std::string& shownAs,
    const orbivane::AnimationFormat& format, std::string& error) {
    // A standard exception is turned into a message and null here instead of crossing the
    // library's boundary.
    try {
        return orbivane::StartAnimation(container, writeTo, shownAs, format, error).release();
    } catch (const std::exception& e) {
        error = shownAs + ": " + e.what();
        return nullptr;
    }
}
