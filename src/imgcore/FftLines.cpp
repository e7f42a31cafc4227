#include "FftLines.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

thread_local bool t_poolThread = false;

// One pass: the blocks, who takes the next one, and how many are finished. Shared with the workers,
// which may still hold it after the caller has moved on; a worker calls the line function only for a
// block it has taken, and the caller waits for every taken block.
struct Pass {
    int total = 0, batch = 0, blocks = 0, threads = 0;
    const std::function<void(int, int, int)>* lineFn = nullptr;
    std::atomic<int> next{0};          // the next block to take
    std::atomic<int> slot{1};          // thread numbers handed to workers (the caller is 0)
    std::atomic<int> finished{0};      // blocks finished
    std::atomic<int> finishedLines{0};

    // Takes and runs blocks until none are left (a stopped pass has none left either).
    void Work(int thread)
    {
        for (;;) {
            const int b = next.fetch_add(1, std::memory_order_acq_rel);
            if (b >= blocks) return;
            const int first = b * batch, count = std::min(batch, total - first);
            (*lineFn)(first, count, thread);
            finishedLines.fetch_add(count, std::memory_order_acq_rel);
            finished.fetch_add(1, std::memory_order_acq_rel);
            finished.notify_all();
        }
    }
};

class LinePool {
public:
    // The pool lives as long as the process; its threads sleep between passes.
    static LinePool& Get()
    {
        static LinePool* pool = new LinePool;
        return *pool;
    }

    // Runs the pass; false when the pool is busy with another caller's pass or cannot be made (the
    // caller then runs the lines itself).
    bool Run(int total, int batch, int threads, const std::function<void(int, int, int)>& lineFn,
             const std::function<bool(int)>* report, bool& stopped)
    {
        std::unique_lock<std::mutex> use(m_Use, std::try_to_lock);
        if (!use.owns_lock()) return false;
        std::shared_ptr<Pass> pass;
        try {
            Grow(threads - 1);
            pass = std::make_shared<Pass>();
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::system_error&) {
            return false;
        }
        threads = std::min<int>(threads, static_cast<int>(m_Workers.size()) + 1);
        if (threads < 2) return false;
        pass->total = total;
        pass->batch = batch;
        pass->blocks = (total + batch - 1) / batch;
        pass->threads = threads;
        pass->lineFn = &lineFn;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Pass = pass;
            ++m_Generation;
        }
        m_Wake.notify_all();

        // The caller's own share, with the progress report after each of its blocks.
        stopped = false;
        for (;;) {
            const int b = pass->next.fetch_add(1, std::memory_order_acq_rel);
            if (b >= pass->blocks) break;
            const int first = b * batch, count = std::min(batch, total - first);
            lineFn(first, count, 0);
            const int done = pass->finishedLines.fetch_add(count, std::memory_order_acq_rel) + count;
            pass->finished.fetch_add(1, std::memory_order_acq_rel);
            if (report && !(*report)(done)) {
                stopped = true;
                break;
            }
        }
        // Blocks taken by the workers: all of them, or when stopped those taken before the stop.
        int taken = pass->blocks;
        if (stopped) taken = std::min(pass->next.exchange(pass->blocks, std::memory_order_acq_rel), pass->blocks);
        for (int f = pass->finished.load(std::memory_order_acquire); f < taken;
             f = pass->finished.load(std::memory_order_acquire))
            pass->finished.wait(f, std::memory_order_acquire);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Pass.reset();
        }
        return true;
    }

private:
    LinePool() = default;

    void Grow(int workers)
    {
        while (static_cast<int>(m_Workers.size()) < workers) m_Workers.emplace_back([this] { Loop(); });
    }

    void Loop()
    {
        t_poolThread = true;
        unsigned long long seen = 0;
        for (;;) {
            std::shared_ptr<Pass> pass;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Wake.wait(lock, [&] { return m_Generation != seen; });
                seen = m_Generation;
                pass = m_Pass;
            }
            if (!pass) continue;
            const int thread = pass->slot.fetch_add(1, std::memory_order_acq_rel);
            if (thread < pass->threads) pass->Work(thread);
        }
    }

    std::mutex m_Use;    // one pass at a time
    std::mutex m_Mutex;  // m_Pass and m_Generation
    std::condition_variable m_Wake;
    std::shared_ptr<Pass> m_Pass;
    unsigned long long m_Generation = 0;
    std::vector<std::thread> m_Workers;  // only grown by the caller holding m_Use
};

}  // namespace

int FftThreads()
{
    if (t_poolThread) return 1;
#ifdef _OPENMP
    return omp_in_parallel() ? 1 : std::max(omp_get_max_threads(), 1);
#else
    return 1;
#endif
}

namespace fftlines {

bool RunLines(int total, int batch, int threads, const std::function<void(int, int, int)>& lineFn,
              const std::function<bool(int)>* report)
{
    if (total <= 0) return true;
    batch = std::max(batch, 1);
    const int blocks = (total + batch - 1) / batch;
    threads = std::clamp(threads, 1, blocks);
    bool stopped = false;
    if (threads > 1 && !t_poolThread && LinePool::Get().Run(total, batch, threads, lineFn, report, stopped))
        return !stopped;
    for (int first = 0; first < total; first += batch) {
        const int count = std::min(batch, total - first);
        lineFn(first, count, 0);
        if (report && !(*report)(first + count)) return false;
    }
    return true;
}

void ParallelFor(size_t n, size_t parallelFrom, const std::function<void(size_t, size_t)>& fn)
{
    if (n == 0) return;
    const size_t blocks = FftBlockCount(n);
    const int threads = n >= parallelFrom ? static_cast<int>(std::min<size_t>(FftThreads(), blocks)) : 1;
    FftRunLines(static_cast<int>(blocks), 1, threads, [&](int first, int, int) {
        const size_t begin = static_cast<size_t>(first) * kFftRangeBlock;
        fn(begin, std::min(begin + kFftRangeBlock, n));
    });
}

void ParallelSums(size_t n, size_t parallelFrom, int k, double* out, std::vector<double>& scratch,
                  const std::function<void(size_t, size_t, double*)>& part)
{
    std::fill_n(out, k, 0.0);
    if (n == 0) return;
    const size_t blocks = FftBlockCount(n);
    double* sums = scratch.data();
    std::fill_n(sums, blocks * k, 0.0);
    const int threads = n >= parallelFrom ? static_cast<int>(std::min<size_t>(FftThreads(), blocks)) : 1;
    FftRunLines(static_cast<int>(blocks), 1, threads, [&](int first, int, int) {
        const size_t begin = static_cast<size_t>(first) * kFftRangeBlock;
        part(begin, std::min(begin + kFftRangeBlock, n), sums + static_cast<size_t>(first) * k);
    });
    for (size_t b = 0; b < blocks; ++b)
        for (int j = 0; j < k; ++j) out[j] += sums[b * k + j];
}

}  // namespace fftlines
