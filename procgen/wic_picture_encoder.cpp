// Encoding through the Windows Imaging Component: one frame into a stream on
// memory that grows as the encoder writes, then copied out.
#include <cstring>

#include "procgen/wic_com.h"
#include "procgen/wic_picture.h"

namespace orbivane {
namespace {

// What a container needs besides the pixels.
struct FrameRequest {
    GUID container{};
    WICPixelFormatGUID format{};
    // Borrowed, so it must outlive the request. Being non-null is also what makes EncodeFrame set
    // a palette.
    const WicPalette* palette = nullptr;  // GIF
    int transparent = -1;                 // GIF
    // Negative means that no quality is set on the encoder.
    float quality = -1.0f;                // JPEG, 0..1
};

// Works on the option bag that CreateNewFrame returned; the values count only if written before
// the frame's Initialize takes the bag. The encoder expects ImageQuality as a 32-bit float from 0
// to 1, hence VT_R4.
bool SetQuality(IPropertyBag2* options, float quality) {
    PROPBAG2 option{};
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = quality;
    return SUCCEEDED(options->Write(1, &option, &value));
}

// The transparent entry as the frame's graphic control extension; an encoder
// without a metadata writer for it leaves the entry an ordinary colour.
void DeclareTransparent(IWICBitmapFrameEncode* frame, int transparent) {
    // Failures here are dropped on purpose of the void result: the picture is still encoded, only
    // without transparency.
    Com<IWICMetadataQueryWriter> writer;
    if (FAILED(frame->GetMetadataQueryWriter(writer.out())) || !writer) return;
    PROPVARIANT flag;
    PropVariantInit(&flag);
    flag.vt = VT_BOOL;
    flag.boolVal = VARIANT_TRUE;
    PROPVARIANT index;
    PropVariantInit(&index);
    index.vt = VT_UI1;
    // The cast loses nothing, because the caller passes only an index below the palette's count,
    // which is at most 256.
    index.bVal = static_cast<BYTE>(transparent);
    // The index has a meaning only with the flag, so it is written only once the flag was
    // accepted.
    if (SUCCEEDED(writer->SetMetadataByName(L"/grctlext/TransparencyFlag", &flag)))
        writer->SetMetadataByName(L"/grctlext/TransparentColorIndex", &index);
}

// Runs the encoder's fixed sequence: create the frame, set options, initialise, set size, format
// and palette, write the pixels, then commit. Each step is skipped once hr holds a failure. The
// output is resized only after all of that has succeeded, so a failure leaves encoded empty.
bool EncodeFrame(const FrameRequest& request, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                 UINT stride, std::vector<std::uint8_t>& encoded, std::string& error) {
    encoded.clear();
    const ComScope com;
    Com<IWICImagingFactory> factory;
    HRESULT hr = CreateWicFactory(factory);
    if (FAILED(hr)) return error = WicFailure("the Windows Imaging Component is not available", hr), false;
    Com<IStream> stream;
    // TRUE ties the memory block to the stream, which frees it on its last release; the bytes must
    // therefore be copied out while stream is alive.
    hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.out());
    Com<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(hr)) hr = factory->CreateEncoder(request.container, nullptr, encoder.out());
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.out(), options.out());
    if (FAILED(hr)) return error = WicFailure("no encoder for the picture", hr), false;
    if (request.quality >= 0.0f && options && !SetQuality(options.get(), request.quality))
        return error = "the encoder takes no quality", false;
    hr = frame->Initialize(options.get());
    if (SUCCEEDED(hr)) hr = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
    // SetPixelFormat overwrites its argument with the format the encoder chose, so it gets a copy
    // and the request stays as the reference to compare with.
    WICPixelFormatGUID format = request.format;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    if (FAILED(hr)) return error = WicFailure("the picture's frame could not be set up", hr), false;
    // The encoder answers with the format it will write; another one would need a conversion.
    if (format != request.format) return error = "the encoder does not take the picture's pixel format", false;
    if (request.palette != nullptr) {
        Com<IWICPalette> palette;
        WICColor colours[256] = {};
        // Keeps the count within 1..256, the size of the array: 0 becomes 1 and 300 becomes 256.
        const int count =
            request.palette->count < 1 ? 1 : (request.palette->count > 256 ? 256 : request.palette->count);
        for (int i = 0; i < count; ++i) colours[i] = request.palette->colours[i];
        hr = factory->CreatePalette(palette.out());
        if (SUCCEEDED(hr)) hr = palette->InitializeCustom(colours, static_cast<UINT>(count));
        if (SUCCEEDED(hr)) hr = frame->SetPalette(palette.get());
        if (FAILED(hr)) return error = WicFailure("the picture's palette could not be set", hr), false;
        // An index outside the palette is ignored: with 16 entries, 15 is declared and 16 is not.
        // The metadata has to be set before the frame is committed.
        if (request.transparent >= 0 && request.transparent < count)
            DeclareTransparent(frame.get(), request.transparent);
    }
    // Cannot overflow, since SizeFits has limited width * height * samples to 0x7FFFFFFF.
    const UINT size = stride * static_cast<UINT>(height);
    hr = frame->WritePixels(static_cast<UINT>(height), stride, size, const_cast<BYTE*>(pixels));
    // The frame must be committed before the encoder, whose own commit completes the file in the
    // stream.
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    if (FAILED(hr)) return error = WicFailure("the picture could not be encoded", hr), false;

    STATSTG stat{};
    HGLOBAL memory = nullptr;
    // The length comes from the stream, because the memory block under it can be larger than what
    // was written.
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stream.get(), &memory);
    if (FAILED(hr) || stat.cbSize.QuadPart == 0 || stat.cbSize.QuadPart > 0x7FFFFFFF)
        return error = WicFailure("the encoded picture could not be read", hr), false;
    // The handle still belongs to the stream, so it is locked and unlocked here but not freed.
    const void* bytes = GlobalLock(memory);
    if (bytes == nullptr) return error = "the encoded picture could not be read", false;
    encoded.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
    std::memcpy(encoded.data(), bytes, encoded.size());
    GlobalUnlock(memory);
    return true;
}

