/*
 * Compresses one row greedily from left to right, choosing at each position between a run and a
 * stretch of literals.
 */
#include "export/pack_bits.h"

namespace orbivane {

void PackBits(const std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& out) {
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 128 && in[i + run] == in[i]) ++run;
        if (run >= 3 || (run == 2 && i + 2 >= n)) {
            // This is 1 - run as a byte: a run of 3 gives 254, one of 128 gives 129.
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        const std::size_t start = i;
        while (i < n && i - start < 128 && !(i + 2 < n && in[i] == in[i + 1] && in[i] == in[i + 2])) ++i;
        out.push_back(static_cast<std::uint8_t>(i - start - 1));
        out.insert(out.end(), in + start, in + i);
    }
}

}  // namespace orbivane
