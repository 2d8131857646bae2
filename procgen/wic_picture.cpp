/*
 * Decodes the first frame of a picture in memory and hands it to the caller one row at a time. The
 * wanted row kind and the frame's own pixel format together decide between passing the frame
 * through untouched, for palette indices, and putting a format converter in front of it. Both ways
 * end in one bitmap source, from which a single loop copies the rows.
 */
#include "procgen/wic_picture.h"

#include <vector>

#include "procgen/wic_com.h"

namespace orbivane {

bool DecodeWicPicture(const std::uint8_t* data, std::size_t size, WicRows want, const WicRowFunction& onRow,
                      WicPalette* palette, std::string& error) {
    // The stream takes its length as a 32-bit DWORD, so larger data is refused before the cast
    // below could cut it.
    if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return error = "no picture data", false;
    // Declared before the interface holders, so it is destroyed after them: they must release
    // while COM is still up.
    const ComScope com;
    Com<IWICImagingFactory> factory;
    HRESULT hr = CreateWicFactory(factory);
    if (FAILED(hr)) return error = WicFailure("the Windows Imaging Component is not available", hr), false;
    Com<IWICStream> stream;
    hr = factory->CreateStream(stream.out());
    // The stream reads the caller's buffer in place, so data must stay valid until the function
    // returns.
    if (SUCCEEDED(hr)) hr = stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
    Com<IWICBitmapDecoder> decoder;
    if (SUCCEEDED(hr))
        hr = factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.out());
    Com<IWICBitmapFrameDecode> frame;
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.out());
    if (FAILED(hr)) return error = WicFailure("the picture could not be decoded", hr), false;

    WICPixelFormatGUID format{};
    frame->GetPixelFormat(&format);
    const bool indexed = want == WicRows::kPaletteIndices;
    if (indexed && format != GUID_WICPixelFormat8bppIndexed)
        return error = "the picture is not a palette picture", false;
    const bool bgra = want == WicRows::kBgra;
    // Only these greys give one sample a pixel; the narrow ones are widened to 8 bits by the
    // converter. Any other format, 16-bit grey included, becomes RGB.
    const bool grey = !indexed && !bgra &&
                      (format == GUID_WICPixelFormat8bppGray || format == GUID_WICPixelFormatBlackWhite ||
                       format == GUID_WICPixelFormat2bppGray || format == GUID_WICPixelFormat4bppGray);
    const int components = indexed || grey ? 1 : bgra ? 4 : 3;

    Com<IWICBitmapSource> source;
    Com<IWICFormatConverter> converter;
    if (indexed) {
        // The frame serves as the source itself, since a conversion would replace the indices by
        // colours.
        frame->QueryInterface(IID_IWICBitmapSource, reinterpret_cast<void**>(source.out()));
        Com<IWICPalette> wicPalette;
        UINT count = 0;
        hr = factory->CreatePalette(wicPalette.out());
        if (SUCCEEDED(hr)) hr = frame->CopyPalette(wicPalette.get());
        WICColor colours[256] = {};
        if (SUCCEEDED(hr)) hr = wicPalette->GetColors(256, colours, &count);
        if (FAILED(hr)) return error = WicFailure("the picture's palette could not be read", hr), false;
        if (palette != nullptr) {
            palette->count = static_cast<int>(count);
            // Entries past the count are cleared, so a reused palette keeps no old colours: with
            // 16 entries, 16 to 255 become 0.
            for (UINT i = 0; i < 256; ++i) palette->colours[i] = i < count ? colours[i] : 0;
        }
    } else {
        hr = factory->CreateFormatConverter(converter.out());
        if (SUCCEEDED(hr))
            hr = converter->Initialize(frame.get(),
                                       bgra   ? GUID_WICPixelFormat32bppBGRA
                                       : grey ? GUID_WICPixelFormat8bppGray
                                              : GUID_WICPixelFormat24bppRGB,
                                       WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom);
        if (SUCCEEDED(hr)) converter->QueryInterface(IID_IWICBitmapSource, reinterpret_cast<void**>(source.out()));
        if (FAILED(hr) || !source) return error = WicFailure("the picture could not be converted", hr), false;
    }
    UINT width = 0, height = 0;
    source->GetSize(&width, &height);
    // This also bounds the stride: at most 65535 * 4 = 262140 bytes.
    if (width == 0 || height == 0 || width > 65535 || height > 65535) return error = "the picture has no size", false;
    const UINT stride = width * static_cast<UINT>(components);
    std::vector<std::uint8_t> row(stride);
    for (UINT y = 0; y < height; ++y) {
        // One full-width row per call; the buffer is reused, so samples are valid only during
        // onRow.
        const WICRect line{0, static_cast<INT>(y), static_cast<INT>(width), 1};
        hr = source->CopyPixels(&line, stride, stride, row.data());
        if (FAILED(hr)) return error = WicFailure("the picture is truncated or corrupt", hr), false;
        // Stopping early is the caller's choice, so the result is still true.
        if (!onRow(static_cast<std::int32_t>(y), row.data(), static_cast<std::int32_t>(width), components)) break;
    }
    return true;
}

}  // namespace orbivane
