#include "parallel/worker_pool.h"

#include "base/floating_point_environment.h"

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

#include "parallel/auto_reset_event.h"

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

struct Slot {
    AutoResetEvent start;
    void* job = nullptr;          // the slot's job, from its start to its finish
    Status failure = Status::Ok;  // set by the worker before it signals the job done
    std::thread thread;           // started with the slot's first job, kept for the rest
    bool quit = false;            // set before the last start signal
};

class Dispatcher {
public:
    Dispatcher(const Rect32& area, std::int32_t partition, std::int32_t tileSide, const pool::Callbacks& callbacks)
        : area_(area), partition_(partition), tileSide_(tileSide), callbacks_(callbacks) {}
    ~Dispatcher() { StopWorkers(); }

    Status Run() {
        lastProgress_ = NowSeconds();
        plan_ = MakeTilePlan(area_, partition_, tileSide_);
        if (plan_.total <= 0) return Status::Ok;
        const int workers = WorkerCount(plan_.total, plan_.partition);
        slots_ = std::vector<Slot>(static_cast<std::size_t>(workers));
        for (int i = 0; i < workers; ++i) StartJob(started_, i);
        while (completed_ < plan_.total) FinishJob(done_.WaitAny());
        StopWorkers();
        return result_;
    }

private:
    void StartJob(std::int32_t n, int slotIndex) {
        Slot& slot = slots_[static_cast<std::size_t>(slotIndex)];
        ++started_;
        TilePlan plan = plan_;
        plan.jobIndex = n;
        plan.tileRect = JobRectangle(plan_, n);
        Status status = Status::Ok;
        slot.job = callbacks_.start(plan, status);
        if (slot.job == nullptr) {
            // Not run; counted as done so the run still ends, with the failure as its result.
            if (IsOk(result_)) result_ = IsOk(status) ? Status::MemoryFull : status;
            done_.Signal(slotIndex);
            return;
        }
        if (!slot.thread.joinable()) {
            try {
                slot.thread = std::thread([this, slotIndex] { WorkerLoop(slotIndex); });
            } catch (const std::system_error&) {
                // No thread to be had (a process limit, no memory): the job runs here. The
                // pixels are the same; only the time differs.
                RunCaught(slot);
                done_.Signal(slotIndex);
                return;
            }
        }
        slot.start.Signal();
    }

    // A job that throws must not end the host: the exception stays on the
    // worker and becomes the run's status (the job is still finished and
    // released on the calling thread, so nothing leaks).
    void RunCaught(Slot& slot) {
        try {
            callbacks_.run(slot.job);
        } catch (const std::bad_alloc&) {
            slot.failure = Status::MemoryFull;
        } catch (...) {
            slot.failure = Status::JobFailed;
        }
    }

    // A slot's worker: one job per start signal, until told to quit. A thread
    // kept from job to job spares the system a thread (and its stack) per tile.
    void WorkerLoop(int slotIndex) {
        // A new thread starts with its creator's environment, which is the host's.
        const ScopedFloatingPointEnvironment environment;
        Slot& slot = slots_[static_cast<std::size_t>(slotIndex)];
        for (;;) {
            slot.start.Wait();
            if (slot.quit) return;
            RunCaught(slot);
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

    // The slot's next job starts before the finished one is handed back, so its
    // worker works while the calling thread takes the finished job.
    void FinishJob(int slotIndex) {
        Slot& slot = slots_[static_cast<std::size_t>(slotIndex)];
        void* finished = slot.job;
        slot.job = nullptr;
        if (!IsOk(slot.failure) && IsOk(result_)) result_ = slot.failure;
        slot.failure = Status::Ok;
        if (started_ < plan_.total) StartJob(started_, slotIndex);
        if (finished != nullptr) callbacks_.finish(finished);
        ++completed_;
        if (callbacks_.progress) {
            const std::int64_t now = NowSeconds();
            if (now - lastProgress_ >= 2) {
                callbacks_.progress(completed_ + 1, plan_.total);
                lastProgress_ = now;
            }
        }
    }

    Rect32 area_;
    std::int32_t partition_;
    std::int32_t tileSide_;
    const pool::Callbacks& callbacks_;
    TilePlan plan_;
    std::vector<Slot> slots_;
    DoneQueue done_;
    std::int32_t started_ = 0;
    std::int32_t completed_ = 0;
    Status result_ = Status::Ok;
    std::int64_t lastProgress_ = 0;
};

}  // namespace

TilePlan MakeTilePlan(const Rect32& area, std::int32_t partition, std::int32_t tileSide) {
    TilePlan plan;
    plan.area = area;
    plan.partition = partition;
    plan.tileSide = std::clamp(tileSide, 1, kRenderTileSize);
    plan.width = std::max(0, area.right - area.left);
    plan.height = std::max(0, area.bottom - area.top);
    if (plan.width == 0 || plan.height == 0) return plan;
    switch (partition) {
        case 0:
            plan.across = CeilDiv(plan.width, plan.tileSide);
            plan.total = plan.across * CeilDiv(plan.height, plan.tileSide);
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
            const std::int32_t top = plan.tileSide * row;
            const std::int32_t left = plan.tileSide * column;
            return Rect32{top, left, std::min(top + plan.tileSide, plan.height),
                          std::min(left + plan.tileSide, plan.width)};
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

namespace pool {

Status Run(const Rect32& area, std::int32_t partition, std::int32_t tileSide, const Callbacks& callbacks) {
    Dispatcher dispatcher(area, partition, tileSide, callbacks);
    return dispatcher.Run();
}

}  // namespace pool
}  // namespace orbivane
