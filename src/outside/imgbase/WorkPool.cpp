#include "WorkPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

thread_local bool t_poolThread = false;

// One loop: the blocks, who takes the next one, and how many are finished. Shared with the workers,
// which may still hold it after the caller has moved on; a worker calls the block function only for a
// block it has taken, and the caller waits for every taken block.
struct Job {
    int total = 0, batch = 0, blocks = 0, threads = 0;
    const std::function<void(int, int, int)>* blockFn = nullptr;
    std::atomic<int> next{0};          // the next block to take
    std::atomic<int> slot{1};          // thread numbers handed to workers (the caller is 0)
    std::atomic<int> finished{0};      // blocks finished
    std::atomic<int> finishedItems{0};

    // Takes and runs blocks until none are left (a stopped loop has none left either).
    void Work(int thread)
    {
        for (;;) {
            const int b = next.fetch_add(1, std::memory_order_acq_rel);
            if (b >= blocks) return;
            const int first = b * batch, count = std::min(batch, total - first);
            (*blockFn)(first, count, thread);
            finishedItems.fetch_add(count, std::memory_order_acq_rel);
            finished.fetch_add(1, std::memory_order_acq_rel);
            finished.notify_all();
        }
    }
};

class Pool {
public:
    // The pool lives as long as the process; its threads sleep between loops.
    static Pool& Get()
    {
        static Pool* pool = new Pool;
        return *pool;
    }

    // Runs the loop; false when the pool is busy with another caller's loop or cannot be made (the caller
    // then runs the blocks itself).
    bool Run(int total, int batch, int threads, const std::function<void(int, int, int)>& blockFn,
             const std::function<bool(int)>* report, bool& stopped)
    {
        std::unique_lock<std::mutex> use(m_Use, std::try_to_lock);
        if (!use.owns_lock()) return false;
        std::shared_ptr<Job> job;
        try {
            Grow(threads - 1);
            job = std::make_shared<Job>();
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::system_error&) {
            return false;
        }
        threads = std::min<int>(threads, static_cast<int>(m_Workers.size()) + 1);
        if (threads < 2) return false;
        job->total = total;
        job->batch = batch;
        job->blocks = (total + batch - 1) / batch;
        job->threads = threads;
        job->blockFn = &blockFn;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Job = job;
            ++m_Generation;
        }
        m_Wake.notify_all();

        // The caller's own share, with the progress report after each of its blocks.
        stopped = false;
        for (;;) {
            const int b = job->next.fetch_add(1, std::memory_order_acq_rel);
            if (b >= job->blocks) break;
            const int first = b * batch, count = std::min(batch, total - first);
            blockFn(first, count, 0);
            const int done = job->finishedItems.fetch_add(count, std::memory_order_acq_rel) + count;
            job->finished.fetch_add(1, std::memory_order_acq_rel);
            if (report && !(*report)(done)) {
                stopped = true;
                break;
            }
        }
        // Blocks taken by the workers: all of them, or when stopped those taken before the stop.
        int taken = job->blocks;
        if (stopped) taken = std::min(job->next.exchange(job->blocks, std::memory_order_acq_rel), job->blocks);
        for (int f = job->finished.load(std::memory_order_acquire); f < taken;
             f = job->finished.load(std::memory_order_acquire))
            job->finished.wait(f, std::memory_order_acquire);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Job.reset();
        }
        return true;
    }

private:
    Pool() = default;

    void Grow(int workers)
    {
        while (static_cast<int>(m_Workers.size()) < workers) m_Workers.emplace_back([this] { Serve(); });
    }

    void Serve()
    {
        t_poolThread = true;
        unsigned long long seen = 0;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Wake.wait(lock, [&] { return m_Generation != seen; });
                seen = m_Generation;
                job = m_Job;
            }
            if (!job) continue;
            const int thread = job->slot.fetch_add(1, std::memory_order_acq_rel);
            if (thread < job->threads) job->Work(thread);
        }
    }

    std::mutex m_Use;    // one loop at a time
    std::mutex m_Mutex;  // m_Job and m_Generation
    std::condition_variable m_Wake;
    std::shared_ptr<Job> m_Job;
    unsigned long long m_Generation = 0;
    std::vector<std::thread> m_Workers;  // only grown by the caller holding m_Use
};

}  // namespace

int PoolThreads()
{
    if (t_poolThread) return 1;
#ifdef _OPENMP
    return omp_in_parallel() ? 1 : std::max(omp_get_max_threads(), 1);
#else
    return 1;
#endif
}

namespace workpool {

bool Run(int total, int batch, int threads, const std::function<void(int, int, int)>& blockFn,
         const std::function<bool(int)>* report)
{
    if (total <= 0) return true;
    batch = std::max(batch, 1);
    const int blocks = (total + batch - 1) / batch;
    threads = std::clamp(threads, 1, blocks);
    bool stopped = false;
    if (threads > 1 && !t_poolThread && Pool::Get().Run(total, batch, threads, blockFn, report, stopped))
        return !stopped;
    for (int first = 0; first < total; first += batch) {
        const int count = std::min(batch, total - first);
        blockFn(first, count, 0);
        if (report && !(*report)(first + count)) return false;
    }
    return true;
}

}  // namespace workpool
