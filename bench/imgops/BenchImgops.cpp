// The heavy image operations on realistic sizes: median stacking, the shifted and turned two-image
// composite, registration of star fields, any-angle rotation, resampling and soft binning. Each case
// reports milliseconds and the megapixels of result written (or, for registration, compared) per second.
// The median composite also prints its one-thread reference (ref_ms) and its ratio to it.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ImgSoftBinning.h"
#include "ImgComposit.h"
#include "ImgMatching.h"
#include "ImgMedianComposit.h"
#include "ImgResolution.h"
#include "ImgRotate.h"
#include "VelImage.h"
#include "../BenchReport.h"

namespace {

// A sky with noise and a few hundred gaussian stars, shifted by (shiftX, shiftY).
std::unique_ptr<CVelImage> StarField(int size, double shiftX, double shiftY, unsigned seed)
{
    auto image = std::make_unique<CVelImage>(-32, size, size, 1, 1.0, 0.0, 1, nullptr, nullptr);
    unsigned state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int y = 0; y < size; ++y) {
        float* row = image->GetRowAdr(y, 0);
        for (int x = 0; x < size; ++x) row[x] = 1000.0f + 0.02f * (x + y) + static_cast<float>(next() % 64);
    }
    unsigned starState = 777u;
    const int stars = size / 4;
    for (int i = 0; i < stars; ++i) {
        starState = starState * 1664525u + 1013904223u;
        const double cx = (starState >> 8) % size + shiftX;
        starState = starState * 1664525u + 1013904223u;
        const double cy = (starState >> 8) % size + shiftY;
        const double peak = 500.0 + (starState >> 20);
        for (int y = std::max(0, static_cast<int>(cy) - 6); y < std::min(size, static_cast<int>(cy) + 7); ++y)
            for (int x = std::max(0, static_cast<int>(cx) - 6); x < std::min(size, static_cast<int>(cx) + 7); ++x) {
                const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                image->GetRowAdr(y, 0)[x] += static_cast<float>(peak * std::exp(-d2 / 4.0));
            }
    }
    image->SetLevel(0, 1000.0, 2000.0);
    image->SetDefaultCenter();
    return image;
}

