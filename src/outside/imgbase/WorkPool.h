// The work scheduler of the heavy loops (file blocks, display rendering, levels, transforms).
//
// A loop is cut into blocks that the threads take one after another. The threads are a small pool of our
// own that sleeps between loops; the calling thread works too, and a loop waits only for the blocks that a
// thread has actually taken: a worker that the machine has not run yet when the blocks run out is simply
// not waited for. So on a busy machine a loop takes about as long as on the calling thread alone at worst,
// plus the blocks that threads took and were then held up in (a parallel region with a closing barrier
// would wait for every thread to be scheduled at least once).
//
// Work memory is made by the caller before the loop (one piece per thread, indexed by the thread number
// handed to the block function); nothing is allocated while the blocks run. One loop uses the pool at a
// time: a second caller meanwhile, or a caller inside an OpenMP region or on a pool thread, runs its
// blocks on its own thread, so loops never nest and never ask for more threads than there are cores.
#pragma once

#include <functional>

// Threads a loop may use: as many as OpenMP would use (omp_get_max_threads, so OMP_NUM_THREADS and
// omp_set_num_threads count), or 1 inside an OpenMP region or on a pool thread.
int PoolThreads();

namespace workpool {
// The scheduler behind the templates below; they hand it their function objects by reference, so that no
// std::function needs memory of its own.
bool Run(int total, int batch, int threads, const std::function<void(int, int, int)>& blockFn,
         const std::function<bool(int)>* report);
}  // namespace workpool

// Runs blockFn(first, count, thread) over `total` items in blocks of `batch` items on up to `threads`
// threads (thread numbers 0 .. threads - 1; thread 0 is the caller). After each block that the calling
// thread finishes, report(done) runs on the calling thread with the number of items finished so far by
// all threads; a false answer stops the loop once the blocks already taken are done, and the loop returns
// false. The calling thread may finish no block at all when the others are quicker.
template <typename BlockFn, typename ReportFn>
bool PoolRun(int total, int batch, int threads, BlockFn&& blockFn, ReportFn&& report)
{
    const std::function<bool(int)> reportRef = std::ref(report);
    return workpool::Run(total, batch, threads, std::ref(blockFn), &reportRef);
}

template <typename BlockFn>
bool PoolRun(int total, int batch, int threads, BlockFn&& blockFn)
{
    return workpool::Run(total, batch, threads, std::ref(blockFn), nullptr);
}

// fn(i) for every i of [first, last), in blocks of grain on all threads (on the calling thread alone when
// parallel is false). For loops whose items are independent of each other.
template <typename Fn>
void PoolFor(int first, int last, int grain, Fn&& fn, bool parallel = true)
{
    if (last <= first) return;
    const auto block = [&](int b, int count, int) {
        for (int i = first + b; i < first + b + count; ++i) fn(i);
    };
    PoolRun(last - first, grain, parallel ? PoolThreads() : 1, block);
}
