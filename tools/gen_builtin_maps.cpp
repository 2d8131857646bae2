// Generates the five built-in maps: a 512 x 512 full-moon disc (resource 151)
// and four 384 x 384 crater-relief patches (146, 148, 149, 150). Everything
// comes from fixed seeds, so every build produces the same bytes.
//
//   gen_builtin_maps --source OUT.cpp     the maps as C++ arrays for the module
//   gen_builtin_maps --png DIR            the maps as PNG files, for looking at
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- deterministic randomness ---------------------------------------------

struct Random {
    // An xorshift state must not be zero, or Next would return zero for good.
    std::uint64_t state;
    // The added 1 gives seed 0 a usable state too.
    explicit Random(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // Each call advances the one shared stream, so adding, dropping or reordering a draw changes
    // everything drawn after it and therefore the generated bytes.
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state >> 11);
    }
    // Uses 24 bits over 2^24, so the result can be 0 but stays below 1. Callers rely on that for
    // array bounds and for powers of 1 - Unit() * k.
    double Unit() { return (Next() & 0xFFFFFF) / 16777216.0; }
    double Range(double a, double b) { return a + (b - a) * Unit(); }
};

// Depends on its arguments alone, so noise is the same whatever order the pixels are visited in.
// The arithmetic is unsigned because it is meant to wrap.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Maps the low 16 bits to -1..1, both ends included: 65535 / 32767.5 - 1 = 1.
double Lattice(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    return (Hash(x, y, seed) & 0xFFFF) / 32767.5 - 1.0;
}

