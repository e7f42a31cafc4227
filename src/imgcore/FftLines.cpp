/*
 * Cuts an index range into fixed blocks of kFftRangeBlock and hands them to the pool one at a
 * time, so the block edges depend on n alone, whatever the thread count.
 */
#include "FftLines.h"

#include <algorithm>

#include "WorkPool.h"

namespace fftlines {

void ParallelFor(size_t n, size_t parallelFrom, const std::function<void(size_t, size_t)>& fn)
{
    if (n == 0) return;
    const size_t blocks = FftBlockCount(n);
    const int threads = n >= parallelFrom ? static_cast<int>(std::min<size_t>(PoolThreads(), blocks)) : 1;
    PoolRun(static_cast<int>(blocks), 1, threads, [&](int first, int, int) {
        const size_t begin = static_cast<size_t>(first) * kFftRangeBlock;
        fn(begin, std::min(begin + kFftRangeBlock, n));
    });
}

void ParallelSums(size_t n, size_t parallelFrom, int k, double* out, std::vector<double>& scratch,
                  const std::function<void(size_t, size_t, double*)>& part)
{
    // Cleared before the empty check, so n == 0 yields zero sums.
    std::fill_n(out, k, 0.0);
    if (n == 0) return;
    const size_t blocks = FftBlockCount(n);
    double* sums = scratch.data();
    std::fill_n(sums, blocks * k, 0.0);
    const int threads = n >= parallelFrom ? static_cast<int>(std::min<size_t>(PoolThreads(), blocks)) : 1;
    PoolRun(static_cast<int>(blocks), 1, threads, [&](int first, int, int) {
        const size_t begin = static_cast<size_t>(first) * kFftRangeBlock;
        part(begin, std::min(begin + kFftRangeBlock, n), sums + static_cast<size_t>(first) * k);
    });
    // Added serially: floating-point addition is not associative, so adding in finishing order
    // could change the last bits from run to run.
    for (size_t b = 0; b < blocks; ++b)
        for (int j = 0; j < k; ++j) out[j] += sums[b * k + j];
}

}  // namespace fftlines
