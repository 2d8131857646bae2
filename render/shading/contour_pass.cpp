/*
 * Each pixel is taken with its left, upper and upper-left neighbours as the corners of a square,
 * whose heights are sorted into bands. Where the bands differ, one level is traced through the
 * square and its length is shared out as ink among the four pixels. Surface heights must already
 * be in the cells, including the row above and the column left of the tile.
 */
#include "render/shading/contour_pass.h"
#include "procgen/exact_math.h"

#include <algorithm>
#include <cmath>

#include "procgen/float_to_int.h"

namespace orbivane {

int ContourBand(float height, float seaLevelShift) {
    if (height == -2.0f) return 0;
    // Truncation goes toward zero, so negative values are first lowered by 1: v = -0.5 gives band
    // -1 instead of sharing band 0 with v = 0.5.
    const float v = (height - seaLevelShift) / 0.03f;
    // A sea level far beyond the slider's range puts every band outside int's range: truncated as the processor does.
    return v >= 0.0f ? TruncateToInt32(v) : TruncateToInt32(v - 1.0f);
}

namespace {

struct Point2 {
    float x, y;
};

// Where the level crosses the edge from corner value p (at pa) to q (at pb).
Point2 Crossing(float p, float q, Point2 pa, Point2 pb, float level) {
    // Equal corners would divide by zero. ContourPass also calls this for edges the level does not
    // cross, where t may fall outside 0..1, but draws only between crossed ones.
    const float t = q != p ? (level - p) / (q - p) : 0.5f;
    return {pa.x + t * (pb.x - pa.x), pa.y + t * (pb.y - pa.y)};
}

}  // namespace

void ContourPass(CellBuffer& cells, const Rect32& tile, float seaLevelShift) {
    // Ink is accumulated with +=, and reaches one row and column before the tile, so the whole
    // buffer starts at zero.
    for (std::int32_t i = 0; i < cells.width * cells.height; ++i)
        cells.cells[static_cast<std::size_t>(i)].v[kContourInk] = 0.0f;
    const Point2 pa{0, 0}, pb{1, 0}, pc{0, 1}, pd{1, 1};
    for (std::int32_t y = tile.top; y <= tile.bottom; ++y) {
        for (std::int32_t x = tile.left; x <= tile.right; ++x) {
            const float a = cells.Read(x - 1, y - 1, kSurfaceHeight);
            const float b = cells.Read(x, y - 1, kSurfaceHeight);
            const float c = cells.Read(x - 1, y, kSurfaceHeight);
            const float d = cells.Read(x, y, kSurfaceHeight);
            const int bands[4] = {ContourBand(a, seaLevelShift), ContourBand(b, seaLevelShift),
                                  ContourBand(c, seaLevelShift), ContourBand(d, seaLevelShift)};
            const int lowest = *std::min_element(bands, bands + 4);
            const int highest = *std::max_element(bands, bands + 4);
            cells.Write(x, y, kContourBand, static_cast<float>(lowest));
            if (highest == lowest) continue;

            // The lower edge of the highest band; a square spanning several bands still gets only
            // this one line.
            const float level = static_cast<float>(highest) * 0.03f + seaLevelShift;
            int k = (a >= level ? 1 : 0) | (b >= level ? 2 : 0) | (c >= level ? 4 : 0) | (d >= level ? 8 : 0);
            // With no shift, heights -0.03 and -0.01 lie in bands -2 and -1, yet both are >= the
            // level -0.03; the strict test separates them.
            if (k == 15) k = (a > level ? 1 : 0) | (b > level ? 2 : 0) | (c > level ? 4 : 0) | (d > level ? 8 : 0);
            const Point2 top = Crossing(a, b, pa, pb, level);
            const Point2 bottom = Crossing(c, d, pc, pd, level);
            const Point2 left = Crossing(a, c, pa, pc, level);
            const Point2 right = Crossing(b, d, pb, pd, level);
            Point2 segments[2][2];
            int count = 0;
            const auto add = [&](Point2 p, Point2 q) {
                segments[count][0] = p;
                segments[count][1] = q;
                ++count;
            };
            // Swapping high and low corners leaves the same edges crossed, so k = 14 is drawn as
            // 1.
            switch (k < 8 ? k : 15 - k) {
                case 1: add(top, left); break;
                case 2: add(top, right); break;
                case 3: add(left, right); break;
                case 4: add(left, bottom); break;
                case 5: add(top, bottom); break;
                case 6:
                    // Masks 6 and 9 both fold to 6 but cut off opposite corners: in each, the two
                    // low corners are isolated and the high ones stay joined.
                    if (k == 6) {
                        add(top, left);
                        add(right, bottom);
                    } else {  // 9
                        add(top, right);
                        add(left, bottom);
                    }
                    break;
                case 7: add(right, bottom); break;
                default: break;
            }
            for (int i = 0; i < count; ++i) {
                const Point2 p = segments[i][0], q = segments[i][1];
                // The midpoint's bilinear weights add up to 1, so the four shares total the
                // segment's length. From (0.5, 0) to (0, 0.5), w is about 0.707 and the upper-left
                // pixel gets 0.75 * 0.75 of it.
                const float w = exact::HypotF(q.x - p.x, q.y - p.y);
                const float mx = 0.5f * (p.x + q.x), my = 0.5f * (p.y + q.y);
                const auto splat = [&](std::int32_t cx, std::int32_t cy, float amount) {
                    if (PixelCell* cell = cells.At(cx, cy)) cell->v[kContourInk] += amount;
                };
                splat(x - 1, y - 1, w * (1 - mx) * (1 - my));
                splat(x, y - 1, w * mx * (1 - my));
                splat(x - 1, y, w * (1 - mx) * my);
                splat(x, y, w * mx * my);
            }
            // The line's ink also falls on pixels visited earlier, so two of them take this
            // square's lower band; later squares may overwrite it, which makes the scan order
            // matter.
            if (count > 0) {
                const float band = cells.Read(x, y, kContourBand);
                cells.Write(x - 1, y, kContourBand, band);
                cells.Write(x - 1, y - 1, kContourBand, band);
            }
        }
    }
}

}  // namespace orbivane