double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Blends the four surrounding lattice values, so the result stays within -1..1. Floor rather than
// truncation keeps cells continuous below zero: x = -0.25 lies in cell -1 at fraction 0.75.
double ValueNoise(double x, double y, std::uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
    const double tx = Smooth(x - fx), ty = Smooth(y - fy);
    const double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Amplitudes halve from 0.5, so the sum stays inside -1..1; four octaves reach at most 0.9375. A
// separate seed for each octave keeps the layers from repeating one another.
double Fbm(double x, double y, int octaves, std::uint32_t seed) {
    double sum = 0.0, amplitude = 0.5;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * ValueNoise(x, y, seed + static_cast<std::uint32_t>(i) * 101u);
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum;
}

// The edges may be given in falling order to get a falling ramp: SmoothStep(190, 120, 155) has t =
// -35 / -70 = 0.5 and returns 0.5. Equal edges would divide by zero.
double SmoothStep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// ---- the moon ---------------------------------------------------------------

struct Vec3 {
    double x, y, z;
};
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not have zero length.
Vec3 Normalised(Vec3 v) {
    const double l = std::sqrt(Dot(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

// Keeps only points inside the unit ball, which makes the directions uniform; points of the cube's
// corners would crowd the diagonals. The test is on the squared length, so 0.01 excludes lengths
// up to 0.1. Directions facing away are mirrored to the visible side.
Vec3 RandomFacing(Random& r) {
    for (;;) {
        // Braces guarantee that the three draws happen left to right; as function arguments their
        // order would be up to the compiler.
        const Vec3 v{r.Range(-1, 1), r.Range(-1, 1), r.Range(-1, 1)};
        const double l = Dot(v, v);
        if (l > 0.01 && l <= 1.0) {
            Vec3 n = Normalised(v);
            if (n.z < 0) n.z = -n.z;
            return n;
        }
    }
}

struct Crater {
    Vec3 centre;
    double radius;      // angular radius
    double brightness;  // albedo of the fresh rim and ejecta
    int rays;           // ray count, 0 for none
    double rayAngles[16];
};

// Radial height profile of a crater at d = distance / radius: bowl, raised rim, ejecta.
double CraterProfile(double d) {
    // Sample heights: about -0.8 at the centre, 0.30 at d = 1 and about 0.004 at d = 2.
    if (d < 1.0) return (d * d - 1.0) * 0.8 + 0.25 * std::exp(-(d - 1.0) * (d - 1.0) / 0.02);
    return 0.25 * std::exp(-(d - 1.0) * (d - 1.0) / 0.02) + 0.05 * std::exp(-(d - 1.0) * 2.5);
}

// Works in two passes: the first computes brightness as doubles for the disc, the second converts
// to bytes and fills the surroundings from the disc's edge, which needs the first to be complete.
std::vector<std::uint8_t> MakeMoon() {
    constexpr int size = 512;
    constexpr double centre = 256.0;
    constexpr double radius = 250.0;
    Random random(151);

    struct Mare {
        Vec3 centre;
        double radius;
    };
    // Dark plains, crowded on the upper left half like the familiar near side.
    std::vector<Mare> maria;
    // Columns are x and y on the disc, with y growing downwards, and the angular radius in
    // radians.
    const double mareSpots[][3] = {{-0.35, -0.35, 0.33}, {-0.05, -0.45, 0.22}, {0.25, -0.3, 0.2}, {0.45, -0.05, 0.16},
                                   {-0.55, 0.05, 0.3},   {-0.25, 0.2, 0.22},   {0.1, 0.05, 0.14}, {0.35, 0.3, 0.12},
                                   {-0.7, -0.2, 0.18},   {0.6, -0.4, 0.1}};
    for (const auto& m : mareSpots) {
        // Lifts the spot onto the front of the sphere: (-0.35, -0.35) gets z = sqrt(0.755), about
        // 0.87. The 0.05 floor guards the root for spots near or beyond the rim; none listed here
        // needs it.
        maria.push_back({Normalised({m[0], m[1], std::sqrt(std::max(0.05, 1.0 - m[0] * m[0] - m[1] * m[1]))}), m[2]});
    }

    std::vector<Crater> craters;
    for (int i = 0; i < 650; ++i) {
        Crater c{};
        c.centre = RandomFacing(random);
        // Power law: many small craters, few large ones.
        c.radius = 0.006 * std::pow(1.0 - random.Unit() * 0.995, -0.62);
        // The formula runs from 0.006 to just over 0.16, with a median near 0.009, so the cap only
        // trims the extreme end.
        c.radius = std::min(c.radius, 0.16);
        c.brightness = random.Range(0.0, 0.18);
        c.rays = 0;
        craters.push_back(c);
    }
    // Young craters with ray systems.
    const double young[][3] = {{-0.1, 0.62, 0.03}, {-0.3, -0.05, 0.035}, {-0.62, -0.1, 0.022}, {0.5, 0.5, 0.02}};
    for (const auto& y : young) {
        Crater c{};
        c.centre = Normalised({y[0], y[1], std::sqrt(1.0 - y[0] * y[0] - y[1] * y[1])});
        c.radius = y[2];
        c.brightness = 0.35;
        // Gives 10 to 15 rays, which fits the 16 entries of rayAngles.
        c.rays = 10 + static_cast<int>(random.Unit() * 6);
        for (int k = 0; k < c.rays; ++k) c.rayAngles[k] = random.Range(0, 2 * kPi);
        craters.push_back(c);
    }

    // -1 marks pixels outside the disc; the second pass takes a negative value as the mark.
    std::vector<double> value(size * size, -1.0);
    const double lightX = -0.35, lightY = -0.25;  // a low shading term so the relief reads
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Half a pixel is added to sample at pixel centres, and the disc becomes the unit
            // circle.
            const double nx = (x + 0.5 - centre) / radius;
            const double ny = (y + 0.5 - centre) / radius;
            const double r2 = nx * nx + ny * ny;
            if (r2 >= 1.0) continue;
            const double mu = std::sqrt(1.0 - r2);
            const Vec3 p{nx, ny, mu};
            // Longitude and latitude on the sphere, so the noise patterns are foreshortened
            // towards the limb as the surface is.
            const double u = std::atan2(p.x, p.z), v = std::asin(p.y);

            double highland = 0.66 + 0.08 * Fbm(u * 6, v * 6, 6, 11) + 0.05 * Fbm(u * 30, v * 30, 3, 12);
            double mare = 0.0;
            for (const Mare& m : maria) {
                const double d = std::acos(std::clamp(Dot(p, m.centre), -1.0, 1.0));
                // Noise moves the shoreline by up to about 0.084 radians. The radius also shifts
                // the noise position, so maria of different sizes get different outlines.
                const double edge = m.radius + 0.09 * Fbm(u * 9 + m.radius * 10, v * 9, 4, 21);
                // Falls from 1 inside to 0 outside across 0.06 radians. Taking the maximum keeps
                // overlapping maria from darkening the ground twice.
                mare = std::max(mare, SmoothStep(edge + 0.03, edge - 0.03, d));
            }
            const double mareAlbedo = 0.34 + 0.04 * Fbm(u * 14, v * 14, 4, 31);
            double albedo = highland + (mareAlbedo - highland) * mare;

            double shade = 0.0;
            for (const Crater& c : craters) {
                const double cosine = Dot(p, c.centre);
                // A larger angle has a smaller cosine, so this skips distant craters without
                // calling acos. The reach is 2.2 radii, or 12 with rays: a rayed crater of radius
                // 0.03 is considered out to 0.36 radians.
                if (cosine < std::cos(std::min(kPi, c.radius * (c.rays ? 12.0 : 2.2)))) continue;
                const double dist = std::acos(std::clamp(cosine, -1.0, 1.0));
                const double d = dist / c.radius;
                if (d < 2.2) {
                    const double ring = std::exp(-(d - 1.0) * (d - 1.0) / 0.03);
                    // Brightens a ring centred on the rim, at half strength inside it and up to 30
                    // percent weaker on a mare.
                    albedo += c.brightness * (d < 1.0 ? 0.5 : 1.0) * ring * (1.0 - mare * 0.3);
                    if (d < 1.0) albedo -= 0.05 * (1.0 - d) * (c.radius > 0.04 ? 1.0 : 0.3);
                    // Slope of the profile, towards or away from the light.
                    const double h0 = CraterProfile(d);
                    const double h1 = CraterProfile(d + 0.02);
                    const double slope = (h1 - h0) / 0.02;
                    const double dx = p.x - c.centre.x, dy = p.y - c.centre.y;
                    // The small term avoids dividing zero by zero at the crater's exact centre.
                    const double l = std::sqrt(dx * dx + dy * dy) + 1e-9;
                    // Ground rising along (lightX, lightY) gets brighter and ground falling along
                    // it darker.
                    shade += slope * (dx / l * lightX + dy / l * lightY) * 0.08;
                }
                if (c.rays) {
                    // Together with the centre direction, e1 and e2 form a right-angled frame,
                    // giving a compass angle around the crater. A centre with x and z both zero
                    // would have no e1.
                    const Vec3 e1 = Normalised({c.centre.z, 0, -c.centre.x});
                    const Vec3 e2{c.centre.y * e1.z - c.centre.z * e1.y, c.centre.z * e1.x - c.centre.x * e1.z,
                                  c.centre.x * e1.y - c.centre.y * e1.x};
                    const double angle = std::atan2(Dot(p, e2), Dot(p, e1));
                    double ray = 0.0;
                    for (int k = 0; k < c.rays; ++k) {
                        // Wraps the difference into -pi..pi so that a ray is unbroken where atan2
                        // jumps. An angle of -0.1 and a ray at 6.2 differ by -6.3, which becomes
                        // about -0.017.
                        double da = std::remainder(angle - c.rayAngles[k], 2 * kPi);
                        // The index gives rays three widths in turn, and the maximum keeps close
                        // rays from adding up.
                        ray = std::max(ray, std::exp(-da * da / (0.0025 + 0.002 * (k % 3))));
                    }
                    // Rays appear between 0.8 and 1.3 radii and vanish at 12. That limit matches
                    // the early skip above, so the two must change together or the rays end in a
                    // hard edge.
                    const double fade = SmoothStep(12.0, 1.2, d) * SmoothStep(0.8, 1.3, d);
                    albedo += 0.22 * ray * fade * (0.7 + 0.3 * ValueNoise(d * 3, angle * 8, 41));
                }
            }
            // Limb darkening: full brightness at the centre, where mu is 1, falling towards 0.42
            // at the edge.
            const double limb = 0.42 + 0.58 * std::pow(mu, 0.55);
            value[static_cast<std::size_t>(y * size + x)] = (albedo + shade) * limb;
        }
    }
    std::vector<std::uint8_t> out(size * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double v = value[static_cast<std::size_t>(y * size + x)];
            if (v < 0.0) {
                // Outside the disc: the edge pixel on the same radius, smeared outward.
                const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
                const double l = std::sqrt(dx * dx + dy * dy);
                // Stepping 1.5 pixels inwards keeps the truncated position inside the disc: its
                // pixel centre is at most about 249.2 from the middle, below 250. For x = 0, y =
                // 255 the source pixel is (7, 255).
                int ex = static_cast<int>(centre + dx / l * (radius - 1.5));
                int ey = static_cast<int>(centre + dy / l * (radius - 1.5));
                v = value[static_cast<std::size_t>(ey * size + ex)];
                if (v < 0.0) v = 0.3;
            }
            // Clamping comes before the cast because converting an out-of-range double is
            // undefined. A brightness of 0.6 becomes 160.65 and is stored as 160.
            out[static_cast<std::size_t>(y * size + x)] =
                static_cast<std::uint8_t>(std::clamp(v * 255.0 * 1.05, 0.0, 255.0));
        }
    }
    return out;
}

// ---- crater-relief patches ----------------------------------------------------

std::vector<std::uint8_t> MakePatch(std::uint32_t seed, bool grooves) {
    constexpr int size = 384;
    constexpr double centre = 192.0;
    Random random(seed);
    struct Bowl {
        double x, y, r, depth;
    };
    std::vector<Bowl> bowls;
    const int count = grooves ? 14 : 40;
    for (int i = 0; i < count; ++i) {
        const double a = random.Range(0, 2 * kPi);
        // The square root spreads bowls evenly by area; without it they would crowd the centre. A
        // draw of 0.25 lands 75 pixels out, half of the maximum.
        const double d = std::sqrt(random.Unit()) * 150.0;
        // Radii run from 5 to about 58, mostly small, so the cap of 70 below is not reached with
        // these constants.
        const double r = 5.0 * std::pow(1.0 - random.Unit() * 0.97, -0.7);
        bowls.push_back(
            {centre + std::cos(a) * d, centre + std::sin(a) * d, std::min(r, 70.0), random.Range(0.6, 1.0)});
    }
    // The groove draws follow the bowl draws, so they leave the bowls' positions alone. They are
    // made for plain patches too, which do not use them.
    const double grooveAngle = random.Range(0.3, 0.7);
    const double gx = std::cos(grooveAngle), gy = std::sin(grooveAngle);
    std::vector<double> offsets;
    // Nine offsets at a spacing of 32, from -130 to 126. A shift of at most 8 either way keeps
    // neighbours at least 16 pixels apart.
    for (int i = 0; i < 9; ++i) offsets.push_back(-130.0 + i * 32.0 + random.Range(-8, 8));

    std::vector<double> h(size * size);
    std::vector<double> window(size * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double height = 0.0;
            for (const Bowl& b : bowls) {
                // The profile has dropped to about 0.0003 by three radii, so cutting it off there
                // leaves no visible step.
                const double d = std::hypot(px - b.x, py - b.y) / b.r;
                if (d < 3.0) height += b.depth * CraterProfile(d);
            }
            // Ridges: folded noise.
            const double ridge = 1.0 - std::fabs(Fbm(px / 45.0, py / 45.0, 4, seed + 7));
            height += 0.35 * ridge * ridge + 0.12 * Fbm(px / 9.0, py / 9.0, 3, seed + 9);
            if (grooves) {
                // Coordinates turned to the groove direction: across selects the groove, along
                // fades out its ends between 90 and 180 pixels from the centre.
                const double across = (px - centre) * -gy + (py - centre) * gx;
                const double along = (px - centre) * gx + (py - centre) * gy;
                const double taper = SmoothStep(180.0, 90.0, std::fabs(along));
                for (double o : offsets) {
                    // The width wanders between 2 and 5 pixels along the groove.
                    const double w = 3.5 + 1.5 * ValueNoise(along / 40.0, o, seed + 13);
                    height -= 0.9 * taper * std::exp(-(across - o) * (across - o) / (w * w));
                    // A raised lip on one side only, 1.6 widths from the groove's middle.
                    height += 0.25 * taper * std::exp(-(across - o - 1.6 * w) * (across - o - 1.6 * w) / (w * w));
                }
            }
            const double r = std::hypot(px - centre, py - centre);
            h[static_cast<std::size_t>(y * size + x)] = height;
            // The window is 1 within 120 pixels of the centre and 0 from 190 outwards. The border
            // lies about 192 away, so border pixels come out as exactly 128.
            window[static_cast<std::size_t>(y * size + x)] = SmoothStep(190.0, 120.0, r);
        }
    }
    // Scale and shift so the patch averages 129 and fades to 128 at the border.
    constexpr double scale = 60.0;
    double weighted = 0.0, windowSum = 0.0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        weighted += window[i] * scale * h[i];
        windowSum += window[i];
    }
    const double target = 1.0 * static_cast<double>(h.size());
    // Summing 128 + window * (scale * h - shift) over N pixels gives 128 * N + weighted - shift *
    // windowSum. Setting the last two terms equal to the target of 1.0 * N and solving for shift
    // yields a mean of 129.
    const double shift = (weighted - target) / windowSum;
    std::vector<std::uint8_t> out(h.size());
    double mean = 0.0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const double v = 128.0 + window[i] * (scale * h[i] - shift);
        // Rounding and clipping can move the average off 129, so the mean is taken again from the
        // stored bytes.
        out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0l, 255l));
        mean += out[i];
    }
    mean /= static_cast<double>(h.size());
    // A patch out of range stops the program with an error. The maps are made before main opens an
    // output file, so an earlier output stays as it was.
    if (mean < 128.1 || mean > 130.0) {
        std::fprintf(stderr, "gen_builtin_maps: patch %u averages %.3f, outside 128.1..130.0\n", seed, mean);
        std::exit(1);
    }
    return out;
}

