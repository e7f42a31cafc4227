// The element loops of the 2-D transforms and the restorations (not exported), on the shared work pool;
// the transforms' lines run through WorkPool.h's PoolRun and PoolThreads. Every line is transformed on its
// own, so the result does not depend on which thread took which block.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "WorkPool.h"

// The threads a 2-D transform of `samples` values runs its passes on: one per 128 K values, up to every
// core. Below that a thread's share costs less than waking it and waiting for it, so small transforms on
// all cores would be slower than on one.
constexpr long long kTransformSamplesPerThread = 131072;
inline int TransformThreads(long long samples)
{
    const long long wanted = samples / kTransformSamplesPerThread;
    const int cores = PoolThreads();
    return wanted < 1 ? 1 : wanted > cores ? cores : static_cast<int>(wanted);
}

namespace fftlines {
void ParallelFor(size_t n, size_t parallelFrom, const std::function<void(size_t, size_t)>& fn);
void ParallelSums(size_t n, size_t parallelFrom, int k, double* out, std::vector<double>& scratch,
                  const std::function<void(size_t, size_t, double*)>& part);
}  // namespace fftlines

// Element loops of the restorations over n values: fn(begin, end) for each block of kFftRangeBlock values
// (block begin / kFftRangeBlock), on all threads when n is at least `parallelFrom`.
constexpr size_t kFftRangeBlock = 16384;
template <typename Fn>
void FftParallelFor(size_t n, size_t parallelFrom, Fn&& fn)
{
    fftlines::ParallelFor(n, parallelFrom, std::ref(fn));
}

// Sums over n values whose results do not depend on the thread count: part(begin, end, partial) adds one
// block's share of each of the k sums into partial[0 .. k - 1] (zero on entry), and the block sums are
// added in block order into out[0 .. k - 1]. scratch holds FftBlockCount(n) x k values, made by the caller
// before the loop.
inline size_t FftBlockCount(size_t n) { return (n + kFftRangeBlock - 1) / kFftRangeBlock; }
template <typename PartFn>
void FftParallelSums(size_t n, size_t parallelFrom, int k, double* out, std::vector<double>& scratch, PartFn&& part)
{
    fftlines::ParallelSums(n, parallelFrom, k, out, scratch, std::ref(part));
}
