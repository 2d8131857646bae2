#include "render/shading/craters.h"

#include <algorithm>
#include <cmath>

#include "procgen/exact_math.h"
#include "procgen/image_sampler.h"
#include "render/shading/crater_spots.h"

namespace orbivane {

namespace {

inline float CraterTermOf(const TileShading& s, int j, float sample) {
    return (sample - 128.0f) * s.tables->craterTexture * s.tables->craters[j].radius;
}

// Crater record j's term at p: its patch sampled where p lies inside the
// record's square; false (no term) outside it.
inline bool CraterTerm(const TileShading& s, int j, Vec3f p, float lnView, float& term) {
    CraterSpot spot;
    if (!FindCraterSpot(s, j, p, lnView, spot)) return false;
    const Grey8Pyramid& pyramid = s.context->craterPyramids[spot.patch];
    const float sample = pyramid.ready ? SampleGrey8Pyramid(pyramid, spot.level, spot.fraction, spot.u, spot.v)
                                       : SampleFilteredChannel(s.context->craterPatches[spot.patch], spot.level,
                                                               spot.fraction, spot.u, spot.v);
    term = CraterTermOf(s, j, sample);
    return true;
}

// Crater terms waiting for their patch reads, in the order they are summed.
class CraterTerms {
public:
    CraterTerms(const TileShading& s, float* out) : s_(s), out_(out) {}
    ~CraterTerms() { Flush(); }

    // Room for `records` more terms.
    void MakeRoom(int records) {
        if (reads_.count + 2 * records > Grey8Reads::kSize || count_ + records > kMostTerms) Flush();
    }

    // Record j's term for point i, read at spot.
    void Add(int i, int j, const CraterSpot& spot) {
        const Grey8Pyramid& pyramid = s_.context->craterPyramids[spot.patch];
        Term& t = terms_[count_++];
        t.point = i;
        t.record = j;
        t.fraction = t.sample = 0.0f;
        if (!pyramid.ready) {
            t.read = -1;
            t.sample =
                SampleFilteredChannel(s_.context->craterPatches[spot.patch], spot.level, spot.fraction, spot.u, spot.v);
            return;
        }
        // SampleGrey8Pyramid's steps, its reads left for the lanes.
        int level = spot.level;
        float fraction = spot.fraction;
        if (level > pyramid.coarsestLevel - 1) level = pyramid.coarsestLevel - 1;
        if (level < 0) level = 0;
        if (pyramid.coarsestLevel == 0) fraction = 0.0f;
        const Grey8Pyramid::Level& l = pyramid.levels[level];
        t.read = reads_.Add(l, l.widthf * spot.u - 0.5f, l.heightf * spot.v - 0.5f);
        t.fraction = fraction;
        if (fraction != 0.0f) {
            const Grey8Pyramid::Level& l1 = pyramid.levels[level + 1];
            reads_.Add(l1, l1.widthf * spot.u - 0.5f, l1.heightf * spot.v - 0.5f);
        }
    }

    // Reads every waiting patch value and sums the terms into their points.
    void Flush() {
        if (reads_.count > 0) FilterGrey8Reads(s_.context->craterPyramidStorage, *FirstReady(), reads_);
        for (int k = 0; k < count_; ++k) {
            const Term& t = terms_[k];
            float sample = t.sample;
            if (t.read >= 0) {
                sample = reads_.value[t.read];
                if (t.fraction != 0.0f) sample = sample + (reads_.value[t.read + 1] - sample) * t.fraction;
            }
            out_[t.point] += CraterTermOf(s_, t.record, sample);
        }
        count_ = 0;
        reads_.count = 0;
    }

private:
    static constexpr int kMostTerms = Grey8Reads::kSize;
    struct Term {
        int point, record;
        int read;  // the first read, or -1 when sample holds the value
        float fraction, sample;
    };
    const Grey8Pyramid* FirstReady() const {
        for (const Grey8Pyramid& p : s_.context->craterPyramids)
            if (p.ready) return &p;
        return nullptr;
    }

