/*
 * Runs each job's work on a limited number of threads and its deliver in the order of Add. The
 * jobs share one queue, jobs_, whose first started_ entries have been taken; Run marks a job done,
 * and DeliverReady then takes finished jobs off the front. The mutex guards the queue and its
 * counters and is released round work and deliver, while changed_ wakes callers and idle threads
 * alike.
 */
#include "hosts/cli/ordered_jobs.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace orbivane::cli {

// A count of zero or less becomes 1.
OrderedJobs::OrderedJobs(int threads, std::size_t mostBytes) : most_(std::max(1, threads)), mostBytes_(mostBytes) {}

// Stop returns with the queue empty, so threads woken by quit_ find no job and leave Loop, and
// join can't wait on queued work.
OrderedJobs::~OrderedJobs() {
    Stop();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void OrderedJobs::Add(std::function<void()> work, std::function<void()> deliver, std::size_t bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With a limit of 100 and 80 held, a job of 30 waits for a delivery; one of 200 waits until
    // nothing is held.
    changed_.wait(lock, [&] { return stopped_ || bytes_ == 0 || bytes_ + bytes <= mostBytes_; });
    if (stopped_) return;
    jobs_.push_back(Job{std::move(work), std::move(deliver), bytes, false});
    bytes_ += bytes;
    // A thread for it: an idle one, or a new one while there are fewer than the most.
    if (idle_ == 0 && static_cast<int>(threads_.size()) < most_) {
        try {
            threads_.emplace_back([this] { Loop(); });
        } catch (const std::system_error&) {
        }
    }
    if (threads_.empty()) {
        Run(jobs_[started_++], lock);  // no thread to be had: the work is done here
        return;
    }
    lock.unlock();
    changed_.notify_all();
}

void OrderedJobs::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        changed_.wait(lock, [&] { return quit_ || started_ < jobs_.size(); });
        --idle_;
        if (started_ < jobs_.size()) {
            Run(jobs_[started_++], lock);
            continue;
        }
        if (quit_) return;
    }
}

void OrderedJobs::Run(Job& job, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    bool threw = false;
    try {
        job.work();
    } catch (...) {
        threw = true;
    }
    lock.lock();
    if (threw) failed_ = true;
    job.done = true;
    DeliverReady(lock);
}

void OrderedJobs::DeliverReady(std::unique_lock<std::mutex>& lock) {
    if (delivering_) return;  // the thread delivering now takes this one too
    delivering_ = true;
    while (!jobs_.empty() && jobs_.front().done) {
        Job job = std::move(jobs_.front());
        const std::size_t bytes = job.bytes;
        jobs_.pop_front();
        // The popped job was one of those started, so the count drops too and still points at the
        // first waiting job.
        --started_;
        const bool skip = failed_ || stopped_;
        lock.unlock();
        bool threw = false;
        if (!skip && job.deliver) {
            try {
                job.deliver();
            } catch (...) {
                threw = true;
            }
        }
        job = Job{};  // what it held goes outside the lock
        lock.lock();
        if (threw) failed_ = true;
        bytes_ -= std::min(bytes_, bytes);
        changed_.notify_all();
    }
    delivering_ = false;
    changed_.notify_all();
}

void OrderedJobs::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return jobs_.empty() && !delivering_; });
}

void OrderedJobs::Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    stopped_ = true;
    std::deque<Job> dropped;
    // Drops from the back, down to the started jobs, which their threads still refer to.
    while (jobs_.size() > started_) {
        bytes_ -= std::min(bytes_, jobs_.back().bytes);
        dropped.push_back(std::move(jobs_.back()));
        jobs_.pop_back();
    }
    changed_.notify_all();
    changed_.wait(lock, [&] { return jobs_.empty() && !delivering_; });
    lock.unlock();
}

bool OrderedJobs::Failed() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

}  // namespace orbivane::cli
