// Windows only: the pictures the editor's window draws with GDI: a 32-bit
// top-down DIB section with a memory DC of its own (the back buffer, the
// preview, thumbnails), pictures resampled to a size, and the artwork cached
// at the window's scale and drawn with AlphaBlend.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace orbivane::editor {

// A 32-bit top-down DIB section selected into a memory DC of its own.
class DibSurface {
public:
    DibSurface() = default;
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;
    ~DibSurface() { Release(); }

    // Makes it width x height (its pixels undefined when the size changes);
    // false when the system has no memory for it (it is then empty).
    bool Resize(int width, int height);
    void Release();
    bool Empty() const { return bits_ == nullptr; }
    HDC Dc() const { return dc_; }
    HBITMAP Bitmap() const { return bitmap_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // 0xAARRGGBB rows; call GdiFlush() before reading what GDI drew.
    std::uint32_t* Pixels() const { return bits_; }
    std::uint32_t& At(int x, int y) const { return bits_[static_cast<std::size_t>(y) * width_ + x]; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    int width_ = 0, height_ = 0;
};

// Area-averaged resampling of 0xAARRGGBB pixels (premultiplied or opaque)
// from a source rectangle into the whole of a destination.
void ResamplePixels(const std::uint32_t* source, int sourceStride, int sourceWidth, int sourceHeight,
                    std::uint32_t* destination, int destinationStride, int width, int height);

// The artwork at the window's scale: each picture resampled once to its size
// in device pixels, kept as a DIB section and drawn with its alpha.
class PictureCache {
public:
    // Window pixels to device pixels; the cache empties when it changes.
    void SetScale(double scale);
    double Scale() const { return scale_; }
    // The picture of an artwork id at the scale, or (side > 0) resampled to a
    // square of that many device pixels; null for an id without one.
    const DibSurface* Picture(int id, int side = 0);
    // Draws it with its top-left at window point (x, y); false when there is none.
    bool Draw(HDC dc, int id, int x, int y, BYTE alpha = 255);

private:
    double scale_ = 1.0;
    std::map<std::pair<int, int>, std::unique_ptr<DibSurface>> pictures_;
};

// Window pixels to device pixels at a scale: lengths and points round.
inline int ToDevice(int v, double scale) { return static_cast<int>(v * scale + (v < 0 ? -0.5 : 0.5)); }

}  // namespace orbivane::editor
