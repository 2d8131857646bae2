/*
 * Tests how an area is split into tile jobs and how RunJobs carries those jobs through prepare,
 * run, finish and release. The plan tests call MakeTilePlan, JobRectangle and WorkerCount
 * directly; the run tests fill a JobSet with counting callbacks and compare the counts with the
 * returned Status once the run is over. Run callbacks count in atomics because they may execute on
 * several workers at once, while finish and release callbacks write plain variables and so depend
 * on being called on one thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "parallel/worker_pool.h"
#include "render/tile_job.h"

namespace orbivane {
namespace {

// Sets the worker count for a scope through the process environment, so it must exist before the
// run it governs. The destructor removes the variable instead of restoring an earlier value: when
// an inner object ends, an outer one's count is gone too.
class ScopedWorkers {
public:
    explicit ScopedWorkers(int n) { setenv("ORBIVANE_WORKERS", std::to_string(n).c_str(), 1); }
    ~ScopedWorkers() { unsetenv("ORBIVANE_WORKERS"); }
};

TEST(TilePlan, PartitionModes) {
    const TilePlan grid = MakeTilePlan(Rect32{10, 20, 610, 320}, 0);  // 300 wide, 600 high
    EXPECT_EQ(grid.across, 2);
    EXPECT_EQ(grid.total, 6);
    // Rectangles are relative to the area's corner, not to (10, 20), and number across first. Job
    // 5 is row 2, column 1: it starts at 512, 256 and is cut to the area's size at 600, 300.
    const Rect32 expected[] = {{0, 0, 256, 256},     {0, 256, 256, 300}, {256, 0, 512, 256},
                               {256, 256, 512, 300}, {512, 0, 600, 256}, {512, 256, 600, 300}};
    for (int n = 0; n < 6; ++n) {
        const Rect32 r = JobRectangle(grid, n);
        EXPECT_EQ(r.top, expected[n].top);
        EXPECT_EQ(r.left, expected[n].left);
        EXPECT_EQ(r.bottom, expected[n].bottom);
        EXPECT_EQ(r.right, expected[n].right);
    }
    // Each row gives the job count and the last job's rectangle for an area 600 high and 300 wide.
    // Partitions 1 and 3 give single rows and 4 single columns. Partitions 5 and 7 give bands 64
    // high, the tenth starting at 9 * 64 = 576; 6 gives bands 64 wide, the fifth starting at 4 *
    // 64 = 256.
    struct Row {
        int partition, total, lastTop, lastLeft, lastBottom, lastRight;
    } rows[] = {{1, 600, 599, 0, 600, 300}, {3, 600, 599, 0, 600, 300}, {4, 300, 0, 299, 600, 300},
                {5, 10, 576, 0, 600, 300},  {7, 10, 576, 0, 600, 300},  {6, 5, 0, 256, 600, 300}};
    for (const Row& row : rows) {
        const TilePlan plan = MakeTilePlan(Rect32{0, 0, 600, 300}, row.partition);
        ASSERT_EQ(plan.total, row.total) << row.partition;
        const Rect32 r = JobRectangle(plan, plan.total - 1);
        EXPECT_EQ(r.top, row.lastTop) << row.partition;
        EXPECT_EQ(r.left, row.lastLeft) << row.partition;
        EXPECT_EQ(r.bottom, row.lastBottom) << row.partition;
        EXPECT_EQ(r.right, row.lastRight) << row.partition;
    }
    // Top equals bottom, so there is no height and no job, although the width is 95.
    EXPECT_EQ(MakeTilePlan(Rect32{5, 5, 5, 100}, 0).total, 0);
}

TEST(TilePlan, WorkerCount) {
    ScopedWorkers eight(8);
    EXPECT_EQ(WorkerCount(3, 0), 3);  // never more workers than jobs
    EXPECT_EQ(WorkerCount(50, 0), 8);
    EXPECT_EQ(WorkerCount(50, 1), 1);
    EXPECT_EQ(WorkerCount(50, 7), 1);
    // Replaces the 8 set above; the request for 500 is capped at 100.
    ScopedWorkers many(500);
    EXPECT_EQ(WorkerCount(1000, 0), 100);
}

struct Record {
    std::thread::id caller;
    std::atomic<int> shaded{0};
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::vector<int> finished;
    bool finishedOnCaller = true;
    bool bordersSound = true;
};

void Shade(TileJob& job, Record* r) {
    const int now = ++r->running;
    int seen = r->maxRunning.load();
    // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends either
    // when this value is stored or when another worker has recorded one at least as high.
    while (now > seen && !r->maxRunning.compare_exchange_weak(seen, now)) {
    }
    const Rect32& t = job.plan.tileRect;
    CellBuffer& cells = *job.cells;
    // The border ring is writable; beyond it writes vanish and reads give 0.
    for (std::int32_t y = t.top - 1; y <= t.bottom; ++y)
        for (std::int32_t x = t.left - 1; x <= t.right; ++x)
            cells.Write(x, y, kLatitude, static_cast<float>(job.plan.jobIndex + 1));
    // One column outside the ring, so this write must be dropped. The ring's corner must read
    // nonzero, which is why the loop stores jobIndex + 1: job 0 would otherwise write 0 there.
    cells.Write(t.left - 2, t.top, kLatitude, 5.0f);
    if (cells.Read(t.left - 2, t.top, kLatitude) != 0.0f || cells.Read(t.right, t.bottom, kLatitude) == 0.0f)
        r->bordersSound = false;
    // Waits of 0, 1 or 2 ms let jobs on two workers complete out of index order.
    std::this_thread::sleep_for(std::chrono::milliseconds(job.plan.jobIndex % 3));
    ++r->shaded;
    --r->running;
}

void Finish(TileJob& job, Record* r) {
    // The caller field must be set before the run; a default thread id matches no running thread.
    if (std::this_thread::get_id() != r->caller) r->finishedOnCaller = false;
    r->finished.push_back(job.plan.jobIndex);
}

// Render tiles: each with its bordered cells from the run's cell pool.
JobSet<TileJob> TileJobs(const Rect32& area, CellPool& cells, Record& record) {
    // The callbacks hold references, so the cell pool and the record must outlive the run.
    JobSet<TileJob> jobs;
    jobs.area = area;
    jobs.prepare = [&cells](TileJob& job) { return cells.Prepare(job, -1); };
    jobs.release = [&cells](TileJob& job) { cells.Release(job); };
    jobs.run = [&record](TileJob& job) { Shade(job, &record); };
    jobs.finish = [&record](TileJob& job) { Finish(job, &record); };
    return jobs;
}

TEST(RunJobs, HandsEveryTileBackOnceOnTheCallingThread) {
    for (int workers : {1, 2}) {
        ScopedWorkers scoped(workers);
        Record record;
        record.caller = std::this_thread::get_id();
        CellPool cells;
        EXPECT_EQ(RunJobs(TileJobs(Rect32{0, 0, 700, 900}, cells, record)), Status::Ok);  // 4 x 3 tiles
        EXPECT_EQ(record.shaded.load(), 12);
        EXPECT_LE(record.maxRunning.load(), workers);
        EXPECT_TRUE(record.finishedOnCaller);
        EXPECT_TRUE(record.bordersSound);
        // Both sizes are needed: one tile finished twice and another missed would still give 12
        // entries, but only 11 distinct ones.
        const std::set<int> unique(record.finished.begin(), record.finished.end());
        EXPECT_EQ(record.finished.size(), 12u) << workers;
        EXPECT_EQ(unique.size(), 12u) << workers;
    }
}

TEST(RunJobs, EmptyAreaDoesNothingAndJobsWithoutPreparationGetNoCells) {
    Record record;
    record.caller = std::this_thread::get_id();
    CellPool cells;
    EXPECT_EQ(RunJobs(TileJobs(Rect32{0, 0, 0, 500}, cells, record)), Status::Ok);
    EXPECT_EQ(record.shaded.load(), 0);
    EXPECT_TRUE(record.finished.empty());

    std::atomic<int> withoutCells{0};
    JobSet<TileJob> plain;
    plain.area = Rect32{0, 0, 300, 300};
    // With no prepare callback, cells stays null in all 2 x 2 jobs.
    plain.run = [&withoutCells](TileJob& job) { withoutCells += job.cells == nullptr ? 1 : 0; };
    EXPECT_EQ(RunJobs(plain), Status::Ok);
    EXPECT_EQ(withoutCells.load(), 4);
}

// A job that cannot be prepared is neither run nor finished but released; the
// others still run, and the run reports the failure.
TEST(RunJobs, AFailedPreparationIsReportedAndTheRestRun) {
    for (int workers : {1, 2}) {
        ScopedWorkers scoped(workers);
        std::atomic<int> ran{0};
        int finished = 0, released = 0;
        JobSet<TileJob> jobs;
        jobs.area = Rect32{0, 0, 600, 600};  // 3 x 3 tiles
        jobs.prepare = [](TileJob& job) { return job.plan.jobIndex == 4 ? Status::MemoryFull : Status::Ok; };
        // Adding 100 for job 4 makes a wrong run unmistakable: 108 instead of 8.
        jobs.run = [&ran](TileJob& job) { ran += job.plan.jobIndex == 4 ? 100 : 1; };
        jobs.finish = [&finished](TileJob&) { ++finished; };
        jobs.release = [&released](TileJob&) { ++released; };
        EXPECT_EQ(RunJobs(jobs), Status::MemoryFull) << workers;
        EXPECT_EQ(ran.load(), 8) << workers;
        EXPECT_EQ(finished, 8) << workers;
        EXPECT_EQ(released, 9) << workers;
    }
}

// A job that throws on its worker does not end the process: the exception
// becomes the run's status, and every job (the thrower too) is still finished
// and released on the calling thread.
TEST(RunJobs, AJobThatThrowsIsReportedAndTheRestRun) {
    struct Row {
        const char* what;
        std::function<void()> fail;
        Status status;
    } rows[] = {
        {"an error", [] { throw std::runtime_error("tile failed"); }, Status::JobFailed},
        {"no memory", [] { throw std::bad_alloc(); }, Status::MemoryFull},
        {"not even an exception class", [] { throw 42; }, Status::JobFailed},
    };
    for (const Row& row : rows) {
        for (int workers : {1, 2}) {
            ScopedWorkers scoped(workers);
            std::atomic<int> ran{0};
            int finished = 0, released = 0;
            JobSet<TileJob> jobs;
            jobs.area = Rect32{0, 0, 600, 600};  // 3 x 3 tiles
            jobs.run = [&](TileJob& job) {
                // Throws before the increment, so two of the nine jobs never count and ran ends at
                // 7.
                if (job.plan.jobIndex == 2 || job.plan.jobIndex == 6) row.fail();
                ++ran;
            };
            jobs.finish = [&finished](TileJob&) { ++finished; };
            jobs.release = [&released](TileJob&) { ++released; };
            EXPECT_EQ(RunJobs(jobs), row.status) << row.what << ", " << workers;
            EXPECT_EQ(ran.load(), 7) << row.what;
            EXPECT_EQ(finished, 9) << row.what;
            EXPECT_EQ(released, 9) << row.what;
        }
    }
}

}  // namespace
}  // namespace orbivane
