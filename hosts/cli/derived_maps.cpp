#include "hosts/cli/derived_maps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "hosts/cli/band_threads.h"
#include "parallel/worker_pool.h"
#include "procgen/cube_face.h"
#include "procgen/map_projection.h"

namespace orbivane::cli {
namespace {

constexpr double kPi = 3.14159265358979323846;

MapDirection Minus(MapDirection a, MapDirection b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(MapDirection a, MapDirection b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
MapDirection Cross(MapDirection a, MapDirection b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
MapDirection Unit(MapDirection a) {
    const double length = std::sqrt(Dot(a, a));
    // A zero vector is returned unchanged instead of being divided by zero.
    return length > 0 ? MapDirection{a.x / length, a.y / length, a.z / length} : a;
}

// The result is not normalised here. TexelDirection does that itself, and CubeTexel divides by the
// largest component, so length does not matter to it.
MapDirection CubeDirection(int face, double s, double t) {
    const std::array<double, 3> r = CubeFaceAxes(face, s, t);
    return {r[0], r[1], r[2]};
}

struct FaceTexel {
    int face;
    std::int32_t x, y;
};

// OpenGL's cube lookup: the face and texel a direction falls in.
FaceTexel CubeTexel(MapDirection r, std::int32_t n) {
    const double ax = std::fabs(r.x), ay = std::fabs(r.y), az = std::fabs(r.z);
    int face;
    double sc, tc, ma;
    // The largest component picks the face; ties go to x, then y, so a direction on an edge still
    // has exactly one face.
    if (ax >= ay && ax >= az) {
        face = r.x > 0 ? 1 : 2, sc = r.x > 0 ? -r.z : r.z, tc = -r.y, ma = ax;
    } else if (ay >= az) {
        face = r.y > 0 ? 3 : 4, sc = r.x, tc = r.y > 0 ? r.z : -r.z, ma = ay;
    } else {
        face = r.z > 0 ? 5 : 6, sc = r.z > 0 ? r.x : -r.x, tc = -r.y, ma = az;
    }
    // Maps -1..1 to 0..n. The far edge, c = 1, would give n itself and is clamped to n - 1; with n
    // = 1024, c = 0 gives 512.
    const auto index = [n](double c) { return std::clamp(static_cast<std::int32_t>((c + 1) / 2 * n), 0, n - 1); };
    return {face, index(sc / ma), index(tc / ma)};
}

// The texel one step (dx, dy) from (x, y): across the date line or a pole on
// the equirectangular map (the texel itself past another cylindrical map's
// top or bottom), onto the next face at a cube face's edge.
[[gnu::always_inline]] inline FaceTexel Neighbour(int face, std::int32_t width, std::int32_t height, std::int32_t x,
                                                  std::int32_t y, int dx, int dy, MapProjection projection) {
    const std::int32_t nx = x + dx, ny = y + dy;
    if (face == 0) {
        if ((ny < 0 || ny >= height) && projection != MapProjection::Equirectangular) return {0, x, y};
        // One step at most past an edge: the column wraps without a division.
        const auto wrap = [width](std::int32_t c) { return c < 0 ? c + width : c >= width ? c - width : c; };
        if (ny < 0 || ny >= height) return {0, wrap(x + width / 2), y};  // over the pole
        return {0, wrap(nx), ny};
    }
    if (nx >= 0 && nx < width && ny >= 0 && ny < height) return {face, nx, ny};
    return CubeTexel(CubeDirection(face, (nx + 0.5) / width, (ny + 0.5) / height), width);
}

}  // namespace

bool TexelDirection(int face, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y, MapDirection& d,
                    MapProjection projection) {
    if (face != 0) {
        d = Unit(CubeDirection(face, (x + 0.5) / width, (y + 0.5) / height));
        return true;
    }
    if (projection == MapProjection::Equirectangular) {
        const double longitude = ((x + 0.5) / width - 0.5) * 2 * kPi, latitude = (0.5 - (y + 0.5) / height) * kPi;
        d = {std::sin(longitude) * std::cos(latitude), std::sin(latitude), std::cos(longitude) * std::cos(latitude)};
        return true;
    }
    // The projections' plane (x to the west in their frame, east here).
    const double u = (x + 0.5) / width * 2 - 1, v = (1 - (y + 0.5) / height * 2) * height / width;
    std::array<float, 3> r{};
    if (!ProjectionDirection(projection, u, v, r)) return false;
    d = Unit({-r[0], r[1], r[2]});
    return true;
}

bool NormalMapMeaningful(MapProjection projection) {
    return projection == MapProjection::Equirectangular || projection == MapProjection::Mercator ||
           projection == MapProjection::Peters;
}

double UnitSample(const HostImage& image, std::int32_t x, std::int32_t y, int plane) {
    const std::uint8_t* p = image.Sample(x, y, plane);
    if (image.depth == 8) return *p / 255.0;
    // Full scale at 16 bits is 32768, not 65535, so 16384 reads as 0.5. The copy through memcpy
    // avoids assuming that the sample is aligned.
    if (image.depth == 16) {
        std::uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v / 32768.0;
    }
    // Float samples are returned as stored, so they may lie outside 0 to 1.
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

namespace {
// std::lround of a value from 0 up (as its samples take it: 0 for not a
// number), without the library's call: its whole part, and one more from a
// half up (the part below 1 is exact).
long RoundFromZeroUp(double v) {
    if (!(v >= 0.0)) return 0;
    const auto whole = static_cast<long>(v);
    return whole + (v - static_cast<double>(whole) >= 0.5 ? 1 : 0);
}
}  // namespace

void PutUnitSample(HostImage& image, std::int32_t x, std::int32_t y, int plane, double value) {
    std::uint8_t* p = image.Sample(x, y, plane);
    const double v = std::clamp(value, 0.0, 1.0);
    if (image.depth == 8) {
        *p = static_cast<std::uint8_t>(RoundFromZeroUp(v * 255.0));
    } else if (image.depth == 16) {
        const auto s = static_cast<std::uint16_t>(RoundFromZeroUp(v * 32768.0));
        std::memcpy(p, &s, sizeof s);
    } else {
        const auto f = static_cast<float>(v);
        std::memcpy(p, &f, sizeof f);
    }
}

HostImage ImageLike(const HostImage& like, int channels, bool alpha) {
    HostImage image;
    image.width = like.width;
    image.height = like.height;
    image.depth = like.depth;
    image.colourChannels = channels;
    image.hasAlpha = alpha;
    // The buffer size is worked out from the image's own fields, so they are set first. Every
    // sample starts at zero.
    image.data.assign(image.RowBytes() * static_cast<std::size_t>(image.height), 0);
    return image;
}

HostImage GreyChannel(const HostImage& rgb) {
    HostImage grey = ImageLike(rgb, 1, rgb.hasAlpha);
    const std::size_t bytes = static_cast<std::size_t>(rgb.SampleBytes());
    for (std::int32_t y = 0; y < rgb.height; ++y)
        for (std::int32_t x = 0; x < rgb.width; ++x) {
            std::memcpy(grey.Sample(x, y, 0), rgb.Sample(x, y, 0), bytes);
            if (rgb.hasAlpha) std::memcpy(grey.Sample(x, y, 1), rgb.Sample(x, y, rgb.colourChannels), bytes);
        }
    return grey;
}

namespace {

// The texels of a face's rows, a row at a time as the rows about the one
// being worked on ask for them: each one's direction (false outside the
// projection's map) and its height. The equirectangular map's columns share
// their longitude's sine and cosine.
class RowTexels {
public:
    RowTexels(int face, const HostImage& relief, double scale, MapProjection projection)
        : face_(face), relief_(relief), scale_(scale), projection_(projection) {
        const auto width = static_cast<std::size_t>(relief.width);
        for (Row& row : rows_) row.directions.resize(width), row.inside.resize(width), row.heights.resize(width);
        if (face != 0 || projection != MapProjection::Equirectangular) return;
        sine_.resize(width), cosine_.resize(width);
        for (std::size_t x = 0; x < width; ++x) {
            const double longitude = ((static_cast<double>(x) + 0.5) / relief.width - 0.5) * 2 * kPi;
            sine_[x] = std::sin(longitude), cosine_[x] = std::cos(longitude);
        }
    }
    // Texel t's direction, t of any face.
    bool Direction(const FaceTexel& t, MapDirection& d) {
        if (t.face != face_) return TexelDirection(t.face, relief_.width, relief_.height, t.x, t.y, d, projection_);
        const Row& row = RowOf(t.y);
        d = row.directions[static_cast<std::size_t>(t.x)];
        return row.inside[static_cast<std::size_t>(t.x)] != 0;
    }
    // The height of texel t of this face.
    double Height(const FaceTexel& t) { return RowOf(t.y).heights[static_cast<std::size_t>(t.x)]; }

private:
    struct Row {
        std::int32_t y = -1;
        std::vector<MapDirection> directions;
        std::vector<char> inside;
        std::vector<double> heights;
    };
    const Row& RowOf(std::int32_t y) {
        Row& row = rows_[static_cast<std::size_t>(y % 3)];
        if (row.y == y) return row;
        row.y = y;
        const std::int32_t width = relief_.width, height = relief_.height;
        const double latitude = (0.5 - (y + 0.5) / height) * kPi;
        const double sine = sine_.empty() ? 0.0 : std::sin(latitude), cosine = sine_.empty() ? 0.0 : std::cos(latitude);
        for (std::int32_t x = 0; x < width; ++x) {
            const auto i = static_cast<std::size_t>(x);
            if (!sine_.empty()) {
                row.directions[i] = {sine_[i] * cosine, sine, cosine_[i] * cosine};
                row.inside[i] = 1;
            } else {
                row.inside[i] = TexelDirection(face_, width, height, x, y, row.directions[i], projection_);
            }
            row.heights[i] = scale_ * UnitSample(relief_, x, y, 0);
        }
        return row;
    }
    int face_;
    const HostImage& relief_;
    double scale_;
    MapProjection projection_;
    std::vector<double> sine_, cosine_;  // of the equirectangular map's longitudes
    Row rows_[3];
};

}  // namespace

std::vector<HostImage> NormalMaps(const std::vector<HostImage>& relief, double strengthPercent,
                                  MapProjection projection) {
    std::vector<HostImage> normals;
    if (relief.empty()) return normals;
    const bool cube = relief.size() == 6;
    const std::int32_t width = relief[0].width, height = relief[0].height;
    const double scale = strengthPercent / 100.0;  // radii per grey unit
    const auto heightAt = [&](const FaceTexel& t) {
        return scale * UnitSample(relief[static_cast<std::size_t>(cube ? t.face - 1 : 0)], t.x, t.y, 0);
    };
    for (const HostImage& face : relief) normals.push_back(ImageLike(face, 3, false));
    // Bands of rows of every face on every worker, a few per worker so that uneven ones even out.
    const int threads = WorkerCount(1 << 20, 0);
    const std::size_t bandsPerFace = std::clamp<std::size_t>(static_cast<std::size_t>(threads) * 3 / relief.size() + 1,
                                                             1, static_cast<std::size_t>(height));
    const bool ran = RunBands(bandsPerFace * relief.size(), threads, [&](std::size_t band) {
        const std::size_t f = band / bandsPerFace, part = band % bandsPerFace;
        const int face = cube ? static_cast<int>(f) + 1 : 0;
        HostImage& out = normals[f];
        RowTexels texels(face, relief[f], scale, projection);
        // A neighbour's height: kept with the face's rows, or read from another face.
        const auto heightOf = [&](const FaceTexel& t) { return t.face == face ? texels.Height(t) : heightAt(t); };
        const auto top = static_cast<std::int32_t>(static_cast<std::size_t>(height) * part / bandsPerFace);
        const auto bottom = static_cast<std::int32_t>(static_cast<std::size_t>(height) * (part + 1) / bandsPerFace);
        for (std::int32_t y = top; y < bottom; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                MapDirection d{};
                if (!texels.Direction({face, x, y}, d)) {
                    // Outside the map: flat.
                    PutUnitSample(out, x, y, 0, 0.5);
                    PutUnitSample(out, x, y, 1, 0.5);
                    PutUnitSample(out, x, y, 2, 1.0);
                    continue;
                }
                MapDirection east = Cross({0, 1, 0}, d);
                if (Dot(east, east) < 1e-12) east = {1, 0, 0};  // at a pole any east will do
                east = Unit(east);
                const MapDirection north = Cross(d, east);
                // Central differences along the texel grid, each a step on the
                // sphere between two neighbours; solved for the slope east and north.
                FaceTexel a0 = Neighbour(face, width, height, x, y, -1, 0, projection);
                FaceTexel a1 = Neighbour(face, width, height, x, y, 1, 0, projection);
                FaceTexel b0 = Neighbour(face, width, height, x, y, 0, -1, projection);
                FaceTexel b1 = Neighbour(face, width, height, x, y, 0, 1, projection);
                MapDirection da0{}, da1{}, db0{}, db1{};
                // A neighbour outside the map gives way to the texel itself.
                for (auto [t, dir] : {std::pair{&a0, &da0}, {&a1, &da1}, {&b0, &db0}, {&b1, &db1}})
                    if (!texels.Direction(*t, *dir)) *t = {face, x, y}, *dir = d;
                const MapDirection a = Minus(da1, da0);
                const MapDirection b = Minus(db1, db0);
                const double ae = Dot(a, east), an = Dot(a, north), be = Dot(b, east), bn = Dot(b, north);
                const double ha = heightOf(a1) - heightOf(a0), hb = heightOf(b1) - heightOf(b0);
                const double det = ae * bn - an * be;
                double ge = 0, gn = 0;
                if (std::fabs(det) > 1e-18) {
                    ge = (ha * bn - an * hb) / det;
                    gn = (ae * hb - ha * be) / det;
                }
                const MapDirection n = Unit({-ge, -gn, 1});
                PutUnitSample(out, x, y, 0, (n.x + 1) / 2);
                PutUnitSample(out, x, y, 1, (n.y + 1) / 2);
                PutUnitSample(out, x, y, 2, (n.z + 1) / 2);
            }
    });
    if (!ran) throw std::bad_alloc();
    return normals;
}

HostImage Roughness(const HostImage& oceanMask) {
    HostImage out = ImageLike(oceanMask, 1, oceanMask.hasAlpha);
    for (std::int32_t y = 0; y < out.height; ++y)
        for (std::int32_t x = 0; x < out.width; ++x) {
            const double land = UnitSample(oceanMask, x, y, 0);
            PutUnitSample(out, x, y, 0, kSeaRoughness + (kLandRoughness - kSeaRoughness) * land);
            if (oceanMask.hasAlpha) PutUnitSample(out, x, y, 1, UnitSample(oceanMask, x, y, oceanMask.colourChannels));
        }
    return out;
}

HostImage CloudShell(const HostImage& cloudDensity, const std::array<double, 3>& colour) {
    HostImage out = ImageLike(cloudDensity, 3, true);
    for (std::int32_t y = 0; y < out.height; ++y)
        for (std::int32_t x = 0; x < out.width; ++x) {
            // The colour is the same in every texel and is not multiplied by the density, which
            // goes into alpha alone.
            for (int c = 0; c < 3; ++c) PutUnitSample(out, x, y, c, colour[static_cast<std::size_t>(c)]);
            PutUnitSample(out, x, y, 3, UnitSample(cloudDensity, x, y, 0));
        }
    return out;
}

}  // namespace orbivane::cli
