// What every benchmark prints beside its figure: the core count, the load average when it ran, and the
// peak memory a case added (from the kernel's high-water mark, reset before the case) beside its
// output size.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace benchreport {

// A field of /proc/self/status in kilobytes; 0 when missing.
inline long StatusKb(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long value = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') value = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return value;
}

// Marks the start of a case: resets the high-water mark to the present size and returns that size.
inline long StartPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return StatusKb("VmRSS");
}

inline double LoadAverage()
{
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

// Core count, load, and the peak added since StartPeak beside the output, both in MB.
inline void Report(benchmark::State& state, long startKb, double outputBytes)
{
    state.counters["cores"] = std::thread::hardware_concurrency();
    state.counters["load"] = LoadAverage();
    state.counters["peak_MB"] = static_cast<double>(StatusKb("VmHWM") - startKb) / 1024.0;
    state.counters["out_MB"] = outputBytes / (1024.0 * 1024.0);
}

// Best wall time of reps runs of fn, in milliseconds.
inline double BestMs(const std::function<void()>& fn, int reps)
{
    double best = 1e300;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        best = ms < best ? ms : best;
    }
    return best;
}

// The case's time beside its reference measured in the same run: ref_ms and ratio (ours / reference).
inline void Beside(benchmark::State& state, double ourMs, double referenceMs)
{
    state.counters["ref_ms"] = referenceMs;
    state.counters["ratio"] = ourMs / referenceMs;
}

}  // namespace benchreport
