// The maps a 3D tool wants that no output mode draws, made from the ones that
// do: the tangent-space normal map from the relief, the roughness from the
// ocean mask, and the cloud shell from the cloud density. Each works on all the
// faces of a projection at once: one image for the equirectangular map, six
// for a cube (+x, -x, +y, -y, +z, -z, as OpenGL's cube maps), so a texel at a
// face's edge finds its neighbours on the next face.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/common/host_image.h"
#include "settings/map_projections.h"

namespace orbivane::cli {

using host::HostImage;

// A direction from the planet's centre, in the frame of the maps: +y the
// north pole, +z longitude 0 (the middle of the equirectangular map), +x
// longitude 90 degrees east; right-handed.
struct MapDirection {
    double x, y, z;
};

// Where texel (x, y) of face `face` (0 for the map in `projection`, 1..6 for
// the cube faces) of size width x height looks, through the texel's centre;
// false outside the projection's map.
bool TexelDirection(int face, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y, MapDirection& d,
                    MapProjection projection = MapProjection::Equirectangular);

// Whether a projection's normal map means what a 3D tool reads in one: its
// rows run east and its columns north everywhere (the cylindrical
// projections: equirectangular, mercator, peters), as on the cube's faces
// the tangent frame follows east and north.
bool NormalMapMeaningful(MapProjection projection);

// A sample of a map as 0..1 (8, 16 or 32-bit images) and its inverse.
double UnitSample(const HostImage& image, std::int32_t x, std::int32_t y, int plane);
void PutUnitSample(HostImage& image, std::int32_t x, std::int32_t y, int plane, double value);

// A blank image of the same size and depth as `like`, with `channels` colour
// channels and optionally transparency.
HostImage ImageLike(const HostImage& like, int channels, bool alpha);

// The first channel of a grey map drawn as three equal channels (and its
// transparency, where it has one).
HostImage GreyChannel(const HostImage& rgb);

// The normal map of a grey relief (0..1, flat where the sea is), in tangent
// space by OpenGL's convention: red +east, green +north, blue out of the
// surface, each stored as (n + 1) / 2. The relief's whole grey range stands for
// strengthPercent of the planet's radius. One image is a map in `projection`
// (one whose normal map is meaningful), six the cube's faces.
std::vector<HostImage> NormalMaps(const std::vector<HostImage>& relief, double strengthPercent,
                                  MapProjection projection = MapProjection::Equirectangular);

// Roughness as grey from the ocean mask (white where land or frozen sea is):
// open sea smooth (kSeaRoughness), land and ice rough (kLandRoughness), the
// mask's grey between them; transparent where the mask is.
inline constexpr double kSeaRoughness = 0.1, kLandRoughness = 0.9;
HostImage Roughness(const HostImage& oceanMask);

// The cloud shell: the clouds' colour (0..1 red, green, blue) everywhere, with
// the cloud density (grey 0..1) as its transparency.
HostImage CloudShell(const HostImage& cloudDensity, const std::array<double, 3>& colour);

}  // namespace orbivane::cli
