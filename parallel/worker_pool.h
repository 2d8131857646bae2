// The worker pool: runs one job per rectangle of a tile plan on a few worker
// threads (one per slot, kept for the whole run), at most one running job per
// processor, and hands finished jobs back to the calling thread in the order
// they complete. Jobs are the caller's own type; the pool makes one per
// rectangle and sets its `plan`.
//
// Contract while RunJobs runs:
// - `prepare` runs on the calling thread before a job starts; a status other
//   than Ok means the job is neither run nor finished (it is released and
//   counted as done) and RunJobs returns that status once every job is done.
// - `run` executes on a worker. It may write only its own job and whatever the
//   caller set aside for that one rectangle; it may read anything the caller
//   does not change while jobs run. An exception it throws is caught on the
//   worker: the job is still finished and released, the other jobs go on, and
//   RunJobs returns MemoryFull (for bad_alloc) or JobFailed.
// - `finish`, `release` and `progress` execute on the calling thread, one at a
//   time. `finish` sees a job whose `run` has returned; the slot's next job
//   has already been prepared and may be running. `release` follows `finish`.
// - The caller's thread touches nothing a running job reads until RunJobs returns.
#pragma once

#include <cstdint>
#include <functional>
#include <new>

#include "base/rect32.h"
#include "base/status.h"

namespace orbivane {

constexpr std::int32_t kRenderTileSize = 256;
constexpr int kMaxWorkers = 100;

struct TilePlan {
    std::int32_t width = 0, height = 0;
    std::int32_t across = 0, total = 0;
    std::int32_t jobIndex = 0;
    std::int32_t cellsWide = 0, cellsHigh = 0;
    std::int32_t partition = 0;
    std::int32_t tileSide = kRenderTileSize;  // partition 0: the tiles' side (at most kRenderTileSize)
    Rect32 area{};                            // top, left, bottom, right
    Rect32 tileRect{-1, -1, -1, -1};          // relative to the area's top-left corner
};

// The plan for an area and partition mode (jobIndex 0, tileRect all -1);
// partition 0 cuts it into tiles of tileSide.
TilePlan MakeTilePlan(const Rect32& area, std::int32_t partition, std::int32_t tileSide = kRenderTileSize);
// The rectangle of job n, relative to the area's top-left corner.
Rect32 JobRectangle(const TilePlan& plan, std::int32_t n);
// Processors (or ORBIVANE_WORKERS), limited by the job count and to 100;
// partition modes 1 and 7 use one worker.
int WorkerCount(std::int32_t total, std::int32_t partition);

// What to do with the jobs of one run. Job must have a member `TilePlan plan`
// and a default constructor.
template <class Job>
struct JobSet {
    Rect32 area{};
    std::int32_t partition = 0;
    std::int32_t tileSide = kRenderTileSize;  // partition 0's tiles
    std::function<Status(Job&)> prepare;      // calling thread, before the job runs
    std::function<void(Job&)> run;            // on a worker
    std::function<void(Job&)> finish;         // calling thread, in completion order
    std::function<void(Job&)> release;        // calling thread, after finish (or a failed prepare)
    std::function<void(std::int32_t done, std::int32_t total)> progress;  // calling thread, every 2 s
};

namespace pool {

// The pool's engine, over jobs it knows only by address.
struct Callbacks {
    std::function<void*(const TilePlan& plan, Status& status)> start;  // a prepared job, or null (status set)
    std::function<void(void* job)> run;
    std::function<void(void* job)> finish;  // finishes, releases and frees the job
    std::function<void(std::int32_t done, std::int32_t total)> progress;
};
Status Run(const Rect32& area, std::int32_t partition, std::int32_t tileSide, const Callbacks& callbacks);

}  // namespace pool

// Runs every job of the plan and returns when all have completed: Ok, or the
// first failure of a prepare or a run (MemoryFull when a job's record could
// not be had).
template <class Job>
Status RunJobs(const JobSet<Job>& set) {
    pool::Callbacks c;
    c.start = [&set](const TilePlan& plan, Status& status) -> void* {
        Job* job = new (std::nothrow) Job();
        if (job == nullptr) {
            status = Status::MemoryFull;
            return nullptr;
        }
        job->plan = plan;
        status = set.prepare ? set.prepare(*job) : Status::Ok;
        if (!IsOk(status)) {
            if (set.release) set.release(*job);
            delete job;
            return nullptr;
        }
        return job;
    };
    c.run = [&set](void* job) {
        if (set.run) set.run(*static_cast<Job*>(job));
    };
    c.finish = [&set](void* p) {
        Job* job = static_cast<Job*>(p);
        if (set.finish) set.finish(*job);
        if (set.release) set.release(*job);
        delete job;
    };
    c.progress = set.progress;
    return pool::Run(set.area, set.partition, set.tileSide, c);
}

}  // namespace orbivane
