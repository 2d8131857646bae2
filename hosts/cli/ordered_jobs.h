// Jobs run on a few threads of their own while the caller goes on, their
// results handed on in the order the jobs came: an encoder's bands compressed
// as the rows arrive and written to the file in order. A system that refuses
// threads gets the work done on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orbivane::cli {

class OrderedJobs {
public:
    // Up to `threads` threads; the jobs not yet handed on hold about
    // mostBytes at most (a job always gets in when no other waits).
    OrderedJobs(int threads, std::size_t mostBytes);
    ~OrderedJobs();
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    // Queues a job of `bytes`: `work` on one of the threads, then `deliver`
    // once every earlier job's deliver has run, one deliver at a time. Waits
    // first while the jobs not yet delivered hold too much. An exception out
    // of work stops every later deliver (Failed says so).
    void Add(std::function<void()> work, std::function<void()> deliver, std::size_t bytes);
    // Waits until every job added has been delivered.
    void Wait();
    // Drops the jobs not started (their deliver never runs), waits for those
    // running, and takes no more.
    void Stop();
    bool Failed() const;

private:
    struct Job {
        std::function<void()> work, deliver;
        std::size_t bytes = 0;
        bool done = false;
    };
    void Loop();
    void Run(Job& job, std::unique_lock<std::mutex>& lock);
    void DeliverReady(std::unique_lock<std::mutex>& lock);

    const int most_;
    const std::size_t mostBytes_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;     // not yet delivered, in order; references stay valid as jobs come and go
    std::size_t started_ = 0;  // the first jobs_ that have started
    std::size_t bytes_ = 0;
    int idle_ = 0;
    bool delivering_ = false, stopped_ = false, failed_ = false, quit_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace orbivane::cli
