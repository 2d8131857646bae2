#include "render/job_dispatcher.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "render/auto_reset_event.h"

namespace orbivane {
namespace {

std::int32_t CeilDiv(std::int32_t a, std::int32_t b) { return (a + b - 1) / b; }

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The done events of all slots, waited on together: a worker that finishes
// queues its slot, so the dispatcher sees completions in the order they happen.
class DoneQueue {
public:
    void Signal(int slot) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slots_.push_back(slot);
        }
        condition_.notify_one();
    }
    int WaitAny() {
        std::unique_lock<std::mutex> lock(mutex_);
        condition_.wait(lock, [this] { return !slots_.empty(); });
        const int slot = slots_.front();
        slots_.pop_front();
        return slot;
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    std::deque<int> slots_;
};

// A cell buffer and the number of cells its memory holds.
struct PooledCells {
    std::unique_ptr<CellBuffer> buffer;
    std::size_t capacity = 0;
};

// Cell buffers kept from one run to the next, up to a budget: fresh memory for
// every run costs a page fault per 4 KB of cells, and the editor's preview
// renders again and again. Shared by every run of the process.
class CellCache {
public:
    static CellCache& Shared() {
        static CellCache cache;
        return cache;
    }
    PooledCells Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (kept_.empty()) return {};
        PooledCells cells = std::move(kept_.back());
        kept_.pop_back();
        keptBytes_ -= Bytes(cells);
        return cells;
    }
    void Give(PooledCells cells) {
        if (!cells.buffer) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (keptBytes_ + Bytes(cells) > kKeptCellBytes) return;  // freed here
        keptBytes_ += Bytes(cells);
        kept_.push_back(std::move(cells));
    }

private:
    static constexpr std::size_t kKeptCellBytes = std::size_t{64} << 20;
    static std::size_t Bytes(const PooledCells& cells) { return cells.capacity * sizeof(PixelCell); }
    std::mutex mutex_;
    std::vector<PooledCells> kept_;
    std::size_t keptBytes_ = 0;
};

struct Slot {
    AutoResetEvent start;
    std::unique_ptr<TileJob> job;
    PooledCells cells;
    std::thread thread;  // started with the slot's first job, kept for the rest
    bool quit = false;   // set before the last start signal
};

class Dispatcher {
public:
    explicit Dispatcher(const JobRequest& request) : request_(request) {}
    ~Dispatcher() { StopWorkers(); }

    std::int32_t Run() {
        lastProgress_ = NowSeconds();
        plan_ = MakeTilePlan(request_.area, request_.partition);
        if (plan_.total <= 0) return 0;
        const int workers = WorkerCount(plan_.total, plan_.partition);
        slots_ = std::vector<Slot>(static_cast<std::size_t>(workers));
        for (int i = 0; i < workers; ++i) StartJob(started_, i);
        while (completed_ < plan_.total) FinishJob(done_.WaitAny());
        StopWorkers();
        for (PooledCells& cells : spare_) CellCache::Shared().Give(std::move(cells));
        spare_.clear();
        return result_;
    }

private:
    void StartJob(std::int32_t n, int slotIndex) {
        Slot& slot = slots_[static_cast<std::size_t>(slotIndex)];
        ++started_;
        std::unique_ptr<TileJob> job(new (std::nothrow) TileJob());
        PooledCells cells;
        if (job) {
            job->plan = plan_;
            job->plan.jobIndex = n;
            job->plan.tileRect = JobRectangle(plan_, n);
            job->context = request_.context;
            job->settings = request_.settings;
            if (request_.withCells && !PrepareCells(*job, cells)) {
                job.reset();
                spare_.push_back(std::move(cells));
            }
        }
        if (!job) {
            // Not run; counted as done so the render still ends, with an out-of-memory result.
            result_ = -108;
            done_.Signal(slotIndex);
            return;
        }
        slot.job = std::move(job);
        slot.cells = std::move(cells);
        if (!slot.thread.joinable()) {
            try {
                slot.thread = std::thread([this, slotIndex] { WorkerLoop(slotIndex); });
            } catch (const std::system_error&) {
                // No thread to be had (a process limit, no memory): the job runs here. The
                // pixels are the same; only the time differs.
                if (request_.run) request_.run(*slot.job);
                done_.Signal(slotIndex);
                return;
            }
        }
        slot.start.Signal();
    }

    // A slot's worker: one job per start signal, until told to quit. A thread
    // kept from job to job spares the system a thread (and its stack) per tile.
    void WorkerLoop(int slotIndex) {
        Slot& slot = slots_[static_cast<std::size_t>(slotIndex)];
        for (;;) {
            slot.start.Wait();
            if (slot.quit) return;
            if (request_.run) request_.run(*slot.job);
            done_.Signal(slotIndex);
        }
    }

    void StopWorkers() {
        for (Slot& slot : slots_) {
            if (!slot.thread.joinable()) continue;
            slot.quit = true;
            slot.start.Signal();
            slot.thread.join();
        }
    }

