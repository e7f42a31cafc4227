// Display rendering of a 4096 x 4096 float image, mono and colour, through levels and gamma into a
// 32-bit bitmap on all cores, beside a plain memcpy of the same number of output bytes. Each case
// reports the output bytes per second; the ratio render / memcpy is printed at the end (target: 0.5).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Dc.h"
#include "DisplayRender.h"
#include "Gamma.h"
#include "../BenchSky.h"
#include "MemoryDIB.h"
#include "VelImage.h"

namespace {

// Measures how a display render compares with a bare copy of the same size. Each case adds up its
// own steady-clock seconds and hands them to Note, which keeps the best rate of each slot in
// g_best. The source images, the bitmap and the gamma object are built on first request and kept
// for the life of the process, so the render cases share them and fetch them before the timed
// loop. After the run, main divides the render rates by the copy's rate.
constexpr int kSize = 4096;
constexpr size_t kOutBytes = static_cast<size_t>(kSize) * kSize * 4;

CVelImage* Image(int planes)
{
    static std::unique_ptr<CVelImage> images[4];
    // The plane count is the index, so it must lie in 0 to 3. The static slot keeps ownership, and
    // callers must not delete the pointer.
    auto& slot = images[planes];
    if (!slot) {
        slot = std::make_unique<CVelImage>(-32, kSize, kSize, planes, 1.0, 0.0, 1, nullptr, nullptr);
        FillBenchSky(*slot, kSize, planes);
    }
    return slot.get();
}

CMemoryDIB& Bitmap()
{
    static CMemoryDIB dib;
    if (dib.IsEmpty()) {
        CMemoryDIB::SetScreenDepthForTest(32);
        dib.Create(nullptr, kSize, kSize);
    }
    return dib;
}

const CGamma& Gamma()
{
    static CGamma gamma;
    static bool made = false;
    if (!made) {
        gamma.SetGamma(0.8);
        gamma.SetColor(1.0, 1.05, 1.1);
        gamma.Calc();
        made = true;
    }
    return gamma;
}

double g_best[3] = {0, 0, 0};  // bytes per second: memcpy, mono, colour

void Note(int slot, benchmark::State& state, double seconds)
{
    const double rate = static_cast<double>(state.iterations()) * kOutBytes / seconds;
    // Google Benchmark may call a case several times while it settles the iteration count, so only
    // the fastest call is kept. For example, 10 iterations in 0.5 s give 671,088,640 / 0.5, about
    // 1.34 GB/s.
    if (rate > g_best[slot]) g_best[slot] = rate;
}

void BM_MemcpyOutput(benchmark::State& state)
{
    // Both vectors are written when they are built, so the first touch of their pages falls
    // outside the timed copies.
    std::vector<unsigned char> from(kOutBytes, 1), to(kOutBytes);
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), kOutBytes);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kOutBytes);
    Note(0, state, seconds);
}
BENCHMARK(BM_MemcpyOutput)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Render32(benchmark::State& state)
{
    const int planes = static_cast<int>(state.range(0));
    CVelImage* image = Image(planes);
    CMemoryDIB& dib = Bitmap();
    RenderOptions options;
    options.gamma = &Gamma();
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        RenderDisplay(*image, dib, nullptr, options);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kOutBytes);
    Note(planes == 1 ? 1 : 2, state, seconds);
}
BENCHMARK(BM_Render32)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A filter on the command line can leave out the copy; its rate then stays 0, there is nothing
    // to divide by, and no summary is printed.
    if (g_best[0] > 0) {
        std::printf("\nmemcpy of the output bytes: %.2f GB/s\n", g_best[0] / 1e9);
        if (g_best[1] > 0) std::printf("render mono   (levels + gamma, 32 bits): %.2f GB/s, ratio %.2f (target 0.50)\n",
                                       g_best[1] / 1e9, g_best[1] / g_best[0]);
        if (g_best[2] > 0) std::printf("render colour (levels + gamma, 32 bits): %.2f GB/s, ratio %.2f (target 0.50)\n",
                                       g_best[2] / 1e9, g_best[2] / g_best[0]);
    }
    return 0;
}
