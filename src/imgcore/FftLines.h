// The line scheduler of the 2-D transforms and the restorations (not exported): the shared work pool
// (WorkPool.h) over lines. Every line is transformed on its own, so the result does not depend on which
// thread took which block.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Threads a pass may use (PoolThreads).
int FftThreads();

namespace fftlines {
// The scheduler behind the templates below; they hand it their function objects by reference, so that
// no std::function needs memory of its own.
bool RunLines(int total, int batch, int threads, const std::function<void(int, int, int)>& lineFn,
              const std::function<bool(int)>* report);
void ParallelFor(size_t n, size_t parallelFrom, const std::function<void(size_t, size_t)>& fn);
void ParallelSums(size_t n, size_t parallelFrom, int k, double* out, std::vector<double>& scratch,
                  const std::function<void(size_t, size_t, double*)>& part);
}  // namespace fftlines

// Runs lineFn(first, count, thread) over `total` lines in blocks of `batch` lines on up to `threads`
// threads (thread numbers 0 .. threads - 1; thread 0 is the caller). After each block that the calling
// thread finishes, report(done) runs on the calling thread with the number of lines finished so far by
// all threads; a false answer stops the pass once the blocks already taken are done, and the pass returns
// false. The calling thread may finish no block at all when the others are quicker.
template <typename LineFn, typename ReportFn>
bool FftRunLines(int total, int batch, int threads, LineFn&& lineFn, ReportFn&& report)
{
    const std::function<bool(int)> reportRef = std::ref(report);
    return fftlines::RunLines(total, batch, threads, std::ref(lineFn), &reportRef);
}

template <typename LineFn>
bool FftRunLines(int total, int batch, int threads, LineFn&& lineFn)
{
    return fftlines::RunLines(total, batch, threads, std::ref(lineFn), nullptr);
}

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
