// JPEG on Windows, through the Windows Imaging Component. It decodes; the
// encoder (the editor's and the command line's, neither built here) reports
// that it is not available.
#include "procgen/jpeg_codec.h"
#include "procgen/jpeg_rows.h"
#include "procgen/wic_picture.h"

namespace orbivane {

// The rectangle is unused, since no row buffer is sized here. putRow hands on PutJpegRow's false
// at the first row below the image.
std::uint16_t DecodeJpeg(TiledImage& image, const Rect32&, const std::uint8_t* data, std::size_t length) {
    if (IsEmpty(image) || data == nullptr) return kJpegNoImage;
    std::string error;
    const auto putRow = [&](std::int32_t y, const std::uint8_t* samples, std::int32_t width, int components) {
        return PutJpegRow(image, y, samples, width, components);
    };
    return DecodeWicPicture(data, length, WicRows::kGreyOrRgb, putRow, nullptr, error) ? kJpegOk : kJpegCodecError;
}

// keepGoing is asked once before each row is handed over, and *warnings is set to 0 and not raised
// afterwards.
std::uint16_t ReadJpegRows(const std::uint8_t* data, std::size_t length, const JpegRowFunction& onRow,
                           const std::function<bool()>& keepGoing, long* warnings) {
    if (data == nullptr || length == 0) return kJpegNoImage;
    if (warnings != nullptr) *warnings = 0;
    bool cancelled = false;
    std::string error;
    const auto readRow = [&](std::int32_t y, const std::uint8_t* samples, std::int32_t width, int components) {
        // Records the cancel and returns false in one expression.
        if (keepGoing && !keepGoing()) return !(cancelled = true);
        onRow(y, samples, width, components);
        return true;
    };
    const bool decoded = DecodeWicPicture(data, length, WicRows::kGreyOrRgb, readRow, nullptr, error);
    // cancelled is tested first, so a stop by the caller is reported as such whatever
    // DecodeWicPicture returned for it.
    return cancelled ? kJpegCancelled : (decoded ? kJpegOk : kJpegCodecError);
}

// Accepts each row unseen and relies on the result of DecodeWicPicture alone, as there is no
// warning count to consult.
bool JpegDataIsSound(const std::uint8_t* data, std::size_t length) {
    if (data == nullptr || length == 0) return false;
    std::string error;
    return DecodeWicPicture(
        data, length, WicRows::kGreyOrRgb, [](std::int32_t, const std::uint8_t*, std::int32_t, int) { return true; },
        nullptr, error);
}

// Clears *written, so a caller that looks only at the size sees no data.
std::uint16_t EncodeJpeg(const TiledImage&, const Rect32&, std::uint8_t*, std::size_t, int, bool, std::size_t* written,
                         const JpegMarkers&) {
    if (written != nullptr) *written = 0;
    return kJpegCodecError;
}

}  // namespace orbivane