    const TileShading& s_;
    float* out_;
    Grey8Reads reads_;
    Term terms_[kMostTerms];
    int count_ = 0;
};

constexpr int kCraterRun = CraterSpotRun::kSize;
constexpr int kMostCulledCraters = 128;

}  // namespace

namespace {

float CraterReliefAt(const TileShading& s, Vec3f p, float lnView) {
    const int count = s.context->cratersPlaced - 1;
    float sum = 0.0f;
    for (int j = 0; j < count; ++j) {
        float term;
        if (CraterTerm(s, j, p, lnView, term)) sum += term;
    }
    return sum;
}

}  // namespace

float CraterRelief(const TileShading& s, Vec3f p, float viewCos) { return CraterReliefAt(s, p, exact::LogF(viewCos)); }

void CraterReliefSpan(const TileShading& s, const Vec3f* p, const float* lnView, int count, float* out) {
    const int craters = s.context->cratersPlaced - 1;
    if (count <= 0) return;
    if (craters > kMostCulledCraters) {
        for (int i = 0; i < count; ++i) out[i] = CraterReliefAt(s, p[i], lnView[i]);
        return;
    }
    // For a run of nearby points, only the records that can reach one of them:
    // a point within distance R of the run's first point m has centre . p
    // within |centre| R of centre . m, so a record whose |centre . m| (or
    // |pole . m|) exceeds its radius by more than that (with room for
    // rounding) reaches none of them. The terms of the rest are summed in
    // record order, as one point at a time sums them, once their patch reads
    // are done in vector lanes.
    CraterTerms terms(s, out);
    int near[kMostCulledCraters];
    float centreLength[kMostCulledCraters], poleLength[kMostCulledCraters];
    for (int j = 0; j < craters; ++j) {
        const CraterRecord& c = s.tables->craters[j];
        const Vec3f centre{c.centre[0], c.centre[1], c.centre[2]}, pole{c.pole[0], c.pole[1], c.pole[2]};
        centreLength[j] = std::sqrt(Dot(centre, centre));
        poleLength[j] = std::sqrt(Dot(pole, pole));
    }
    // The records of `from` that can reach a point within distance reach of
    // m's, in their order.
    const auto cull = [&](const int* from, int records, const Vec3f* m, int points, int* to) {
        const float reach = ReachFromFirst(m, points);
        int kept = 0;
        for (int r = 0; r < records; ++r) {
            const int j = from[r];
            const CraterRecord& c = s.tables->craters[j];
            const Vec3f centre{c.centre[0], c.centre[1], c.centre[2]}, pole{c.pole[0], c.pole[1], c.pole[2]};
            if (std::fabs(Dot(centre, m[0])) - centreLength[j] * reach >= c.radius) continue;
            if (std::fabs(Dot(pole, m[0])) - poleLength[j] * reach >= c.radius) continue;
            to[kept++] = j;
        }
        return kept;
    };
    // First the records that can reach the stretch, then those of them that
    // can reach each run.
    int every[kMostCulledCraters], stretch[kMostCulledCraters];
    for (int j = 0; j < craters; ++j) every[j] = j;
    const int reaching = cull(every, craters, p, count, stretch);
    // A run's spots come a record at a time, for all its points in lanes; each
    // point still gets its terms in record order.
    CraterSpotRun run;
    for (int begin = 0; begin < count; begin += kCraterRun) {
        const int n = std::min(kCraterRun, count - begin);
        const int candidates = cull(stretch, reaching, p + begin, n, near);
        for (int i = 0; i < CraterSpotRun::kSize; ++i) {
            const bool in = i < n;
            run.x[i] = in ? p[begin + i].x : 0.0f;
            run.y[i] = in ? p[begin + i].y : 0.0f;
            run.z[i] = in ? p[begin + i].z : 0.0f;
            run.lnView[i] = in ? lnView[begin + i] : 0.0f;
            if (in) out[begin + i] = 0.0f;
        }
        for (int q = 0; q < candidates; ++q) {
            const int j = near[q];
            terms.MakeRoom(n);
            FindCraterSpots(s, j, n, run);
            for (int i = 0; i < n; ++i) {
                if (run.hit[i] == 0) continue;
                terms.Add(begin + i, j, CraterSpot{j % 4, run.level[i], run.fraction[i], run.u[i], run.v[i]});
            }
        }
    }
    terms.Flush();
}

}  // namespace orbivane
