/*
 * Moves part of the light above 1 into the channels still in range; the bright channels themselves
 * stay as they are for the caller to clamp.
 */
#include "render/output/output_colour.h"

namespace orbivane {

void SpillOverflow(Colour4& colour) {
    float* c[3] = {&colour.r, &colour.g, &colour.b};
    float excess = 0.0f;
    int over = 0;
    for (float* ch : c) {
        if (*ch > 1.0f) {
            excess += *ch - 1.0f;
            ++over;
        }
    }
    const float s = excess * 60.0f / 256.0f;
    // {1.5, 0.5, 0.5} has excess 0.5, so s is about 0.117 and each other channel gains about
    // 0.059.
    if (over == 1) {
        float* others[2];
        int n = 0;
        for (float* ch : c)
            if (!(*ch > 1.0f)) others[n++] = ch;
        float& p = *others[0];
        float& q = *others[1];
        p += s / 2.0f;
        q += s / 2.0f;
        if (p > 1.0f) q += p - 1.0f;
        if (q > 1.0f) p += q - 1.0f;
    } else if (over == 2) {
        for (float* ch : c)
            if (!(*ch > 1.0f)) *ch += s;
    }
}

}  // namespace orbivane