// Multiplies in 64 bits, where even the largest sizes with 3 samples fit. A 30000 x 30000 picture
// passes with 1 sample (900000000) but not with 3 (2700000000, above 2147483647).
bool SizeFits(std::int32_t width, std::int32_t height, int samples, std::string& error) {
    if (width > 0 && height > 0 &&
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(samples) <=
            0x7FFFFFFFu)
        return true;
    return error = "the picture has no size, or too large a one", false;
}

}  // namespace

bool EncodeWicGif(const std::uint8_t* indices, std::int32_t width, std::int32_t height, const WicPalette& palette,
                  int transparent, std::vector<std::uint8_t>& encoded, std::string& error) {
    // Cleared here too, because the size check can return before EncodeFrame is reached.
    encoded.clear();
    if (indices == nullptr || !SizeFits(width, height, 1, error)) return false;
    FrameRequest request;
    request.container = GUID_ContainerFormatGif;
    request.format = GUID_WICPixelFormat8bppIndexed;
    request.palette = &palette;
    request.transparent = transparent;
    // One byte per index and no padding between rows, so the stride is the width.
    return EncodeFrame(request, indices, width, height, static_cast<UINT>(width), encoded, error);
}

bool EncodeWicJpeg(const std::uint8_t* rgb, std::int32_t width, std::int32_t height, int quality,
                   std::vector<std::uint8_t>& encoded, std::string& error) {
    encoded.clear();
    if (rgb == nullptr || !SizeFits(width, height, 3, error)) return false;
    // The encoder takes blue, green, red.
    std::vector<std::uint8_t> bgr(rgb, rgb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3u);
    // Swaps the first and third sample of each pixel in the copy, leaving the caller's buffer
    // alone: 10, 20, 30 becomes 30, 20, 10.
    for (std::size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
    FrameRequest request;
    request.container = GUID_ContainerFormatJpeg;
    request.format = GUID_WICPixelFormat24bppBGR;
    // Clamped before scaling, so 85 gives 0.85 and 150 gives 1.0. A negative quality becomes 0,
    // not a negative number that EncodeFrame would take as unset.
    request.quality = static_cast<float>(quality < 0 ? 0 : (quality > 100 ? 100 : quality)) / 100.0f;
    return EncodeFrame(request, bgr.data(), width, height, static_cast<UINT>(width) * 3u, encoded, error);
}

}  // namespace orbivane
