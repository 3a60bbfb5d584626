// A few engine-owned threads for processor work that passes need later (planar conversions), so
// that it runs while the caller goes on instead of inside a pass.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quelm {

class WorkerPool {
public:
    // Starts one thread running `body`; throws (std::system_error) when the system has none to give.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

    // The process's pool, started on first use with up to four threads (half the processors).
    static WorkerPool& shared();
    // A pool of up to `threads` threads. One that cannot be started is done without: the pool
    // runs with those it has, and with none it runs posted work on the poster's thread, so a
    // process short of memory or threads works on, only slower.
    explicit WorkerPool(unsigned threads, ThreadStarter start = startThread);
    ~WorkerPool(); // runs what is queued, then joins
    unsigned threadCount() const { return unsigned(_threads.size()); }

    void post(std::function<void()> job);

    // Work split into bands that whoever asks next takes: the thread that made it, pool
    // threads, and any other thread that wants it done sooner. A thread that asks after the last
    // band was taken returns at once and touches nothing of the work.
    class Bands {
    public:
        Bands(uint32_t count, std::function<void(uint32_t band)> work) : _count(count), _work(std::move(work)) {}
        void take(); // runs bands until none is left to take
        void wait(); // until every band is done
    private:
        const uint32_t _count;
        const std::function<void(uint32_t)> _work;
        std::atomic<uint32_t> _next{0}, _done{0};
        std::mutex _mutex;
        std::condition_variable _finished;
    };

    // Runs `bands` on the calling thread and on up to `helpers` pool threads and returns when all
    // are done. The caller takes bands too, so this finishes even when every pool thread is busy
    // (or is the caller).
    void share(const std::shared_ptr<Bands>& bands, unsigned helpers);
    void share(uint32_t count, unsigned helpers, std::function<void(uint32_t band)> work);

private:
    static std::thread startThread(std::function<void()> body);
    void run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

} // namespace quelm