// Holds size * size grey bytes, row by row from the top.
struct Map {
    int id;
    int size;
    std::vector<std::uint8_t> bytes;
};

// The size given here must equal the constant inside the generator, as WritePng computes row
// positions from it. Ids must be distinct: they become array names and case labels in the
// generated source.
std::vector<Map> MakeMaps() {
    return {{151, 512, MakeMoon()},
            {146, 384, MakePatch(146, false)},
            {148, 384, MakePatch(148, false)},
            {149, 384, MakePatch(149, false)},
            {150, 384, MakePatch(150, true)}};
}

// Writes to a temporary file beside the target and renames it at the end, so a run that stops
// halfway does not leave a truncated source under the real name.
bool WriteSource(const std::vector<Map>& maps, const char* path) {
    const std::string temporary = std::string(path) + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "// Generated by tools/gen_builtin_maps.cpp at build time.\n");
    std::fprintf(f, "#include \"procgen/built_in_map_data.h\"\n\nnamespace orbivane {\nnamespace {\n");
    for (const Map& m : maps) {
        std::fprintf(f, "const std::uint8_t kMap%d[%zu] = {\n", m.id, m.bytes.size());
        for (std::size_t i = 0; i < m.bytes.size(); ++i)
            std::fprintf(f, "%u,%s", m.bytes[i], (i % 32 == 31) ? "\n" : "");
        std::fprintf(f, "};\n");
    }
    // The generated lookup returns a pointer to a static array and stores its length through size;
    // an unknown id gives null and 0.
    std::fprintf(f, "}  // namespace\n\nconst std::uint8_t* BuiltInMapData(int id, std::size_t* size) {\n");
    std::fprintf(f, "    switch (id) {\n");
    for (const Map& m : maps)
        std::fprintf(f, "        case %d: *size = sizeof kMap%d; return kMap%d;\n", m.id, m.id, m.id);
    std::fprintf(f, "        default: *size = 0; return nullptr;\n    }\n}\n\n}  // namespace orbivane\n");
    // Buffered text may only reach the disk on closing, so a failed close must prevent the rename.
    const bool ok = std::fclose(f) == 0;
    return ok && std::rename(temporary.c_str(), path) == 0;
}

bool WritePng(const Map& m, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, where the structures and the file are
    // released. It must come before the writing calls it covers.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(m.size), static_cast<png_uint_32>(m.size), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < m.size; ++y) png_write_row(png, m.bytes.data() + static_cast<std::size_t>(y * m.size));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--source") != 0 && std::strcmp(argv[1], "--png") != 0)) {
        std::fprintf(stderr, "usage: gen_builtin_maps --source OUT.cpp | --png DIR\n");
        return 2;
    }
    const std::vector<Map> maps = MakeMaps();
    if (std::strcmp(argv[1], "--source") == 0) {
        if (!WriteSource(maps, argv[2])) {
            std::fprintf(stderr, "gen_builtin_maps: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    // Stops at the first failure, leaving the files already written. The path of each finished
    // file goes to standard output.
    for (const Map& m : maps) {
        const std::string path = std::string(argv[2]) + "/builtin_map_" + std::to_string(m.id) + ".png";
        if (!WritePng(m, path)) {
            std::fprintf(stderr, "gen_builtin_maps: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
