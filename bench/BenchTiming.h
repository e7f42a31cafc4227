// The median wall time of a few runs, for the benchmark programs that time steps of their own (no
// benchmark library): each step and its reference are timed the same way in the same run.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace benchtiming {

// Median wall time of runs runs of fn, in milliseconds.
inline double MedianMs(int runs, const std::function<void()>& fn)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace benchtiming
