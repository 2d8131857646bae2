// Work in bands shared by a few threads: each band is taken by the next free
// thread, the calling thread works too, so a system that refuses more threads
// only makes the work slower. For the image encoders.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace orbivane::cli {

// Runs work(band) for every band from 0 to bands - 1 on up to `threads`
// threads; false when memory ran out in any band (the others still ran).
template <class Work>
bool RunBands(std::size_t bands, int threads, const Work& work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> shortOfMemory{false};
    const auto take = [&] {
        for (std::size_t band = next++; band < bands; band = next++) {
            try {
                work(band);
            } catch (const std::bad_alloc&) {
                shortOfMemory = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, threads)), bands);
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(take);
        } catch (const std::system_error&) {
            break;
        }
    }
    take();
    for (std::thread& helper : helpers) helper.join();
    return !shortOfMemory;
}

}  // namespace orbivane::cli
