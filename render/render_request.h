// What belongs to one render and not to the planet: the area and the
// selection it lies in, the view's zoom and pan, the output mode, the sample
// depth, the transparency treatment, the cloud image, and an animation frame's
// turn of the planet and drift of its clouds. The settings record
// holds the planet; a render reads it and never writes it, so nothing a view
// shows can reach another render through it.
#pragma once

#include <cstdint>

#include "base/rect32.h"
#include "procgen/cloud_image_input.h"
#include "settings/frame_parameters.h"
#include "settings/map_projections.h"
#include "settings/output_modes.h"

namespace orbivane {

struct RenderRequest {
    // The pixels to render, in the render's own pixels: image pixels at zoom 1,
    // the view's reduced pixels otherwise.
    Rect32 area{};
    // The selection's size in image pixels, which places and sizes the planet;
    // 0 x 0: the area's (a host-image render of the whole selection).
    std::int32_t selectionWidth = 0, selectionHeight = 0;
    // The view: image pixels per rendered pixel (1 for every final render) and
    // the pan in image pixels (0, 0 for every final render).
    std::int32_t zoom = 1;
    std::int32_t panX = 0, panY = 0;
    OutputMode mode = OutputMode::Normal;
    // A map set (MapSetValid), or 0: the modes one pass draws at once, each
    // into a finished-pixel plane of its own in ascending order of mode, each
    // pixel as the render of that mode alone gives it; `mode` is then the
    // set's first.
    MapSet mapSet = 0;
    std::int32_t bitsPerChannel = 8;    // 8, 16, or 32 for float
    bool editableTransparency = false;  // a layer whose transparency the filter may change
    CloudImageInput clouds;             // the real-clouds image; no image when none is loaded
    // An animation frame: the planet turned about its own axis by turnDegrees
    // (eastward: the surface moves to the right, north up), and its clouds
    // drifted by cloudDriftDegrees further, relative to the surface (the
    // storms move with them). 0 and 0 render the still planet.
    double turnDegrees = 0.0;
    double cloudDriftDegrees = 0.0;
    // A map render's projection: 0 the equirectangular map over the area; 1..6
    // one face of a cube map (+x, -x, +y, -y, +z, -z, as OpenGL's cube-map
    // faces), the area being the square face. A face draws with the detail of
    // the equirectangular map four faces wide, so faces and maps agree.
    std::int32_t cubeFace = 0;
    // A map render's projection (a MapProjection): 0 the equirectangular map
    // over the area, as every render that names none; another the
    // projection's map, its plane's u spanning the area's width and v the
    // same scale (procgen/map_projection.h). A cube face takes precedence.
    std::int32_t mapProjection = 0;
    // A map's graticule: lines of longitude and latitude every so many
    // degrees over a map mode's map (in any projection or cube face); 0 none.
    std::int32_t graticuleDegrees = 0;
    // Progress goes to the sink (PixelSink::Progress); a sink stops the render
    // by refusing a tile.
    bool reportProgress = false;
    // A small render (the editor's preview) whose tiles would be fewer than
    // the workers is cut into smaller tiles, so that every worker has some;
    // the pixels are the same either way.
    bool smallTilesForWorkers = false;
    // The surface of every pixel on the planet worked out, even where its
    // colour cannot show it (the night side of a lit render, a map of the air
    // alone), and every pixel of a globe finished, even those that nothing
    // reaches, which renders otherwise leave out: the pixels are the same
    // either way, as the tests that compare the two show.
    bool shadeUnseenSurface = false;
};

// The finished-pixel planes a render draws: one, or one per mode of its map set.
inline int OutputPlanesOf(const RenderRequest& r) {
    OutputMode modes[kOutputModeCount];
    return r.mapSet != 0 ? MapSetModes(r.mapSet, modes) : 1;
}

// The zoom a render uses: below 1 counts as 1.
inline std::int32_t EffectiveZoom(const RenderRequest& r) { return r.zoom > 1 ? r.zoom : 1; }

// The selection's size that places and sizes the planet.
inline std::int32_t SelectionWidth(const RenderRequest& r) {
    return r.selectionWidth > 0 ? r.selectionWidth : r.area.right - r.area.left;
}
inline std::int32_t SelectionHeight(const RenderRequest& r) {
    return r.selectionHeight > 0 ? r.selectionHeight : r.area.bottom - r.area.top;
}

// The cube face a render draws: 1..6 for a map mode asked for a face, else 0.
inline std::int32_t CubeFaceOf(const RenderRequest& r) {
    return UsesMapProjection(r.mode) && r.cubeFace >= 1 && r.cubeFace <= 6 ? r.cubeFace : 0;
}

// The graticule's spacing a render draws, in degrees: the request's for a map mode, else 0.
inline std::int32_t GraticuleOf(const RenderRequest& r) {
    return UsesMapProjection(r.mode) && r.graticuleDegrees > 0 && r.graticuleDegrees <= kMostGraticuleDegrees
               ? r.graticuleDegrees
               : 0;
}

// The projection a render draws: the request's for a map mode with no cube
// face, else the equirectangular map (which the globe modes never draw).
inline MapProjection MapProjectionOf(const RenderRequest& r) {
    const bool known = r.mapProjection > 0 && r.mapProjection < kMapProjectionCount;
    return known && UsesMapProjection(r.mode) && CubeFaceOf(r) == 0 ? static_cast<MapProjection>(r.mapProjection)
                                                                    : MapProjection::Equirectangular;
}

}  // namespace orbivane