    // Cells for a job, in the memory of a buffer an earlier job has finished with
    // when one is large enough: a job writes every cell it reads.
    bool PrepareCells(TileJob& job, PooledCells& cells) {
        if (!spare_.empty()) {
            cells = std::move(spare_.back());
            spare_.pop_back();
        } else {
            cells = CellCache::Shared().Take();
        }
        if (!cells.buffer) cells.buffer.reset(new (std::nothrow) CellBuffer());
        if (!cells.buffer) return false;
        CellBuffer& buffer = *cells.buffer;
        const Rect32& t = job.plan.tileRect;
        buffer.width = t.right - t.left + 2;
        buffer.height = t.bottom - t.top + 2;
        buffer.originX = t.left - 1;
        buffer.originY = t.top - 1;
        buffer.setup = TileSetup{};
        job.plan.cellsWide = buffer.width;
        job.plan.cellsHigh = buffer.height;
        const std::size_t count = static_cast<std::size_t>(buffer.width) * static_cast<std::size_t>(buffer.height);
        if (count > cells.capacity) {
            buffer.cells.reset();
            cells.capacity = 0;
            buffer.cells.reset(new (std::nothrow) PixelCell[count]);
            if (!buffer.cells) return false;
            cells.capacity = count;
        }
        job.cells = &buffer;
        return true;
    }

    // The slot's next job starts before the finished one is handed back, so its
    // worker shades while the calling thread takes the finished tile.
    void FinishJob(int slotIndex) {
        Slot& slot = slots_[static_cast<std::size_t>(slotIndex)];
        std::unique_ptr<TileJob> finished = std::move(slot.job);
        PooledCells finishedCells = std::move(slot.cells);
        if (started_ < plan_.total) StartJob(started_, slotIndex);
        if (finished && request_.finish) request_.finish(*finished);
        finished.reset();
        if (finishedCells.buffer) spare_.push_back(std::move(finishedCells));
        ++completed_;
        if (request_.progress) {
            const std::int64_t now = NowSeconds();
            if (now - lastProgress_ >= 2) {
                request_.progress(completed_ + 1, plan_.total);
                lastProgress_ = now;
            }
        }
    }

    const JobRequest& request_;
    TilePlan plan_;
    std::vector<Slot> slots_;
    std::vector<PooledCells> spare_;
    DoneQueue done_;
    std::int32_t started_ = 0;
    std::int32_t completed_ = 0;
    std::int32_t result_ = 0;
    std::int64_t lastProgress_ = 0;
};

}  // namespace

TilePlan MakeTilePlan(const Rect32& area, std::int32_t partition) {
    TilePlan plan;
    plan.area = area;
    plan.partition = partition;
    plan.width = std::max(0, area.right - area.left);
    plan.height = std::max(0, area.bottom - area.top);
    if (plan.width == 0 || plan.height == 0) return plan;
    switch (partition) {
        case 0:
            plan.across = CeilDiv(plan.width, kRenderTileSize);
            plan.total = plan.across * CeilDiv(plan.height, kRenderTileSize);
            break;
        case 1:
        case 3: plan.across = 1, plan.total = plan.height; break;
        case 4: plan.across = plan.width, plan.total = plan.width; break;
        case 5:
        case 7: plan.across = 1, plan.total = CeilDiv(plan.height, 64); break;
        case 6: plan.across = CeilDiv(plan.width, 64), plan.total = plan.across; break;
        default: break;
    }
    return plan;
}

Rect32 JobRectangle(const TilePlan& plan, std::int32_t n) {
    switch (plan.partition) {
        case 0: {
            const std::int32_t row = n / plan.across;
            const std::int32_t column = n % plan.across;
            const std::int32_t top = kRenderTileSize * row;
            const std::int32_t left = kRenderTileSize * column;
            return Rect32{top, left, std::min(top + kRenderTileSize, plan.height),
                          std::min(left + kRenderTileSize, plan.width)};
        }
        case 1:
        case 3: return Rect32{n, 0, n + 1, plan.width};
        case 4: return Rect32{0, n, plan.height, n + 1};
        case 5:
        case 7: return Rect32{64 * n, 0, std::min(64 * n + 64, plan.height), plan.width};
        case 6: return Rect32{0, 64 * n, plan.height, std::min(64 * n + 64, plan.width)};
        default: return Rect32{-1, -1, -1, -1};
    }
}

int WorkerCount(std::int32_t total, std::int32_t partition) {
    int processors = static_cast<int>(std::thread::hardware_concurrency());
    if (const char* forced = std::getenv("ORBIVANE_WORKERS")) {
        const long n = std::strtol(forced, nullptr, 10);
        if (n > 0) processors = static_cast<int>(std::min<long>(n, kMaxWorkers));
    }
    int workers = std::max(1, processors);
    if (workers > total) workers = total;
    if (workers > kMaxWorkers) workers = kMaxWorkers;
    if (partition == 1 || partition == 7) workers = 1;
    return workers;
}

std::int32_t RunJobs(const JobRequest& request) {
    Dispatcher dispatcher(request);
    return dispatcher.Run();
}

}  // namespace orbivane