void Rate(benchmark::State& state, double pixelsPerIteration)
{
    state.counters["MP/s"] =
        benchmark::Counter(pixelsPerIteration * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

template <typename T>
std::unique_ptr<T> As(const CVelImage& image)
{
    auto op = std::make_unique<T>();
    static_cast<CVelImage&>(*op) = image;
    return op;
}

// The stack of the median composite: 16 frames of 2048 x 2048, each a little moved and turned.
const std::vector<std::unique_ptr<CVelImage>>& MedianFrames()
{
    static const auto frames = [] {
        std::vector<std::unique_ptr<CVelImage>> list;
        for (int i = 0; i < 16; ++i) list.push_back(StarField(2048, 0.3 * i, -0.2 * i, 100u + i));
        return list;
    }();
    return frames;
}

// The reference: one thread, per pixel a std::nth_element over the 16 samples of the same stack (read in
// place, without moving or turning the frames).
double MedianReferenceMs()
{
    static const double ms = [] {
        const auto& frames = MedianFrames();
        const size_t pixels = static_cast<size_t>(2048) * 2048;
        std::vector<float> out(pixels);
        std::vector<const float*> data;
        for (const auto& f : frames) data.push_back(f->GetRowAdr(0, 0));
        return benchreport::BestMs(
            [&] {
                float stack[16];
                for (size_t i = 0; i < pixels; ++i) {
                    for (size_t k = 0; k < data.size(); ++k) stack[k] = data[k][i];
                    std::nth_element(stack, stack + 8, stack + 16);
                    out[i] = stack[8];
                }
                benchmark::DoNotOptimize(out.data());
            },
            3);
    }();
    return ms;
}

// range(0): threads (0: every core). Each frame is stored for every row as the batch composite does.
void BM_MedianComposite16x2048(benchmark::State& state)
{
    constexpr int kSize = 2048, kFrames = 16;
    const auto& frames = MedianFrames();
    const double referenceMs = MedianReferenceMs();
    const int threads = state.range(0) ? static_cast<int>(state.range(0)) : omp_get_num_procs();
    omp_set_num_threads(threads);
    CVelImage target(-32, kSize, kSize, 1, 1.0, 0.0, 1, nullptr, nullptr);
    target.SetProgressHandle(nullptr);
    const long startKb = benchreport::StartPeak();
    double best = 1e300;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        CImgMedianComposit median(&target);
        for (int y = 0; y < kSize; ++y) {
            for (int i = 0; i < kFrames; ++i) median.Store(frames[i].get(), y, -0.3 * i, 0.2 * i, 0.05 * i);
            median.Calc();
        }
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    omp_set_num_threads(omp_get_num_procs());
    Rate(state, static_cast<double>(kSize) * kSize);
    state.counters["threads"] = threads;
    benchreport::Beside(state, best, referenceMs);
    benchreport::Report(state, startKb, 4.0 * kSize * kSize);
}

void BM_CompositeShiftRotate4096(benchmark::State& state)
{
    constexpr int kSize = 4096;
    const auto first = StarField(kSize, 0, 0, 1u);
    const auto second = StarField(kSize, 3.4, -2.2, 2u);
    auto dst = As<CImgComposit>(*first);
    for (auto _ : state)
        dst->Do(first.get(), second.get(), -3.4, 2.2, 0.7, static_cast<int>(state.range(0)), 0.5, 1, 0, 0.95, 0,
                nullptr, 0, -1);
    Rate(state, static_cast<double>(kSize) * kSize);
}

void BM_Registration1024(benchmark::State& state)
{
    constexpr int kSize = 1024;
    const auto reference = StarField(kSize, 0, 0, 5u);
    const auto templ = StarField(kSize, -6.3, 4.2, 5u);
    auto matching = As<CImgMatching>(*reference);
    double x = 0, y = 0;
    for (auto _ : state) {
        x = 0;
        y = 0;
        matching->Do(templ.get(), x, y, 20, 1, 0);
    }
    state.counters["dx"] = x;
    state.counters["dy"] = y;
    // Evaluations: 21 x 21 whole offsets, 2 x 24 fractional; each compares about the whole frame.
    Rate(state, (441.0 + 48) * kSize * kSize);
}

void BM_Rotate17_4096(benchmark::State& state)
{
    constexpr int kSize = 4096;
    auto source = StarField(kSize, 0, 0, 9u);
    const double fill[3] = {0, 0, 0};
    auto dst = As<CImgRotate>(*source);
    for (auto _ : state) {
        // The expanded frame is measured from the destination's size, so each run starts from a copy.
        state.PauseTiming();
        static_cast<CVelImage&>(*dst) = *source;
        state.ResumeTiming();
        dst->Do(17.0, fill, source.get(), static_cast<int>(state.range(0)), 0);
    }
    Rate(state, static_cast<double>(dst->GetWidth()) * dst->GetHeight());
}

void BM_Resample1_5_4096(benchmark::State& state)
{
    constexpr int kSize = 4096;
    const int out = kSize * 3 / 2;
    const auto source = StarField(kSize, 0, 0, 11u);
    auto dst = As<CImgResolution>(*source);
    for (auto _ : state) {
        if (state.range(0))
            dst->ByCubic(source.get(), out, out, 0);
        else
            dst->ByLinear(source.get(), out, out, 0);
    }
    Rate(state, static_cast<double>(out) * out);
}

void BM_SoftBinning2x2_4096(benchmark::State& state)
{
    constexpr int kSize = 4096;
    const auto source = StarField(kSize, 0, 0, 13u);
    auto dst = As<CImgSoftBinning>(*source);
    for (auto _ : state) dst->Do(2, 2, 1, 1, source.get(), 0);
    Rate(state, static_cast<double>(kSize) * kSize);
}

}  // namespace

BENCHMARK(BM_MedianComposite16x2048)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CompositeShiftRotate4096)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Registration1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate17_4096)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Resample1_5_4096)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoftBinning2x2_4096)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
